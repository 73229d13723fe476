#pragma once

#include "encode/profiles.h"

#include <QStringList>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class TOptionsController;

// "Profile Editor": creates, edits and deletes profile files. The main
// window's list is reloaded through the controller after each change.
class TProfileForm : public QWidget {
    Q_OBJECT
public:
    explicit TProfileForm(TOptionsController &controller, QWidget *parent = nullptr);

    // Reloads the editor's list from the folders.
    void LoadList();
    const QStringList &Names() const { return FNames; }
    int SelectedIndex() const;
    // Selects an entry and loads its file into the controls.
    void SelectProfile(int index);
    void LoadProfileIntoEditor();
    TProfileValues ValuesFromControls() const;

    void NewProfileBtnClick();
    void SaveProfileBtnClick();
    void DeleteBtnClick();
    void ResetBtnClick();
    void RefreshBtnClick();
    void VSizeListChange();
    void SizeEditChange();

    QListWidget *ProfileList = nullptr;
    QComboBox *VCodecList = nullptr;
    QComboBox *VBitrateList = nullptr;
    QComboBox *VSizeList = nullptr;
    QLineEdit *WidthEdit = nullptr;
    QLineEdit *HeightEdit = nullptr;
    QComboBox *VFPSList = nullptr;
    QComboBox *VASRList = nullptr;
    QComboBox *ACodecList = nullptr;
    QComboBox *ABitrateList = nullptr;
    QComboBox *ASampleRateList = nullptr;
    QComboBox *AChanList = nullptr;
    QComboBox *EncoderList = nullptr;
    QComboBox *LContainerList = nullptr;
    QLineEdit *CustomVideoEdit = nullptr; // never shown
    QLineEdit *CustomAudioEdit = nullptr; // never shown
    QPushButton *NewProfileBtn = nullptr;
    QPushButton *SaveProfileBtn = nullptr;
    QPushButton *DeleteBtn = nullptr;
    QPushButton *ResetBtn = nullptr;
    QPushButton *RefreshBtn = nullptr;
    QPushButton *CloseBtn = nullptr;

signals:
    void closed();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void AddNewProfileName(const QString &name);
    // The user has answered Yes to closing with unsaved changes.
    bool FCloseConfirmed = false;
    void SetValues(const TProfileValues &v);
    void Changed();
    void FillList(int select);
    void ReloadBoth(int index);

    TOptionsController &FController;
    QStringList FNames;
    bool FUpdating = false;
    bool FSizeListChanging = false;
};

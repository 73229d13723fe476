#pragma once

#include <QStringList>
#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class TAdvancedOptionsForm;
class TAppFrame;
class TConverter;
class TEffectForm;
class TOptionsController;
class TProfileForm;

// The conversion choices shared by the three tabs (bottom of the main window):
// codecs, container, two-pass, subtitles, output folder, profiles and the
// option summary. It creates the Codec Options, Filters and Profile Editor
// windows, which read their keys of info.dat at that moment.
class TConversionPanel : public QWidget {
    Q_OBJECT
public:
    TConversionPanel(TAppFrame &frame, TConverter &converter, QWidget *parent);
    ~TConversionPanel() override;

    TOptionsController &Controller() { return *FController; }
    TAdvancedOptionsForm *CodecOptionsForm() const { return FCodecForm.get(); }
    TEffectForm *FiltersForm() const { return FEffectForm.get(); }
    TProfileForm *ProfileEditor() const { return FProfileForm.get(); }

    // Sets the panel's controls from the options record.
    void RefreshControls();
    // UpdateSummary: rebuilds the main option summary.
    void UpdateSummary();

    // Secondary windows, shown without blocking while the main window is
    // disabled. "Video and Audio Options" and the menu's "Custom Options":
    void ShowCodecOptions();
    // The Filters window from the converter (files: the media list's paths)
    // or from the DVD tab.
    void ShowFilters(const QStringList &filePaths);
    void ShowDvdFilters();
    // "Video-Audio Effects": the Filters window for the converter's media list.
    void ShowFiltersForMediaList();
    // "New/Edit".
    void ShowProfileEditor();
    // "Export for GNU parallel": the list's jobs with the current choices, written for
    // the remote hosts without converting.
    void ExportForParallelClick();

    // Handlers.
    void VideoEncoderListChange();
    void AudioEncoderListChange();
    void UseSourceChkBtnClick();
    // The main tabs changed: the converter tab enables the output and subtitle
    // controls and shows Start; the other tabs disable them and hide it.
    void MainTabChanged(int index);
    void SelectBtnClick();
    void OpenOutDirBtnClick();
    void ProfileListChange();

    QComboBox *VideoEncoderList = nullptr;
    QComboBox *AudioEncoderList = nullptr;
    QComboBox *ContainerList = nullptr;
    QComboBox *EncoderList = nullptr; // never shown
    QCheckBox *DoTwoPassBtn = nullptr;
    QCheckBox *EnableSubBtn = nullptr;
    QCheckBox *ExportScriptBtn = nullptr; // never shown
    QLineEdit *DirectoryEdit = nullptr;
    QPushButton *SelectBtn = nullptr;
    QPushButton *OpenOutDirBtn = nullptr;
    QCheckBox *UseSourceChkBtn = nullptr;
    QComboBox *ProfileList = nullptr;
    QLineEdit *EditSearch = nullptr;
    QPushButton *ApplyProfileBtn = nullptr;
    QPushButton *NewProfileBtn = nullptr;
    QPushButton *VideoSettingsBtn = nullptr;
    QPushButton *SubOptionsBtn = nullptr;
    QPushButton *SettingsBtn = nullptr; // the Settings window serves it (TUiShell)
    QPushButton *StartBtn = nullptr;
    QTreeWidget *MainSummaryList = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateControls();
    void ConnectCore();
    void FillProfileList();
    void SetMainWindowEnabled(bool on);

    TAppFrame &FFrame;
    TConverter &FConverter;
    std::unique_ptr<TOptionsController> FController;
    std::unique_ptr<TAdvancedOptionsForm> FCodecForm;
    std::unique_ptr<TEffectForm> FEffectForm;
    std::unique_ptr<TProfileForm> FProfileForm;
    bool FUpdating = false;
};

#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TAppFrame;
class TConverter;
class TOptionsController;

// "Filters": deinterlacing, cropping, rotation and volume for every file of a
// run. The controls write the options record; closing saves the keys.
class TEffectForm : public QWidget {
    Q_OBJECT
public:
    TEffectForm(TConverter &converter, TOptionsController &controller, QWidget *parent = nullptr);

    // Opened from the converter: "Select file:" lists the media list's file
    // names (without folder) and selects the first.
    void ShowForFiles(const QStringList &filePaths);
    // Opened from the DVD tab: the list stays empty, so Preview does nothing.
    void ShowForDvd();

    // Sets the controls from the record and applies the enabling rules.
    void RefreshControls();
    void UpdateEnabling();

    QTabWidget *Tabs = nullptr;
    QCheckBox *DeintEnblBtn = nullptr;
    QComboBox *DeintMethodList = nullptr;
    QCheckBox *CropEnable = nullptr;
    QLineEdit *CropWidthEdit = nullptr;
    QLineEdit *CropHeightEdit = nullptr;
    QLineEdit *CropXEdit = nullptr;
    QLineEdit *CropYEdit = nullptr;
    QComboBox *RotateList = nullptr;
    QCheckBox *VolumeEnableBtn = nullptr;
    QLineEdit *VolumeMencoderEdit = nullptr;
    QLineEdit *VolumeFFMpegEdit = nullptr;
    QComboBox *PreviewList = nullptr;
    QPushButton *PreviewBtn = nullptr;
    QPushButton *CloseBtn = nullptr;

signals:
    // "Preview" with a file selected: index is the media list index.
    void previewRequested(int index);
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void PreviewBtnClick();

    TConverter &FConverter;
    TOptionsController &FController;
    bool FUpdating = false;
};

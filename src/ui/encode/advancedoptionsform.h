#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QSlider;
class TAppFrame;
class TConverter;
class TOptionsController;

// "Codec Options": the video, audio and codec-specific choices of the options
// record. Every control writes the record at once; closing saves the keys.
class TAdvancedOptionsForm : public QWidget {
    Q_OBJECT
public:
    TAdvancedOptionsForm(TConverter &converter, TOptionsController &controller,
                         QWidget *parent = nullptr);

    // Sets every control from the record (after a load or a profile).
    void RefreshControls();
    // The enabling rules for the current video and audio codec.
    void UpdateCodecEnabling();

    // Handlers, public so that the coupling can be driven directly.
    void VideoSizeListChange();
    void SizeEditChange();
    void x264BtnClick();
    void x265BtnClick();

    QComboBox *VideobitrateList = nullptr;
    QCheckBox *VideoCBrBtn = nullptr;
    QComboBox *VideoSizeList = nullptr;
    QLineEdit *WidthEdit = nullptr;
    QLineEdit *HeightEdit = nullptr;
    QCheckBox *ForceASRBtn = nullptr;
    QComboBox *VideoFPSList = nullptr;
    QComboBox *VideoAspectRatioList = nullptr;
    QComboBox *AudioBitrateList = nullptr;
    QComboBox *AudioSampleRateList = nullptr;
    QComboBox *AudioChannelsList = nullptr;
    QCheckBox *MPEGAudioIDBtn = nullptr;
    QCheckBox *x264Btn = nullptr;
    QComboBox *x264ProfileList = nullptr;
    QComboBox *x264PresetList = nullptr;
    QComboBox *x264LevelList = nullptr;
    QComboBox *x264TuneList = nullptr;
    QCheckBox *x264CRFBtn = nullptr;
    QLineEdit *x264CRFEdit = nullptr;
    QCheckBox *x265Btn = nullptr;
    QComboBox *x265PresetsList = nullptr;
    QComboBox *ProresProfileList = nullptr;
    QSlider *ProresQualityBar = nullptr;
    QLineEdit *ProresQualityEdit = nullptr;
    QSlider *FlacCompBar = nullptr;
    QLineEdit *FlacCompEdit = nullptr;
    QLineEdit *CustomFFmpegEdit = nullptr;
    QLineEdit *CustomMencoderEdit = nullptr;
    QGroupBox *CustomOptionsGroup = nullptr; // never shown
    QCheckBox *CustomFFmpegVideoBtn = nullptr;
    QLineEdit *CustomFFMpegVideoEdit = nullptr;
    QCheckBox *CustomFFmpegAudioBtn = nullptr;
    QLineEdit *CustomFFMpegAudioEdit = nullptr;
    QCheckBox *CustomMEncoderVideoBtn = nullptr;
    QLineEdit *CustomMEncoderVideoEdit = nullptr;
    QCheckBox *CustomMEncoderAudioBtn = nullptr;
    QLineEdit *CustomMEncoderAudioEdit = nullptr;
    QPushButton *CloseBtn = nullptr;

signals:
    void closed();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *CreateVideoGroup();
    QWidget *CreateAudioGroup();
    QWidget *CreateX264Group();
    QWidget *CreateOtherCodecsGroup();
    QWidget *CreateExtraGroup();
    QWidget *CreateCustomGroup();
    void Connect();
    void WriteCustom();

    TConverter &FConverter;
    TOptionsController &FController;
    bool FUpdating = false;         // controls are being set from the record
    bool FSizeListChanging = false; // the size list writes the size edits
};

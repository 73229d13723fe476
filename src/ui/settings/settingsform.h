#pragma once

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QTabWidget;
class TUiShell;
class TSettings;

// The Settings window: four pages bound to the settings model. Every change goes
// into the model at once (the other subsystems read it there); closing the window,
// a reset and destroying the window write the keys to info.dat.
class TSettingsForm : public QDialog {
    Q_OBJECT
public:
    enum { GeneralPage = 0, SubtitlePage = 1, EncodingPage = 2, DownloaderPage = 3 };

    // Builds the font list and reads the keys from infoDatPath (the window is
    // created at start-up). title is the application title for the info text.
    TSettingsForm(TSettings &settings, const QString &infoDatPath, const QString &title,
                  QWidget *parent = nullptr);
    ~TSettingsForm() override;

    // The program's Settings window on the process-wide settings: reads info.dat,
    // clears the temporary folder through the frame, and opens from the Edit menu
    // (on the page last shown) while the main window waits.
    // Its "Settings" buttons (SettingsBtn, and DownloadSettingsBtn on the downloader's
    // page) are connected when they exist already; others can use Current().
    static std::unique_ptr<TSettingsForm> CreateFor(TUiShell &shell);
    // The program's Settings window (null before CreateFor and after it is gone).
    static TSettingsForm *Current();

    // Shows the window without blocking, on the given page or, with -1, on the page
    // last shown.
    void ShowSettings(int page = -1);

    // Copies the model into the controls.
    void UpdateControls();
    // "Reset" after the question; true when the user agreed.
    void ResetClick();
    // The "?" label's text.
    void ThreadInfoClick();

    TSettings &Settings() { return FSettings; }

    QTabWidget *PageControl = nullptr;
    // General
    QCheckBox *CheckUpdatesChckBtn = nullptr;
    QPushButton *ClearTempFolderBtn = nullptr;
    QLineEdit *DefaultAudioLangEdit = nullptr;
    QLineEdit *DefaultSubLangEdit = nullptr;
    // Subtitle
    QComboBox *LangIdList = nullptr;
    QComboBox *FontList = nullptr;
    QComboBox *AutoScaleList = nullptr;
    QLineEdit *DefScaleEdit = nullptr;
    QSlider *SubposBar = nullptr;
    QLineEdit *SubPosEdit = nullptr;
    QCheckBox *SubSSABtn = nullptr;
    // Encoding
    QComboBox *NumberOfThreadsList = nullptr;
    QPushButton *ResetThreadBtn = nullptr;
    QCheckBox *ThreadChkBtn = nullptr;
    QLabel *ThreadInfoLabel = nullptr;
    QComboBox *PostEncodeActionList = nullptr;
    QCheckBox *DeleteUnfinBtn = nullptr;
    QCheckBox *x264Btn = nullptr;
    QCheckBox *FolderStructBtn = nullptr;
    QCheckBox *CopyDateBtn = nullptr;
    QCheckBox *DontTrimBtn = nullptr;
    QCheckBox *PlaySoundBtn = nullptr;
    QCheckBox *HoldSleepBtn = nullptr;      // run holdsleep
    QCheckBox *DiskCheckBtn = nullptr;      // run diskcheck
    QLineEdit *StallSecondsEdit = nullptr;  // run stallseconds
    QLineEdit *FinishCommandEdit = nullptr; // run finishcommand
    QComboBox *OverwriteList = nullptr;
    // Video Downloader
    QLineEdit *PreferredFormatEdit = nullptr;
    QCheckBox *DashVideoBtn = nullptr;
    QSlider *ProcessCountBar = nullptr;
    QLineEdit *ProcessCountEdit = nullptr;
    QCheckBox *DontDoubleDownloadBtn = nullptr;
    QCheckBox *DontPreviewImgBtn = nullptr;
    QLineEdit *WatchHostEdit = nullptr;        // watchhost
    QPlainTextEdit *RemoteHostsEdit = nullptr; // remotehosts
    // Bottom
    QPushButton *ResetBtn = nullptr;
    QPushButton *CloseBtn = nullptr;

signals:
    // The window was closed (and the keys written): the main window enables itself
    // and refreshes its option summary.
    void closed();

protected:
    void done(int result) override;

private:
    QWidget *CreateGeneralPage();
    QWidget *CreateSubtitlePage();
    QWidget *CreateEncodingPage();
    QWidget *CreateDownloaderPage();
    void Connect();
    void Closing();
    void Edited();

    TSettings &FSettings;
    QString FTitle;
    bool FUpdating = false;
};

#pragma once

#include "logs/encoderslotlog.h"

#include <QDialog>
#include <QList>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TLogs;
class TUiShell;

// The "Encoder Logs" window: six pages (main log, encoder slot logs, player log,
// tools log, downloader logs, DVD console output and command lines), Clear and
// Save. It also packs the diagnostic ZIP ("Generate logs").
//
// What it shows beyond the in-memory logs comes from the sources set below, so
// the window does not depend on who owns the slots and processes.
class TLogForm : public QDialog {
    Q_OBJECT
public:
    enum { MainPage, ConverterPage, MPlayerPage, OthersPage, DownloaderPage, DVDPage };
    enum { DVDConsolePage, DVDCommandPage };

    struct TSources {
        QString Title;                        // the application title (names the ZIP)
        QString LogFolder;                    // FLogFolder: the download logs and cmd.txt
        QString InfoDatPath;                  // the settings file packed into the ZIP
        TEncoderSlotLogSource EncoderSlotLog; // slot 1 to 16
        std::function<QList<QStringList>()> DownloadSlotLines; // 8 download slots
        std::function<QStringList()> DVDOutput;                // the DVD rip process's lines
        std::function<void()> SaveMainChoices;                 // makes info.dat current
    };

    explicit TLogForm(TLogs &logs, QWidget *parent = nullptr);
    ~TLogForm() override;

    // The program's log window: reads the application's logs, folders and settings
    // file, answers Help, Logs and Help, Generate logs, and saves the encoder logs
    // when the application closes. The slot and process owners add their sources
    // through SetSources.
    static std::unique_ptr<TLogForm> CreateFor(TUiShell &shell);

    void SetSources(const TSources &sources) { FSources = sources; }
    const TSources &Sources() const { return FSources; }

    // Help, Logs and the logs button: refreshes every page, then shows the window.
    void ShowLogs();
    // Fills the pages as on showing: the chosen encoder slot log is rebuilt, the
    // download logs are saved and the chosen one reloaded, the DVD console output is
    // copied from the DVD rip process.
    void RefreshPages();

    void EncoderListChange();
    void DownloadListChange();
    // The download run's command lines as it makes them (its start, and each
    // conversion added when a download ends): the downloader page shows them at
    // once, under "Command lines", passwords as asterisks as the run gives them.
    void DownloadCommandLinesChanged(const QStringList &lines);
    // Whether the downloader page holds lines (the text shown is not empty).
    bool DownloadPageHasLines() const;
    void ClearSelectedClick();
    void ClearAllClick();
    // Save: asks for a file and writes the log of the page shown; true when written.
    void SaveClick();
    // The lines of the page shown (on the DVD page, of the sub-page shown).
    QStringList CurrentPageLines() const;

    // Help, Generate logs: packs the logs, the settings file and a JPEG picture of
    // the main window's client area into the ZIP on the desktop and reports.
    bool MakeDiagnosticBundle(QWidget *mainWindow);
    // The picture the bundle holds: JPEG, quality 85, progressive.
    static QByteArray GrabJpeg(QWidget *widget);

    QTabWidget *PageControl = nullptr;
    QPlainTextEdit *MainMemo = nullptr;
    QComboBox *EncoderList = nullptr;
    QPlainTextEdit *EncoderMemo = nullptr;
    QPlainTextEdit *MPlayerMemo = nullptr;
    QPlainTextEdit *OtherMemo = nullptr;
    QComboBox *DownloadList = nullptr;
    QPlainTextEdit *DownloadMemo = nullptr;
    QTabWidget *DVDPageControl = nullptr;
    QPlainTextEdit *DVDLogMemo = nullptr;
    QPlainTextEdit *DVDCMDMemo = nullptr;
    QPushButton *ClearBtn = nullptr;
    QMenu *ClearMenu = nullptr;
    QAction *ClearSelectedItem = nullptr;
    QAction *ClearAllItem = nullptr;
    QPushButton *SaveBtn = nullptr;
    QPushButton *CloseBtn = nullptr;

private:
    void CreateControls();
    void LogChanged(int logId);
    QStringList EncoderSlotLines(int slotNumber) const;

    TLogs &FLogs;
    TSources FSources;
};

#pragma once

#include "app/folders.h"
#include "app/tempfiles.h"
#include "app/toolpaths.h"

#include <QObject>
#include <QString>
#include <QStringList>

// The application frame without any window: the title, the per-user folders, the
// tool paths, the start-up checks, the temporary files, the command line and the
// first-showing and closing sequences. It owns the folders (TFolders), the tool paths
// (TToolPaths) and the temporary files (TTempFiles) and hands them to the subsystems
// that need them; it knows nothing of the subsystems themselves. Steps of the
// sequences that belong to a subsystem or a window are signals, connected by their
// owners.
class TAppFrame : public QObject {
    Q_OBJECT
public:
    explicit TAppFrame(const QString &title, QObject *parent = nullptr);

    QString Title() const { return FTitle; }
    // Shown in the start-up log lines; from the branding.
    QString Version() const { return FVersion; }
    void SetVersion(const QString &version) { FVersion = version; }
    // The program name and the positional arguments (options already removed).
    QStringList CommandLine() const { return FCommandLine; }
    void SetCommandLine(const QStringList &arguments) { FCommandLine = arguments; }

    const TFolders &Folders() const { return FFolders; }
    const TToolPaths &Tools() const { return FTools; }
    TTempFiles &TempFiles() { return FTempFiles; }

    // Asks the desktop to open a web link or a document (busy cursor while asking).
    static bool OpenLink(const QString &target);

    // -------------------------------------------------------------------- start-up
    // The steps of the main window's creation that need no window: log folder, tool
    // checks, per-user folders, script folder, MediaInfo library, the temporary
    // folder sweep. Every failure is shown (through Services::ui()) and the later
    // steps still run; a fatal one sets the quit request. Returns false when the
    // program must end. The subsystems create their long-lived objects afterwards.
    bool Startup();
    bool QuitRequested() const { return FQuitRequested; }
    void RequestQuit() { FQuitRequested = true; }
    // Script folder command: makes sure the folder exists and opens it.
    void OpenScriptFolder();

    // ------------------------------------------------------------ first showing
    // The steps of the first showing, in order.
    void RunFirstShowSequence(const QStringList &arguments);
    // Command line: argument 1 a ".txt" list file, argument 2 "runasap"; or media
    // files (opened from the file manager) to add to the list. Arguments as in
    // QCoreApplication::arguments() (index 0 = program). Also for the arguments a
    // later start hands to the open window.
    void HandleCommandLine(const QStringList &arguments);
    // The existing ".txt" list file that argument 1 names, absolute; empty if none.
    static QString ListFileArgument(const QStringList &arguments);
    // Without a list file: the existing files named by the positional arguments,
    // absolute, in order ("runasap" as argument 2 is no file).
    static QStringList MediaFileArguments(const QStringList &arguments);
    // The list file's adding was started before the windows were built, so that its
    // files are probed meanwhile: its addFileListFileRequested then shows that adding
    // instead of starting another. Taking the mark clears it.
    void SetListFileAddingStarted() { FListFileAddingStarted = true; }
    bool TakeListFileAddingStarted();
    // The four start-up lines of the main log.
    void WriteStartupLog();

    // -------------------------------------------------------------------- closing
    void RunCloseSequence();

signals:
    // First showing.
    void loadProfilesRequested();
    void loadMainChoicesRequested();
    void applyOptionControlsRequested();
    // Argument 1 names an existing ".txt" list file: add its lines to the media list
    // (or show the adding already started for it, TakeListFileAddingStarted).
    void addFileListFileRequested(const QString &listFile);
    // Media files named on the command line: add them to the media list.
    void addFilesRequested(const QStringList &files);
    // Argument 2 is "runasap": act as if Start were pressed.
    void startConversionRequested();
    void refreshOptionSummaryRequested();
    // Closing.
    void closeQueryRequested();
    void saveVolumeRequested();
    void stopMiniPlayerRequested();
    void stopEncodersRequested();       // every encoder slot of the converter
    void stopOtherProcessesRequested(); // DVD rip process and download slots
    void freeDownloadsRequested();
    void saveEncoderLogsRequested();
    void saveMainChoicesRequested();

private:
    void CheckTools();
    void CreateFolders();
    void LoadMediaInfo();

    QString FTitle;
    QString FVersion;
    QStringList FCommandLine;
    TFolders FFolders;
    TToolPaths FTools;
    TTempFiles FTempFiles;
    bool FQuitRequested = false;
    bool FListFileAddingStarted = false;
};

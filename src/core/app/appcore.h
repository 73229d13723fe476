#pragma once

#include "encode/conversionoptions.h"
#include "encode/mainstate.h"
#include "media/medialist.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>

class TFileInfoExtractor;
class TMediaAdder;
class TMyProcess;
class TProgressList;
class TConversionRun;
class TAppRunHost;

// The application's long-lived state and the frame routines, without any window:
// the per-user folders, every tool path, the start-up checks, the temporary file
// bookkeeping, the command line and the closing sequence. The main window holds one
// instance and every window reaches it; tests create their own.
//
// Each subsystem keeps its fields in its own section below.
class TAppCore : public QObject {
    Q_OBJECT
public:
    explicit TAppCore(const QString &title, QObject *parent = nullptr);
    ~TAppCore() override;

    // ---------------------------------------------------------------- installation
    // The folder of the running executable, without a trailing "/". Tests point it
    // at a fake installation folder with setInstallDirOverride (empty = real one).
    static QString InstallDir();
    static void setInstallDirOverride(const QString &dir);

    // --------------------------------------------------------------------- utilities
    // Returns path unchanged when it already ends with "/", else path + "/".
    static QString WithTrailingBackslash(const QString &path);
    // Asks the desktop to open a web link or a document (busy cursor while asking).
    static bool OpenLink(const QString &target);

    // ------------------------------------------------------------------------ title
    QString Title() const { return FTitle; }
    QString FVersion; // shown in the start-up log lines; set from the branding

    // ---------------------------------------------------------------------- folders
    // Each ends with "/". Fixed for the life of the process.
    QString FAppDataFolder; // $XDG_DATA_HOME/<title>/ (info.dat, pos.dat, Script/, logs/)
    QString FMyDocFolder;   // <documents>/<title>/, the default output folder
    QString FTempFolder;    // <system temp>/<title>/
    QString FLogFolder;     // FAppDataFolder + "logs/"
    QString ScriptFolder() const { return FAppDataFolder + QStringLiteral("Script/"); }
    QString InfoDatPath() const { return FAppDataFolder + QStringLiteral("info.dat"); }
    QString PosDatPath() const { return FAppDataFolder + QStringLiteral("pos.dat"); }

    // ------------------------------------------------------------------- tool paths
    QString FMencoderPath;
    QString FMEncoder64Path; // same file as FMencoderPath
    QString FMPlayerPath;
    QString FFFMpegPath;
    QString FMp4BoxPath;
    QString FMpeCreatorPath; // stored, never run
    QString FYoutubedlPath;
    QString FRenamePath;
    QString FDVDRenamePath;
    QString FConvertPath; // ImageMagick
    QString GoupPath() const;

    // -------------------------------------------------------------------- start-up
    // The steps of the main window's creation that need no window: log folder, tool
    // checks, per-user folders, script folder, MediaInfo library, long-lived objects.
    // Every failure is shown (through Services::ui()) and the later steps still run;
    // a fatal one sets the quit request. Returns false when the program must end.
    bool Startup();
    bool QuitRequested() const { return FQuitRequested; }
    void RequestQuit();
    // Script folder command: makes sure the folder exists and opens it.
    void OpenScriptFolder();

    // ------------------------------------------------------------ first showing
    // The program name and the positional arguments (options already removed).
    QStringList FCommandLine;
    // The steps of the first showing, in order. Steps that belong to windows are
    // signals (connected by their owners); the rest runs here.
    void RunFirstShowSequence(const QStringList &arguments);
    // Command line: argument 1 a ".txt" list file, argument 2 "runasap".
    // Arguments as in QCoreApplication::arguments() (index 0 = program).
    void HandleCommandLine(const QStringList &arguments);
    // The four start-up lines of the main log.
    void WriteStartupLog();

    // ------------------------------------------------------------- temporary files
    // Paths removed after runs and at exit. An entry without extension is a folder.
    QStringList FTempFilesToDelete;
    // Expected output files of the current run.
    QStringList FFilesToCheck;
    // The conversion run's elapsed seconds.
    int FTimePassed = 0;

    void ClearTempFolder();
    void DeleteTempFiles();
    void DeleteThumbnailImages();
    void DeleteStrayLogs();

    // ------------------------------------------------------------ conversion options
    // Every conversion choice the builders and the job assembly read; the option
    // windows write it.
    ConversionOptions FOptions;
    // The main window's other saved choices (last folder, profile choice, ...).
    TMainWindowChoices FMainChoices;

    // ------------------------------------------------------------------ media list
    // The converter's media list (row i of FileList shows item i), the prober and
    // the adding code (defined in media/appcoremedia.cpp).
    TMediaList FMasterFileInfoList;
    TFileInfoExtractor *FFileInfo = nullptr;
    // The adding code, made on first use with the current tool paths; it takes the
    // default track languages from the settings on every call.
    TMediaAdder &MediaAdder();
    int RangeDuration(int index) const { return FMasterFileInfoList.RangeDuration(index); }

    // --------------------------------------------------------------- child processes
    // Stops every running encoder slot.
    void StopAllEncoders();

    // ------------------------------------------------------------- conversion run
    // The 16 encoder slots, the progress list they report into, and the run with
    // its view of this core (made by CreateConversionRun, run/appcorerun.cpp).
    std::array<TMyProcess *, 16> FEncoders{};
    TProgressList *FProgressList = nullptr;
    TAppRunHost *FRunHost = nullptr;
    TConversionRun *FConversionRun = nullptr;
    void CreateConversionRun();

    // -------------------------------------------------------------------- closing
    // The closing sequence, in order; window steps are signals.
    void RunCloseSequence();

signals:
    // First showing.
    void loadProfilesRequested();
    void loadMainChoicesRequested();
    void applyOptionControlsRequested();
    // Argument 1 names an existing ".txt" list file: add its lines to the media list.
    void addFileListFileRequested(const QString &listFile);
    // Argument 2 is "runasap": act as if Start were pressed.
    void startConversionRequested();
    void refreshOptionSummaryRequested();
    // Closing.
    void closeQueryRequested();
    void saveVolumeRequested();
    void stopMiniPlayerRequested();
    void stopOtherProcessesRequested(); // DVD rip process and download slots
    void freeDownloadsRequested();
    void saveEncoderLogsRequested();
    void saveMainChoicesRequested();

private:
    void BuildPaths();
    void CheckTools();
    void CreateFolders();
    void LoadMediaInfo();
    void CreateLongLivedObjects();
    bool CreateOneLevel(const QString &folder);

    QString FTitle;
    bool FQuitRequested = false;
    TMediaAdder *FMediaAdder = nullptr;
};

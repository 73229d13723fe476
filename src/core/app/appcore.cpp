/*
 * Works out the per-user folders and bundled tool paths, checks them at start-up, and tidies the
 * temporary files when the program ends. The constructor fixes the paths from the title and the
 * environment, and the later steps read them. Startup then creates folders and objects, reporting
 * failures through Services::ui() and recording fatal ones in a single quit flag, so that one
 * start shows every problem. RunFirstShowSequence and RunCloseSequence fix the order of their
 * steps and emit signals for the work that belongs to windows. The clean-up routines share
 * FAppDataFolder, FTempFolder and the FTempFilesToDelete list.
 */
#include "appcore.h"
#include "media/fileinfoextractor.h"

#include "app/busycursor.h"
#include "app/desktop.h"
#include "app/services.h"
#include "app/userinterface.h"
#include "external/mediainfo.h"
#include "logs/logs.h"
#include "settings/damagedfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QSysInfo>

namespace {

// A function-local static is built on first use, so the override can be set before any TAppCore
// exists. It is one value for the whole process, shared by all instances.
QString &installDirOverride() {
    static QString dir;
    return dir;
}

const QString kFatalError = QStringLiteral("Fatal Error");

// The user's data home: $XDG_DATA_HOME when set to an absolute path, else
// ~/.local/share.
QString dataHome() {
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative value is ignored: XDG_DATA_HOME=data gives ~/.local/share, not a folder below the
    // current directory.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    return QDir::cleanPath(QDir::homePath() + QStringLiteral("/.local/share"));
}

// The title as a single folder name.
QString folderName(const QString &title) {
    QString name = title;
    // A slash would split the title into nested folders: "A/B" becomes "A_B".
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    // Each of these names would make the per-user folder resolve to its parent or the one above.
    // FTempFolder would then be the system's temp folder or its parent, and the *.jpg clean-up
    // would delete files there that belong to others.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("Vantri");
    return name;
}

// The processor's name as the kernel reports it.
QString processorName() {
    QFile f(QStringLiteral("/proc/cpuinfo"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return QSysInfo::currentCpuArchitecture();
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &line : lines) {
        // The comparison is case-sensitive and the first matching line with a colon wins. "model
        // name : X" gives "X", while a plain "model : 85" line matches none of the three prefixes
        // and is passed over.
        if (line.startsWith("model name") || line.startsWith("Model") ||
            line.startsWith("Hardware")) {
            const int colon = line.indexOf(':');
            if (colon >= 0)
                return QString::fromUtf8(line.mid(colon + 1)).trimmed();
        }
    }
    // Reached when no line matched; the architecture name keeps the log line from being empty.
    return QSysInfo::currentCpuArchitecture();
}

// Removes every file directly in folder whose name matches one of the patterns
// (letter case ignored). Errors on single files are skipped.
void removeMatching(const QString &folder, const QStringList &patterns) {
    QDir dir(folder);
    if (!dir.exists())
        return;
    dir.setNameFilters(patterns);
    // Hidden and System widen the match to dot files and to entries such as broken links. Folders
    // are not listed, so nothing below this level is touched.
    dir.setFilter(QDir::Files | QDir::Hidden | QDir::System);
    const QStringList names = dir.entryList();
    for (const QString &name : names)
        QFile::remove(dir.filePath(name));
}

} // namespace

// The paths are computed once, here, so setInstallDirOverride has to be called before the object
// is created to affect the tool paths.
TAppCore::TAppCore(const QString &title, QObject *parent) : QObject(parent), FTitle(title) {
    BuildPaths();
}

TAppCore::~TAppCore() {
    // The long-lived objects go in the reverse order of their creation, so that none
    // outlives the objects it was given (a run outlives no slot of its own).
    QList<QPointer<QObject>> owned;
    // The children are copied first because each deletion changes children(). QPointer turns null
    // when its object dies, so a child already deleted by another one's destructor becomes a
    // harmless delete of null.
    for (QObject *child : children())
        owned.append(child);
    for (auto it = owned.crbegin(); it != owned.crend(); ++it)
        delete it->data();
}

// ------------------------------------------------------------------ installation

QString TAppCore::InstallDir() {
    const QString &over = installDirOverride();
    if (!over.isEmpty())
        return QDir::cleanPath(over);
    return QDir::cleanPath(QCoreApplication::applicationDirPath());
}

void TAppCore::setInstallDirOverride(const QString &dir) {
    installDirOverride() = dir;
}

// Built on each call, so unlike the stored tool paths it follows a later change of the override.
QString TAppCore::GoupPath() const {
    return InstallDir() + QStringLiteral("/goup");
}

// --------------------------------------------------------------------- utilities

QString TAppCore::WithTrailingBackslash(const QString &path) {
    // The separator is "/" despite the method's name. An empty path becomes "/", the root, so
    // callers pass a complete folder path.
    if (path.endsWith(QLatin1Char('/')))
        return path;
    return path + QLatin1Char('/');
}

bool TAppCore::OpenLink(const QString &target) {
    TBusyCursor busy;
    return Services::desktop().openUrl(target);
}

// ---------------------------------------------------------------------- start-up

void TAppCore::BuildPaths() {
    const QString inst = InstallDir();
    FMPlayerPath = inst + QStringLiteral("/MEncoder/mplayer");
    FFFMpegPath = inst + QStringLiteral("/FFmpeg/ffmpeg");
    FMencoderPath = inst + QStringLiteral("/MEncoder/mencoder");
    FMEncoder64Path = FMencoderPath;
    FMp4BoxPath = inst + QStringLiteral("/MP4Box");
    FMpeCreatorPath = inst + QStringLiteral("/mp4creator");
    FYoutubedlPath = inst + QStringLiteral("/youtube-dl/youtube-dl");
    FRenamePath = inst + QStringLiteral("/renametool");
    FDVDRenamePath = inst + QStringLiteral("/dvdrenametool");
    FConvertPath = inst + QStringLiteral("/convert");

    const QString name = folderName(FTitle);
    // With the title "Vantri" and the system temp folder /tmp this gives "/tmp/Vantri/". The
    // closing slash matters, as other code appends file names directly.
    FTempFolder =
        WithTrailingBackslash(QDir::cleanPath(QDir::tempPath()) + QLatin1Char('/') + name);
    FAppDataFolder = WithTrailingBackslash(dataHome() + QLatin1Char('/') + name);
    // The documents folder: XDG_DOCUMENTS_DIR when given in the environment, else
    // what user-dirs.dirs says (default ~/Documents).
    QString docs = qEnvironmentVariable("XDG_DOCUMENTS_DIR");
    // A relative value counts as unset. If the standard location is empty too, the home folder
    // takes its place, so the result is never a path relative to the current directory.
    if (docs.isEmpty() || !QDir::isAbsolutePath(docs))
        docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty())
        docs = QDir::homePath();
    FMyDocFolder = WithTrailingBackslash(QDir::cleanPath(docs) + QLatin1Char('/') + name);
    // Needs FAppDataFolder to be set already, with its closing slash.
    FLogFolder = FAppDataFolder + QStringLiteral("logs/");
}

// Only raises the flag; start-up carries on, and the caller ends the program after looking at
// QuitRequested() or the result of Startup.
void TAppCore::RequestQuit() {
    FQuitRequested = true;
}

bool TAppCore::Startup() {
    // The log folder with all its parents (this also makes FAppDataFolder).
    QDir().mkpath(FLogFolder);
    // A damaged settings file is set aside before any window reads it.
    const QString damage = SetAsideDamagedIni(InfoDatPath(), QStringLiteral("Settings file"));
    if (!damage.isEmpty())
        AddToLog(0, damage);
    CheckTools();
    // Has to precede the script folder step, whose mkdir makes a single level and fails without
    // FAppDataFolder. The result of the mkpath for the log folder is not looked at; a data folder
    // that cannot be made is reported here.
    CreateFolders();
    if (!QDir(ScriptFolder()).exists() && !QDir().mkdir(ScriptFolder()))
        Services::ui().showMessage(QStringLiteral("Error"),
                                   QStringLiteral("Creating script folder failed!"),
                                   TMsgKind::Error);
    LoadMediaInfo();
    CreateLongLivedObjects();
    // False after any fatal failure above. A script folder that cannot be created shows a message
    // but does not change the result.
    return !FQuitRequested;
}

void TAppCore::CheckTools() {
    // Every missing tool gets its own box; the end comes after start-up completes.
    const QList<QPair<QString, QString>> tools = {
        {FMencoderPath, QStringLiteral("Cannot find Mencoder!")},
        {FMPlayerPath, QStringLiteral("Cannot find Mplayer!")},
        {FFFMpegPath, QStringLiteral("Cannot find FFMpeg!")},
        {FMp4BoxPath, QStringLiteral("Cannot find Mp4Box!")},
        {FYoutubedlPath, QStringLiteral("Cannot find youtube-dl!")},
        {FRenamePath, QStringLiteral("Cannot find renametool!")},
        {FDVDRenamePath, QStringLiteral("Cannot find dvdrenametool!")},
        {FConvertPath, QStringLiteral("Cannot find convert!")},
    };
    for (const auto &[path, message] : tools) {
        // A folder with the tool's name counts as missing; a symbolic link to a file passes.
        if (!QFileInfo(path).isFile()) {
            Services::ui().showMessage(kFatalError, message, TMsgKind::Error);
            RequestQuit();
        }
    }
}

bool TAppCore::CreateOneLevel(const QString &folder) {
    if (QDir(folder).exists())
        return true;
    // The documents folder itself may be missing on a fresh account, so the parents
    // are made as well.
    return QDir().mkpath(folder);
}

void TAppCore::CreateFolders() {
    const QList<QPair<QString, QString>> folders = {
        {FAppDataFolder, QStringLiteral("Creating application data folder failed!")},
        {FTempFolder, QStringLiteral("Creating temp failed!")},
        {FMyDocFolder, QStringLiteral("Creating my documents folder failed!")},
    };
    for (const auto &[folder, message] : folders) {
        if (!CreateOneLevel(folder)) {
            Services::ui().showMessage(kFatalError, message, TMsgKind::Error);
            RequestQuit();
        }
    }
}

void TAppCore::LoadMediaInfo() {
    if (!TMediaInfoLib::load()) {
        Services::ui().showMessage(kFatalError, QStringLiteral("Cannot load MediaInfo!"),
                                   TMsgKind::Error);
        RequestQuit();
    }
}

void TAppCore::CreateLongLivedObjects() {
    // Encoder slots, download slots, the DVD rip process, the lists and the prober
    // are created here by their subsystems, in this order.
    CreateConversionRun();
    // Runs at start as well as at closing, so files left by a session that ended early are cleared
    // too.
    ClearTempFolder();
    FTimePassed = 0;
    // The guard keeps an existing extractor instead of replacing it. With this object as parent,
    // the destructor deletes it.
    if (!FFileInfo)
        FFileInfo = new TFileInfoExtractor(FFFMpegPath, FMPlayerPath, this);
}

void TAppCore::OpenScriptFolder() {
    const QString folder = ScriptFolder();
    // mkpath also restores FAppDataFolder if it was removed while the program was running.
    if (!QDir(folder).exists() && !QDir().mkpath(folder)) {
        Services::ui().showMessage(QStringLiteral("Error"),
                                   QStringLiteral("Cannot find or create script folder!"),
                                   TMsgKind::Error);
        return;
    }
    Services::desktop().openUrl(folder);
}

// ---------------------------------------------------------------- first showing

void TAppCore::RunFirstShowSequence(const QStringList &arguments) {
    // With direct connections an emit returns after its slots have run, so the order of these
    // lines is the order of the work. A queued connection would break that.
    emit loadProfilesRequested();
    emit loadMainChoicesRequested();
    DeleteThumbnailImages();
    emit applyOptionControlsRequested();
    HandleCommandLine(arguments);
    emit refreshOptionSummaryRequested();
    WriteStartupLog();
}

// The two arguments are checked independently. "prog jobs.TXT RunAsap" emits the list file signal,
// if that file exists, and then the start signal; "prog movie.avi runasap" emits only the start
// signal.
void TAppCore::HandleCommandLine(const QStringList &arguments) {
    if (arguments.size() > 1) {
        const QFileInfo list(arguments.at(1));
        if (list.isFile() && list.suffix().toLower() == QLatin1String("txt"))
            emit addFileListFileRequested(list.absoluteFilePath());
    }
    if (arguments.size() > 2 && arguments.at(2).toLower() == QLatin1String("runasap"))
        emit startConversionRequested();
}

void TAppCore::WriteStartupLog() {
    AddToLog(0, QStringLiteral("Version: ") + FVersion);
    AddToLog(0, QStringLiteral("OS: ") + QSysInfo::prettyProductName().trimmed());
    AddToLog(0, QStringLiteral("CPU: ") + processorName());
    AddToLog(0, QString());
}

// -------------------------------------------------------------- temporary files

void TAppCore::ClearTempFolder() {
    // This sweeps FAppDataFolder, not FTempFolder, whose contents are handled by
    // DeleteThumbnailImages and RunCloseSequence.
    const QFileInfo folder(FAppDataFolder);
    QString error;
    if (!folder.isDir())
        error = QStringLiteral("No such folder: ") + FAppDataFolder;
    else if (!folder.isReadable())
        error = QStringLiteral("Permission denied: ") + FAppDataFolder;
    if (!error.isEmpty()) {
        // Written as it is, without the time stamp of AddToLog.
        Services::logs().MainLog.append(QStringLiteral("Error while clearing temp folder: ") +
                                        error);
        // Appending straight to MainLog bypasses AddToLog, so the change is announced here.
        emit Services::logs().logChanged(0);
        return;
    }
    QDir dir(FAppDataFolder);
    dir.setFilter(QDir::Files | QDir::Hidden | QDir::System);
    const QFileInfoList files = dir.entryInfoList();
    for (const QFileInfo &file : files) {
        // suffix() is the part after the last dot: "pass.log.mbtree" counts as mbtree and goes,
        // while info.dat and pos.dat stay. The logs and Script subfolders are not entered.
        const QString ext = file.suffix().toLower();
        if (ext == QLatin1String("log") || ext == QLatin1String("mbtree") ||
            ext == QLatin1String("temp") || ext == QLatin1String("tmp"))
            QFile::remove(file.filePath());
    }
}

void TAppCore::DeleteThumbnailImages() {
    removeMatching(FTempFolder, {QStringLiteral("*.jpg")});
}

void TAppCore::DeleteStrayLogs() {
    removeMatching(FAppDataFolder, {QStringLiteral("*.log")});
}

void TAppCore::DeleteTempFiles() {
    DeleteThumbnailImages();
    for (const QString &entry : std::as_const(FTempFilesToDelete)) {
        const QFileInfo info(entry);
        // The name alone decides, not the disk: "/tmp/Vantri/frames" is taken for a folder and
        // "/tmp/Vantri/clip.avi" for a file. A folder with a dot in its name needs a closing slash
        // to be recognised, since its suffix is then empty.
        if (info.suffix().isEmpty()) {
            // A folder: removed only when empty.
            if (!info.isDir())
                AddToLog(0, QStringLiteral("Unable to find temp directory ") + entry);
            else if (QDir().rmdir(entry))
                AddToLog(0, QStringLiteral("Deleted temp directory ") + entry);
        } else {
            if (!info.isFile())
                AddToLog(0, QStringLiteral("Unable to find temp file ") + entry);
            else if (QFile::remove(entry))
                AddToLog(0, QStringLiteral("Deleted temp file ") + entry);
        }
    }
}

// --------------------------------------------------------------- child processes

// StopAllEncoders: run/appcorerun.cpp.

// ------------------------------------------------------------------------ closing

void TAppCore::RunCloseSequence() {
    emit closeQueryRequested();
    emit saveVolumeRequested();
    emit stopMiniPlayerRequested();
    // The encoders and the other processes are told to stop before the first deletion, so that
    // files are not removed from under a running tool.
    StopAllEncoders();
    emit stopOtherProcessesRequested();
    emit freeDownloadsRequested();
    DeleteThumbnailImages();
    DeleteStrayLogs();
    emit saveEncoderLogsRequested();
    DeleteTempFiles();
    emit saveMainChoicesRequested();
    ClearTempFolder();
    // Neither the *.jpg pattern nor ClearTempFolder covers this file, and if left behind it would
    // keep the rmdir below from succeeding.
    const QString dvdogg = FTempFolder + QStringLiteral("dvdogg.txt");
    if (QFileInfo::exists(dvdogg))
        QFile::remove(dvdogg);
    // Succeeds only when the folder is empty; a failure is silent.
    QDir().rmdir(FTempFolder);
}

#include "appframe.h"

#include <utility>

#include "app/busycursor.h"
#include "app/desktop.h"
#include "app/services.h"
#include "app/startoptions.h"
#include "app/tempinstance.h"
#include "app/userinterface.h"
#include "external/mediainfo.h"
#include "logs/logs.h"
#include "settings/damagedfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

namespace {

const QString kFatalError = QStringLiteral("Fatal Error");

// The processor's name as the kernel reports it.
QString processorName() {
    QFile f(QStringLiteral("/proc/cpuinfo"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return QSysInfo::currentCpuArchitecture();
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("model name") || line.startsWith("Model") ||
            line.startsWith("Hardware")) {
            const int colon = line.indexOf(':');
            if (colon >= 0)
                return QString::fromUtf8(line.mid(colon + 1)).trimmed();
        }
    }
    return QSysInfo::currentCpuArchitecture();
}

} // namespace

TAppFrame::TAppFrame(const QString &title, QObject *parent)
    : QObject(parent), FTitle(title), FFolders(TFolders::ForTitle(title)),
      FTools(TToolPaths::ForInstallDir(TToolPaths::InstallDir())), FTempFiles(FFolders) {}

bool TAppFrame::OpenLink(const QString &target) {
    TBusyCursor busy;
    return Services::desktop().openUrl(target);
}

// ---------------------------------------------------------------------- start-up

bool TAppFrame::Startup() {
    // The log folder with all its parents (this also makes the data folder).
    QDir().mkpath(FFolders.Log);
    // A damaged settings file is set aside before any window reads it.
    const QString damage = SetAsideDamagedIni(FFolders.InfoDat(), QStringLiteral("Settings file"));
    if (!damage.isEmpty())
        AddToLog(TLogs::MainLogId, damage);
    CheckTools();
    CreateFolders();
    if (!QDir(FFolders.Script()).exists() && !QDir().mkdir(FFolders.Script()))
        Services::ui().showMessage(QStringLiteral("Error"),
                                   QStringLiteral("Creating script folder failed!"),
                                   TMsgKind::Error);
    LoadMediaInfo();
    FTempFiles.ClearTempFolder();
    return !FQuitRequested;
}

void TAppFrame::CheckTools() {
    // Every missing tool gets its own box; the end comes after start-up completes.
    const QList<QPair<QString, QString>> tools = {
        {FTools.Mencoder, QStringLiteral("Cannot find Mencoder!")},
        {FTools.MPlayer, QStringLiteral("Cannot find Mplayer!")},
        {FTools.FFmpeg, QStringLiteral("Cannot find FFMpeg!")},
        {FTools.Mp4Box, QStringLiteral("Cannot find Mp4Box!")},
        {FTools.Youtubedl, QStringLiteral("Cannot find youtube-dl!")},
        {FTools.Rename, QStringLiteral("Cannot find renametool!")},
        {FTools.DVDRename, QStringLiteral("Cannot find dvdrenametool!")},
        {FTools.Convert, QStringLiteral("Cannot find convert!")},
    };
    for (const auto &[path, message] : tools) {
        if (!QFileInfo(path).isFile()) {
            Services::ui().showMessage(kFatalError, message, TMsgKind::Error);
            RequestQuit();
        }
    }
}

void TAppFrame::CreateFolders() {
    const QList<QPair<QString, QString>> folders = {
        {FFolders.AppData, QStringLiteral("Creating application data folder failed!")},
        {FFolders.Temp, QStringLiteral("Creating temp failed!")},
        {FFolders.MyDoc, QStringLiteral("Creating my documents folder failed!")},
    };
    for (const auto &[folder, message] : folders) {
        // The documents folder itself may be missing on a fresh account, so the
        // parents are made as well. The temporary folder is this instance's own,
        // locked while it runs; leftovers of instances that are gone are removed.
        const bool made = folder == FFolders.Temp ? TempInstance::Claim(FFolders.TempRoot)
                                                  : QDir(folder).exists() || QDir().mkpath(folder);
        if (!made) {
            Services::ui().showMessage(kFatalError, message, TMsgKind::Error);
            RequestQuit();
        }
    }
}

void TAppFrame::LoadMediaInfo() {
    if (!TMediaInfoLib::load()) {
        Services::ui().showMessage(kFatalError, QStringLiteral("Cannot load MediaInfo!"),
                                   TMsgKind::Error);
        RequestQuit();
    }
}

void TAppFrame::OpenScriptFolder() {
    const QString folder = FFolders.Script();
    if (!QDir(folder).exists() && !QDir().mkpath(folder)) {
        Services::ui().showMessage(QStringLiteral("Error"),
                                   QStringLiteral("Cannot find or create script folder!"),
                                   TMsgKind::Error);
        return;
    }
    Services::desktop().openUrl(folder);
}

// ---------------------------------------------------------------- first showing

void TAppFrame::RunFirstShowSequence(const QStringList &arguments) {
    emit loadProfilesRequested();
    emit loadMainChoicesRequested();
    FTempFiles.DeleteThumbnailImages();
    emit applyOptionControlsRequested();
    HandleCommandLine(arguments);
    emit refreshOptionSummaryRequested();
    WriteStartupLog();
}

QString TAppFrame::ListFileArgument(const QStringList &arguments) {
    return TStartOptions::ListFileArgument(arguments);
}

bool TAppFrame::TakeListFileAddingStarted() {
    return std::exchange(FListFileAddingStarted, false);
}

QStringList TAppFrame::MediaFileArguments(const QStringList &arguments) {
    QStringList files;
    if (!ListFileArgument(arguments).isEmpty())
        return files;
    for (int i = 1; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        if (arg.isEmpty() || (i == 2 && TStartOptions::RunAsapArgument(arguments)))
            continue;
        // A missing name or a folder is no file to add (the adding would skip it).
        if (const QFileInfo info(arg); info.isFile())
            files << info.absoluteFilePath();
    }
    return files;
}

void TAppFrame::HandleCommandLine(const QStringList &arguments) {
    const QString list = ListFileArgument(arguments);
    if (!list.isEmpty())
        emit addFileListFileRequested(list);
    if (const QStringList files = MediaFileArguments(arguments); !files.isEmpty())
        emit addFilesRequested(files);
    if (TStartOptions::RunAsapArgument(arguments))
        emit startConversionRequested();
}

void TAppFrame::WriteStartupLog() {
    AddToLog(TLogs::MainLogId, QStringLiteral("Version: ") + FVersion);
    AddToLog(TLogs::MainLogId, QStringLiteral("OS: ") + QSysInfo::prettyProductName().trimmed());
    AddToLog(TLogs::MainLogId, QStringLiteral("CPU: ") + processorName());
    AddToLog(TLogs::MainLogId, QString());
}

// ------------------------------------------------------------------------ closing

void TAppFrame::RunCloseSequence() {
    emit closeQueryRequested();
    emit saveVolumeRequested();
    emit stopMiniPlayerRequested();
    emit stopEncodersRequested();
    emit stopOtherProcessesRequested();
    emit freeDownloadsRequested();
    FTempFiles.DeleteThumbnailImages();
    FTempFiles.DeleteStrayLogs();
    emit saveEncoderLogsRequested();
    FTempFiles.DeleteTempFiles();
    emit saveMainChoicesRequested();
    FTempFiles.ClearTempFolder();
    const QString dvdogg = FFolders.Temp + QStringLiteral("dvdogg.txt");
    if (QFileInfo::exists(dvdogg))
        QFile::remove(dvdogg);
    // The temporary folder is this instance's own: it goes with everything in it.
    // The shared root goes too when no other instance works in it (only an empty
    // folder can be removed); a failure is silent.
    TempInstance::Release(FFolders.TempRoot);
    QDir().rmdir(FFolders.TempRoot);
}

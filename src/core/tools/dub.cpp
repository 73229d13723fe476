#include "dub.h"

#include "dubcommands.h"
#include "toolmessages.h"
#include "watermarkcommands.h"

#include "app/outputreservation.h"
#include "app/services.h"
#include "app/userinterface.h"
#include "encode/optionlists.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace {
void show(const QString &caption, const QString &text, TMsgKind kind) {
    Services::ui().showMessage(caption, text, kind);
}
} // namespace

TDubTool::TDubTool(const TToolEnvironment &env, QObject *parent) : QObject(parent), FEnv(env) {
    connect(&FRun, &TToolRun::finished, this, &TDubTool::RunEnded);
}

TDubTool::~TDubTool() {
    if (!FOutputFile.isEmpty())
        ToolMessages::ToolOutputNames().Release(FOutputFile);
}

QString TDubTool::IntermediateFile() const {
    return FIntermediate ? FIntermediate->fileName() : QString();
}

bool TDubTool::Start(const TDubRequest &request) {
    if (FRun.IsRunning())
        return false;
    const QString audio = ToolMessages::AbsolutePath(request.Audio);
    const QString video = ToolMessages::AbsolutePath(request.Video);
    if (audio.isEmpty() || !QFileInfo(audio).isFile()) {
        show(QStringLiteral("Error"), QStringLiteral("Cannot find the audio file."),
             TMsgKind::Error);
        return false;
    }
    if (video.isEmpty() || !QFileInfo(video).isFile()) {
        show(QStringLiteral("Error"), QStringLiteral("Cannot find the video file."),
             TMsgKind::Error);
        return false;
    }
    if (request.OutputName.trimmed().isEmpty()) {
        show(QStringLiteral("Error"), QStringLiteral("Enter a valid output name."),
             TMsgKind::Error);
        return false;
    }
    const ConversionOptions options = FEnv.MainOptions ? FEnv.MainOptions() : ConversionOptions();
    if (options.VideoCodec > OptionLists::vcProRes || options.VideoCodec < 0) {
        show(QStringLiteral("Warning"), QStringLiteral("Select an video encoder."),
             TMsgKind::Warning);
        return false;
    }
    if (options.AudioCodec == OptionLists::acNone) {
        show(QStringLiteral("Warning"), QStringLiteral("Select an audio encoder."),
             TMsgKind::Warning);
        return false;
    }
    for (const QString &path : {audio, video}) {
        const QString message = ToolMessages::UnusablePathMessage(path);
        if (!message.isEmpty()) {
            show(QStringLiteral("Error"), message, TMsgKind::Error);
            return false;
        }
    }
    const QString folder = ToolMessages::AbsolutePath(options.OutputFolder);
    if (!ToolMessages::PrepareOutputFolder(folder))
        return false;

    // The video alone goes to a fresh private file of this run.
    auto intermediate = std::make_unique<QTemporaryFile>(
        QDir(FEnv.TempFolder).filePath(QStringLiteral("dub-XXXXXX.mkv")));
    if (!QDir().mkpath(FEnv.TempFolder) || !intermediate->open()) {
        show(QStringLiteral("Error"), QStringLiteral("Cannot create temp folder."),
             TMsgKind::Error);
        return false;
    }
    intermediate->close();

    TOutputReservation &names = ToolMessages::ToolOutputNames();
    if (!FOutputFile.isEmpty())
        names.Release(FOutputFile);
    const int container = request.Container;
    FOutputFile = WatermarkCommands::CreateFileName(
        request.OutputName.trimmed(), DubCommands::Extension(container), folder,
        [&names](const QString &path) { return !names.IsFree(path); });
    const QString unusable = ToolMessages::UnusablePathMessage(FOutputFile);
    if (!unusable.isEmpty()) {
        FOutputFile.clear();
        show(QStringLiteral("Error"), unusable, TMsgKind::Error);
        return false;
    }
    names.ReserveExact(FOutputFile);
    FIntermediate = std::move(intermediate);

    TEncodeJob copy;
    copy.ProcessType = TProcessType::ffmpeg;
    copy.ProcessPath = FEnv.FFmpegPath;
    copy.EncodingInformation = QStringLiteral("Dubbing");
    copy.CommandLine = DubCommands::VideoOnlyCommand(video, FIntermediate->fileName());
    TEncodeJob join = copy;
    join.CommandLine =
        DubCommands::JoinCommand(audio, FIntermediate->fileName(), container, FOutputFile);
    join.EncodingOutputFilePath = FOutputFile;
    FRun.SetJobs({copy, join}, FOutputFile);
    FRun.Start();
    emit started();
    return true;
}

void TDubTool::Stop() {
    FRun.Stop();
}

void TDubTool::RunEnded() {
    FIntermediate.reset(); // removes the intermediate file
    QStringList lines{QStringLiteral("Dubbing:")};
    lines += FRun.ConsoleLines();
    ToolMessages::AppendToToolsLog(lines);
    ToolMessages::ToolOutputNames().Release(FOutputFile);
    const TToolResult result = FRun.Result();
    const bool ok = result.Kind == TToolResult::Done;
    emit finished(ok);
    if (ok)
        show(QStringLiteral("Info"), QStringLiteral("Finished dubbing."), TMsgKind::Information);
    else if (result.Kind == TToolResult::Failed)
        show(QStringLiteral("Error"),
             ToolMessages::FailureText(QStringLiteral("Dubbing"), result, FRun.Jobs()),
             TMsgKind::Error);
}

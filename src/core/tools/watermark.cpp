#include "watermark.h"

#include "toolmessages.h"
#include "watermarkcommands.h"

#include "app/outputreservation.h"
#include "app/services.h"
#include "app/userinterface.h"
#include "encode/ffmpegcommandline.h"
#include "encode/optionlists.h"
#include "external/mediainfo.h"
#include "media/timetext.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {
void show(const QString &caption, const QString &text, TMsgKind kind) {
    Services::ui().showMessage(caption, text, kind);
}

bool isPixelPosition(const QString &text) {
    static const QRegularExpression number(QStringLiteral("^-?\\d{1,6}$"));
    return number.match(text).hasMatch();
}
} // namespace

TWatermarkTool::TWatermarkTool(const TToolEnvironment &env, QObject *parent)
    : QObject(parent), FEnv(env) {
    connect(&FRun, &TToolRun::finished, this, &TWatermarkTool::RunEnded);
}

TWatermarkTool::~TWatermarkTool() {
    if (!FOutputFile.isEmpty())
        ToolMessages::ToolOutputNames().Release(FOutputFile);
}

QString TWatermarkTool::ReadDurationText(const QString &path) {
    TMediaInfoLib::load();
    const QString text =
        TMediaInfoLib::parameter(path, TMediaInfoLib::General, 0, QStringLiteral("Duration"));
    if (text.isEmpty())
        return QStringLiteral("0");
    bool ok = false;
    const double ms = text.toDouble(&ok);
    if (!ok || ms < 0)
        return QStringLiteral("0");
    return QString::number(static_cast<qint64>(ms) / 1000);
}

int TWatermarkTool::Percent() const {
    if (!FRun.IsRunning())
        return 0;
    bool ok = false;
    const int value = FFMpegPosition(FRun.ConsoleOutput(), FDuration).toInt(&ok);
    return ok ? qBound(0, value, 100) : 0;
}

bool TWatermarkTool::Start(const TWatermarkRequest &request) {
    if (FRun.IsRunning())
        return false;
    const QString video = ToolMessages::AbsolutePath(request.Video);
    const QString image = ToolMessages::AbsolutePath(request.Image);
    if (video.isEmpty() || !QFileInfo(video).isFile()) {
        show(QStringLiteral("Error"), QStringLiteral("Cannot find the video file."),
             TMsgKind::Error);
        return false;
    }
    if (image.isEmpty() || !QFileInfo(image).isFile()) {
        show(QStringLiteral("Error"), QStringLiteral("Cannot find the image file."),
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
    for (const QString &path : {video, image}) {
        const QString message = ToolMessages::UnusablePathMessage(path);
        if (!message.isEmpty()) {
            show(QStringLiteral("Error"), message, TMsgKind::Error);
            return false;
        }
    }
    if (request.Position == WatermarkCommands::CustomPosition &&
        (!isPixelPosition(request.X.trimmed()) || !isPixelPosition(request.Y.trimmed()))) {
        show(QStringLiteral("Error"), QStringLiteral("Enter whole numbers for X and Y."),
             TMsgKind::Error);
        return false;
    }
    const QString folder = ToolMessages::AbsolutePath(options.OutputFolder);
    if (!ToolMessages::PrepareOutputFolder(folder))
        return false;

    FDuration = ReadDurationText(video);
    TOutputReservation &names = ToolMessages::ToolOutputNames();
    if (!FOutputFile.isEmpty())
        names.Release(FOutputFile);
    const QString extension = FFmpegTables::ContainerExtension(options.Container, false);
    FOutputFile = WatermarkCommands::CreateFileName(
        request.OutputName.trimmed(), extension, folder,
        [&names](const QString &path) { return !names.IsFree(path); });
    const QString unusable = ToolMessages::UnusablePathMessage(FOutputFile);
    if (!unusable.isEmpty()) {
        FOutputFile.clear();
        show(QStringLiteral("Error"), unusable, TMsgKind::Error);
        return false;
    }
    names.ReserveExact(FOutputFile);

    TEncodeJob job;
    job.ProcessType = TProcessType::ffmpeg;
    job.ProcessPath = FEnv.FFmpegPath;
    job.EncodingInformation = QStringLiteral("Watermark");
    job.EncodingOutputFilePath = FOutputFile;
    job.SourceDuration = FDuration.toInt();
    job.CommandLine =
        WatermarkCommands::Command(video, image, options, request.Position, request.X.trimmed(),
                                   request.Y.trimmed(), FOutputFile);
    FRun.SetJobs({job}, FOutputFile);
    FRun.Start();
    emit started();
    return true;
}

void TWatermarkTool::Stop() {
    FRun.Stop();
}

void TWatermarkTool::RunEnded() {
    QStringList lines{QStringLiteral("Watermark")};
    for (const TEncodeJob &job : FRun.Jobs())
        lines += job.CommandLine;
    lines += FRun.ConsoleLines();
    ToolMessages::AppendToToolsLog(lines);
    ToolMessages::ToolOutputNames().Release(FOutputFile);
    FDuration = QStringLiteral("0");
    const TToolResult result = FRun.Result();
    const bool ok = result.Kind == TToolResult::Done;
    emit finished(ok);
    if (ok)
        show(QStringLiteral("Info"), QStringLiteral("Finished adding watermark."),
             TMsgKind::Information);
    else if (result.Kind == TToolResult::Failed)
        show(QStringLiteral("Error"),
             ToolMessages::FailureText(QStringLiteral("Adding watermark"), result, FRun.Jobs()),
             TMsgKind::Error);
}

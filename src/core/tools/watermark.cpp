/*
 * Lays an image over a video in one FFmpeg run. Start checks the request, reserves an output name,
 * has WatermarkCommands build the job and hands it to FSlot, whose finished signal leads to
 * RunEnded. FOutputFile holds the reserved name and outlives the run, so the result can still be
 * asked for; the destructor gives the name back. FDuration is filled before the job is built and
 * returns to "0" when the run ends.
 */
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

// Accepts an optional minus and one to six digits: "-20" passes, while "1.5", "1000000" and empty
// text do not.
bool isPixelPosition(const QString &text) {
    static const QRegularExpression number(QStringLiteral("^-?\\d{1,6}$"));
    return number.match(text).hasMatch();
}
} // namespace

TWatermarkTool::TWatermarkTool(const TToolEnvironment &env, QObject *parent)
    : QObject(parent), FEnv(env) {
    ToolMessages::SetUpSlot(FSlot);
    connect(&FSlot, &TJobSlot::finished, this, &TWatermarkTool::RunEnded);
}

TWatermarkTool::~TWatermarkTool() {
    // Without the disconnect, a finished signal sent while the slot is abandoned could call
    // RunEnded during destruction.
    FSlot.disconnect(this);
    ToolMessages::AbandonSlot(FSlot);
    if (!FOutputFile.isEmpty())
        ToolMessages::ToolOutputNames().Release(FOutputFile);
}

// The reading is in milliseconds and is cut, not rounded: 12999 gives "12", 400 gives "1" and 0
// gives "0". Missing, negative or non-numeric text gives "0".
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
    // Whole seconds; a video shorter than a second counts as one.
    return QString::number(ms > 0 && ms < 1000 ? 1 : static_cast<qint64>(ms) / 1000);
}

bool TWatermarkTool::SourceHasAudio(const QString &path) {
    TMediaInfoLib::load();
    TMediaInfoLib::File file;
    // Unknown (no library, unreadable): the result is not held to it.
    return file.valid() && file.open(path) && file.count(TMediaInfoLib::Audio) > 0;
}

int TWatermarkTool::Percent() const {
    return FSlot.Percent();
}

bool TWatermarkTool::Start(const TWatermarkRequest &request) {
    if (FSlot.IsRunning())
        return false;
    const QString video = ToolMessages::AbsolutePath(request.Video);
    const QString image = ToolMessages::AbsolutePath(request.Image);
    // MainOptions is a callable that may be unset; default options are used then. The copy taken
    // here serves the whole run, so later changes in the main window do not affect it.
    const ConversionOptions options = FEnv.MainOptions ? FEnv.MainOptions() : ConversionOptions();
    if (!ToolMessages::CheckStart({{video, QStringLiteral("Cannot find the video file.")},
                                   {image, QStringLiteral("Cannot find the image file.")}},
                                  request.OutputName, options))
        return false;
    // X and Y matter only for the custom position; with the others, whatever they hold is ignored.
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
    FOutputFile = ToolMessages::ReserveOutputFile(
        FOutputFile, request.OutputName, FFmpegTables::ContainerExtension(options.Container, false),
        folder);
    // An empty name means that nothing was reserved, so there is nothing to release on this way
    // out.
    if (FOutputFile.isEmpty())
        return false;

    WatermarkCommands::TWatermarkJobInput input;
    input.FFmpegPath = FEnv.FFmpegPath;
    input.Video = video;
    input.Image = image;
    input.Options = options;
    input.Position = request.Position;
    input.X = request.X.trimmed();
    input.Y = request.Y.trimmed();
    input.Output = FOutputFile;
    input.DurationSeconds = FDuration.toInt();
    // The result holds the video, and sound when the source has some.
    input.SourceHasAudio = SourceHasAudio(video);
    TToolJob job;
    QString error;
    // The name is already reserved at this point, so a failure has to give it back. Clearing the
    // member afterwards keeps the destructor from releasing it a second time.
    if (!WatermarkCommands::Job(input, &job, &error)) {
        ToolMessages::ToolOutputNames().Release(FOutputFile);
        FOutputFile.clear();
        show(QStringLiteral("Error"), error, TMsgKind::Error);
        return false;
    }
    FSlot.Clear();
    FSlot.AddJob(job);
    FSlot.Start();
    emit started();
    return true;
}

void TWatermarkTool::Stop() {
    FSlot.Stop();
}

void TWatermarkTool::RunEnded() {
    QStringList lines{QStringLiteral("Watermark")};
    for (const TToolJob &job : FSlot.Jobs())
        for (const TToolStep &step : job.Steps)
            lines += step.CommandText();
    // CloseRun decides whether the run succeeded; its answer is what listeners receive.
    const bool ok = ToolMessages::CloseRun(FSlot, lines, FOutputFile);
    FDuration = QStringLiteral("0");
    // Listeners hear of the end before ShowRunEnd reports it to the user, and FDuration is already
    // reset by then.
    emit finished(ok);
    ToolMessages::ShowRunEnd(FSlot, QStringLiteral("Finished adding watermark."),
                             QStringLiteral("Adding watermark"));
}

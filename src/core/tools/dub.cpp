/*
 * Runs one dubbing job that combines a video file with a separate audio file, using FFmpeg through
 * a job slot. Start checks the inputs, creates a temporary file, reserves an output name and
 * queues the job; the result arrives later through RunEnded. The slot, the temporary file and the
 * reserved name are shared between these steps, and only one run can be active at a time.
 */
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
    ToolMessages::SetUpSlot(FSlot);
    connect(&FSlot, &TJobSlot::finished, this, &TDubTool::RunEnded);
}

TDubTool::~TDubTool() {
    // Disconnecting comes first so that abandoning the slot cannot call RunEnded on an object
    // being destroyed.
    FSlot.disconnect(this);
    ToolMessages::AbandonSlot(FSlot);
    if (!FOutputFile.isEmpty())
        ToolMessages::ToolOutputNames().Release(FOutputFile);
}

QString TDubTool::IntermediateFile() const {
    return FIntermediate ? FIntermediate->fileName() : QString();
}

bool TDubTool::Start(const TDubRequest &request) {
    if (FSlot.IsRunning())
        return false;
    const QString audio = ToolMessages::AbsolutePath(request.Audio);
    const QString video = ToolMessages::AbsolutePath(request.Video);
    const ConversionOptions options = FEnv.MainOptions ? FEnv.MainOptions() : ConversionOptions();
    if (!ToolMessages::CheckStart({{audio, QStringLiteral("Cannot find the audio file.")},
                                   {video, QStringLiteral("Cannot find the video file.")}},
                                  request.OutputName, options))
        return false;
    const QString folder = ToolMessages::AbsolutePath(options.OutputFolder);
    if (!ToolMessages::PrepareOutputFolder(folder))
        return false;

    // The video alone goes to a fresh private file of this run.
    auto intermediate = std::make_unique<QTemporaryFile>(
        QDir(FEnv.TempFolder).filePath(QStringLiteral("dub-XXXXXX.mkv")));
    // The folder must exist before open, which creates the file and settles its unique name.
    if (!QDir().mkpath(FEnv.TempFolder) || !intermediate->open()) {
        show(QStringLiteral("Error"), QStringLiteral("Cannot create temp folder."),
             TMsgKind::Error);
        return false;
    }
    // Closing keeps both file and name, leaving the path free for the job to write to.
    intermediate->close();

    const int container = request.Container;
    FOutputFile = ToolMessages::ReserveOutputFile(FOutputFile, request.OutputName,
                                                  DubCommands::Extension(container), folder);
    // The temporary file still belongs to the local pointer here, so returning deletes it;
    // FIntermediate takes over only once a name is reserved.
    if (FOutputFile.isEmpty())
        return false;
    FIntermediate = std::move(intermediate);

    FSlot.Clear();
    FSlot.AddJob(DubCommands::Job(FEnv.FFmpegPath, video, audio, FIntermediate->fileName(),
                                  container, FOutputFile));
    FSlot.Start();
    emit started();
    return true;
}

// Cleanup is left to RunEnded, when the slot reports its end.
void TDubTool::Stop() {
    FSlot.Stop();
}

void TDubTool::RunEnded() {
    FIntermediate.reset(); // removes the intermediate file
    const bool ok = ToolMessages::CloseRun(FSlot, {QStringLiteral("Dubbing:")}, FOutputFile);
    // Listeners get the result before the closing message is shown, and IntermediateFile is
    // already empty by then.
    emit finished(ok);
    ToolMessages::ShowRunEnd(FSlot, QStringLiteral("Finished dubbing."), QStringLiteral("Dubbing"));
}

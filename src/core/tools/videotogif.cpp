/*
 * Makes a GIF from a stretch of a video by running external tools in a job slot. Start checks the
 * request, sets up a temporary folder and hands the job to FSlot; the lines the tools print feed
 * the progress fields, and the slot's finished signal leads to RunEnded. That method logs the run,
 * moves the GIF out of the folder, deletes the folder and then tells the listeners and the user.
 * FWork, FMade and FDest describe a single run, so Start refuses while the slot is busy. Settings
 * travel as text, and an unusable value stops the run in Start.
 */
#include "videotogif.h"

#include "gifcommands.h"
#include "toolmessages.h"

#include "app/services.h"
#include "app/userinterface.h"
#include "external/mediainfo.h"
#include "settings/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {
const QString Section = QStringLiteral("gif");

void showError(const QString &text) {
    Services::ui().showMessage(QStringLiteral("Error"), text, TMsgKind::Error);
}
} // namespace

// Values are taken as they stand in the file, with defaults only for missing keys; whether they
// are usable numbers is tested in Start.
void TGifSettings::Load(const QString &infoDatPath) {
    const TIniFile ini(infoDatPath);
    Width = ini.ReadString(Section, QStringLiteral("width"), QStringLiteral("320"));
    Height = ini.ReadString(Section, QStringLiteral("height"), QStringLiteral("240"));
    KeepAspect = ini.ReadBool(Section, QStringLiteral("AR"), false);
    Memory = ini.ReadString(Section, QStringLiteral("mem"), QStringLiteral("1024"));
    // "delayms" holds milliseconds; "delay", kept for older copies, hundredths.
    Delay = ini.ReadString(Section, QStringLiteral("delayms"), QString());
    // Reached when "delayms" is missing or empty. A stored "delay" of 7 hundredths becomes "70"
    // milliseconds, a missing one counts as 5 and gives "50", and text that is no whole number
    // also gives "50".
    if (Delay.isEmpty()) {
        const QString hundredths =
            ini.ReadString(Section, QStringLiteral("delay"), QStringLiteral("5")).trimmed();
        Delay = ToolMessages::IsWholeNumber(hundredths, 0)
                    ? QString::number(hundredths.toLongLong() * 10)
                    : QStringLiteral("50");
    }
    Fps = ini.ReadString(Section, QStringLiteral("fps2"), QStringLiteral("5"));
}

void TGifSettings::Save(const QString &infoDatPath) const {
    TIniFile ini(infoDatPath);
    ini.BeginUpdate();
    ini.WriteString(Section, QStringLiteral("width"), Width);
    ini.WriteString(Section, QStringLiteral("height"), Height);
    ini.WriteBool(Section, QStringLiteral("AR"), KeepAspect);
    ini.WriteString(Section, QStringLiteral("mem"), Memory);
    ini.WriteString(Section, QStringLiteral("delayms"), Delay);
    // Adding 5 before the division rounds to the nearest hundredth: 54 ms is stored as 5, 55 ms as
    // 6. When Delay is not a whole number, "delay" keeps what it held before, while "delayms"
    // still takes the text as typed.
    if (ToolMessages::IsWholeNumber(Delay, 0))
        ini.WriteString(Section, QStringLiteral("delay"),
                        QString::number((Delay.toLongLong() + 5) / 10));
    ini.WriteString(Section, QStringLiteral("fps2"), Fps);
    ini.EndUpdate();
}

TVideoToGif::TVideoToGif(const TToolEnvironment &env, QObject *parent)
    : QObject(parent), FEnv(env) {
    ToolMessages::SetUpSlot(FSlot);
    connect(&FSlot, &TJobSlot::lineRead, this, [this](const QString &line) {
        // Steps count from 0, so 1 is the ImageMagick step. A line that does not parse as progress
        // leaves the previous percentage and text in place.
        if (FSlot.CurrentStep() == 1) {
            const TMonitorProgress p = ParseImageMagickMonitor(line);
            if (p.Valid) {
                FProgressPercent = p.Percent;
                // Stage "Load", target "00003.png" and 42 percent give "Load 00003.png 42%";
                // without a target the text is "Load 42%".
                FProgressText = p.Stage +
                                (p.Target.isEmpty() ? QString() : QLatin1Char(' ') + p.Target) +
                                QLatin1Char(' ') + QString::number(p.Percent) + QLatin1Char('%');
            }
        }
        // Sent after the progress fields are set, so a listener that reads ProgressText from its
        // handler gets the values of this very line.
        emit lineRead(line);
    });
    connect(&FSlot, &TJobSlot::finished, this, &TVideoToGif::RunEnded);
}

TVideoToGif::~TVideoToGif() {
    // Disconnecting comes first, so that nothing the slot emits while being abandoned reaches
    // RunEnded in an object that is going away. FWork is destroyed after this body, so its folder
    // outlasts the call to AbandonSlot.
    FSlot.disconnect(this);
    ToolMessages::AbandonSlot(FSlot);
}

QString TVideoToGif::Info() const {
    return ToolMessages::RunningStepCaption(FSlot);
}

qint64 TVideoToGif::ReadDurationMs(const QString &source) {
    TMediaInfoLib::load();
    return TMediaInfoLib::durationMs(source);
}

QString TVideoToGif::WorkFolder() const {
    // The closing slash lets callers append a file name directly.
    return FWork ? FWork->path() + QLatin1Char('/') : QString();
}

// Members change only after the last check has passed, so a refused request leaves the state of
// the previous run as it was.
bool TVideoToGif::Start(const TGifRequest &request) {
    if (FSlot.IsRunning())
        return false;
    // A private frames folder for this run under the program's temporary folder.
    if (!QDir().mkpath(FEnv.TempFolder)) {
        showError(QStringLiteral("Cannot create temp folder."));
        return false;
    }
    // QTemporaryDir replaces the XXXXXX with random characters. The folder stays in a local
    // pointer until the checks are over, so each early return below deletes it again.
    auto work = std::make_unique<QTemporaryDir>(
        QDir(FEnv.TempFolder).filePath(QStringLiteral("gif-XXXXXX")));
    if (!work->isValid()) {
        showError(QStringLiteral("Cannot create temp folder."));
        return false;
    }
    const QString source = ToolMessages::AbsolutePath(request.Source);
    if (source.isEmpty() || !QFileInfo(source).isFile()) {
        showError(QStringLiteral("Cannot find source file."));
        return false;
    }
    const QString dest = ToolMessages::AbsolutePath(request.Dest);
    if (dest.isEmpty()) {
        showError(QStringLiteral("Enter a destination file."));
        return false;
    }
    const QFileInfo destFolder(QFileInfo(dest).absolutePath());
    // The folder must already exist and be writable, and the destination must not itself be a
    // folder. An existing file is accepted here and replaced in MoveResult.
    if (!destFolder.isDir() || !destFolder.isWritable() || QFileInfo(dest).isDir()) {
        showError(QStringLiteral("Cannot write the destination file:\n") + dest);
        return false;
    }
    const TGifSettings &v = request.Values;
    // The height is tested only when the aspect ratio is not kept: an empty height passes with
    // KeepAspect on and is refused with it off. A delay of 0 is allowed, while the other numbers
    // start at 1.
    if (!ToolMessages::IsWholeNumber(v.Width, 1) ||
        (!v.KeepAspect && !ToolMessages::IsWholeNumber(v.Height, 1)) ||
        !ToolMessages::IsWholeNumber(v.Memory, 1) || !ToolMessages::IsWholeNumber(v.Delay, 0) ||
        !ToolMessages::IsWholeNumber(v.Fps, 1)) {
        showError(QStringLiteral(
            "Enter whole numbers for the width, height, memory, delay and frames per second."));
        return false;
    }
    // The job takes a start and a length rather than an end: 2000 to 5000 ms gives a length of
    // 3000.
    const qint64 length = request.EndMs - request.StartMs;
    if (length <= 0 || request.StartMs < 0) {
        showError(QStringLiteral("The selected part of the video is empty."));
        return false;
    }

    // From here the member owns the folder. This has to come before WorkFolder(), which returns an
    // empty string while FWork is null.
    FWork = std::move(work);
    const QString folder = WorkFolder();
    GifCommands::TGifJobInput input;
    input.FFmpegPath = FEnv.FFmpegPath;
    input.ConvertPath = FEnv.ConvertPath;
    input.Source = source;
    input.WorkFolder = folder;
    input.Width = v.Width;
    input.Height = v.Height;
    input.KeepAspect = v.KeepAspect;
    input.Memory = v.Memory;
    input.Delay = v.Delay;
    input.Fps = v.Fps;
    input.StartMs = request.StartMs;
    input.LengthMs = length;
    FDest = dest;
    FMade = GifCommands::MadeGif(folder);
    FSlot.Clear();
    FSlot.AddJob(GifCommands::Job(input));
    FProgressText.clear();
    FProgressPercent = 0;
    FSlot.Start();
    emit started();
    return true;
}

void TVideoToGif::Stop() {
    FSlot.Stop();
}

// Called for failed and stopped runs as well. The console output comes first, then the command
// line of each step.
void TVideoToGif::WriteLog() {
    QStringList lines{QStringLiteral("Video to GIF:")};
    lines += FSlot.ConsoleLines();
    for (const TToolJob &job : FSlot.Jobs())
        for (const TToolStep &step : job.Steps)
            lines += step.CommandText();
    ToolMessages::AppendToToolsLog(lines);
}

bool TVideoToGif::MoveResult() {
    const QString made = FMade;
    // QFile::rename does not overwrite, so an existing destination has to go first; if it cannot
    // be removed, the move counts as failed.
    if (QFileInfo::exists(FDest) && !QFile::remove(FDest))
        return false;
    if (QFile::rename(made, FDest))
        return true;
    QFile::remove(FDest); // a copy across file systems that broke off
    return false;
}

// The order matters: the GIF lies inside the temporary folder, so it must be moved before FWork is
// reset.
void TVideoToGif::RunEnded() {
    WriteLog();
    const bool ok = ToolMessages::RunDone(FSlot);
    // A failed run has nothing to move and counts as moved, which sends it past the write error
    // below to the general failure message.
    const bool moved = !ok || MoveResult();
    FWork.reset(); // removes the frames
    FProgressText.clear();
    FProgressPercent = 0;
    if (!moved) {
        emit finished(false);
        showError(
            QStringLiteral("Converting to gif failed.\nCannot write the destination file:\n") +
            FDest);
        return;
    }
    emit finished(ok); // the window unlocks before the message
    // A run the user stopped ends without a message.
    if (ok)
        Services::ui().showMessage(QStringLiteral("Info"),
                                   QStringLiteral("Finished converting to gif."),
                                   TMsgKind::Information);
    else if (!FSlot.WasStopped() && !FSlot.Jobs().isEmpty())
        showError(ToolMessages::FailureText(QStringLiteral("Converting to gif"),
                                            FSlot.Jobs().first(),
                                            ToolMessages::TailLines(FSlot.ConsoleLines())));
}

/*
 * Drives one DVD rip from the command line as a chain of signals. Start hands the folder to the
 * reader, whose finished signal leads to ReadEnded; that either prints the titles or turns the
 * request into choices, queues one job and starts the run. From then on the run's signals print
 * progress and decide the exit status. Every ending goes through Finish, so the listener gets a
 * single exit code. The reader, the run and the options are held by reference and must outlive
 * this object.
 */
#include "dvdheadless.h"

#include "dvd/dvdreader.h"
#include "dvd/dvdrun.h"
#include "external/commandline.h"
#include "run/afterrun.h"
#include "run/jobslot.h"
#include "run/pausesignals.h"

#include <QFileInfo>

#include <unistd.h>

THeadlessDVD::THeadlessDVD(TDVDReader &Reader, TDVDRun &Run, ConversionOptions &Options,
                           const TDVDRipRequest &Request, FILE *Out, QObject *parent)
    : QObject(parent), FReader(Reader), FRun(Run), FOptions(Options), FRequest(Request), FOut(Out) {
    // Ctrl+Z would stop this program and leave the rip's tools running.
    FPauseSignals = new TPauseSignals(this);
    connect(FPauseSignals, &TPauseSignals::toggleRequested, this, &THeadlessDVD::TogglePause);
    connect(FPauseSignals, &TPauseSignals::resumeRequested, this, [this] { FRun.Resume(); });
    // A pause change that arrives while nothing runs is dropped, so no pause line is printed
    // before the rip or after its end.
    connect(&FRun, &TDVDRun::pausedChanged, this, [this](bool paused, const QString &why) {
        if (!FRun.IsRunning())
            return;
        Print(PauseStateLine(paused, why));
    });
}

THeadlessDVD::~THeadlessDVD() = default;

// One request serves both directions: the run's own state decides between pausing and resuming, so
// no second flag has to be kept in step with it.
void THeadlessDVD::TogglePause() {
    if (!FRun.IsRunning())
        return;
    if (FRun.IsPaused())
        FRun.Resume();
    else
        FRun.Pause();
}

// A null FOut makes the rip silent. The flush after each line lets a pipe or log file show
// progress at once instead of when the buffer fills.
void THeadlessDVD::Print(const QString &text) {
    if (!FOut)
        return;
    std::fputs(qPrintable(text + QLatin1Char('\n')), FOut);
    std::fflush(FOut);
}

// The first code wins. Several paths can end a rip, for example a run signal and a failed
// FRun.Start(), and later calls are ignored.
void THeadlessDVD::Finish(int code) {
    if (FFinished)
        return;
    FFinished = true;
    emit finished(code);
}

void THeadlessDVD::Start() {
    if (!QFileInfo(FRequest.Folder).isDir()) {
        Print(QStringLiteral("Selected DVD folder doesn't exist."));
        Finish(2);
        return;
    }
    // Single shot, so a later reading with the same reader cannot enter ReadEnded again and queue
    // another job.
    connect(&FReader, &TDVDReader::finished, this, &THeadlessDVD::ReadEnded,
            Qt::SingleShotConnection);
    connect(&FReader, &TDVDReader::progress, this, [this](const QString &t) { Print(t); });
    if (!FReader.Start(FRequest.Folder)) {
        Print(QStringLiteral("A reading is already running."));
        Finish(2);
    }
}

QString THeadlessDVD::TitleListing(const QList<TTitle> &Titles) {
    QStringList lines;
    for (int i = 0; i < Titles.size(); ++i) {
        const TTitle &t = Titles.at(i);
        QStringList audio, subs;
        for (const TAudioStream &s : t.AudioStreams)
            audio << TTitle::AudioLanguage(s);
        for (const TSubtitleStream &s : t.SubtitleStreams)
            subs << s.Name;
        // The number printed is i + 1, the same 1-based number that MakeChoices expects in the
        // request's Title.
        lines << QStringLiteral("Title %1, Duration: %2, audio: %3, subtitles: %4, chapters: %5")
                     .arg(i + 1)
                     .arg(t.DurationFormatedStr(),
                          audio.isEmpty() ? QStringLiteral("none") : audio.join(QLatin1Char(' ')),
                          subs.isEmpty() ? QStringLiteral("none") : subs.join(QLatin1Char(' ')))
                     .arg(t.ChapterCount());
    }
    return lines.join(QLatin1Char('\n'));
}

bool THeadlessDVD::MakeChoices(const TDVDRipRequest &r, const QList<TTitle> &Titles, TDVDChoices *c,
                               QString *Message) {
    // An empty title list refuses every number, which also keeps the at() below within range.
    if (r.Title < 1 || r.Title > Titles.size()) {
        *Message =
            QStringLiteral("The DVD has no title %1 (it has %2).").arg(r.Title).arg(Titles.size());
        return false;
    }
    const TTitle &t = Titles.at(r.Title - 1);
    c->Folder = r.Folder;
    c->HasTitle = true;
    c->Title = t;
    c->TitleIndex = r.Title - 1;
    c->TitleText = QStringLiteral("Title ") + QString::number(r.Title) +
                   QStringLiteral(", Duration: ") + t.DurationFormatedStr();
    // Streams: the first one as in the tab, a language, or none.
    c->AudioIndex = t.AudioStreams.isEmpty() ? -1 : 0;
    // With "none" AudioIndex keeps its default of 0 when the title has audio, so DisableAudio must
    // be looked at before the index.
    if (r.Audio.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0) {
        c->DisableAudio = true;
    } else if (!r.Audio.isEmpty()) {
        // Back to -1, which means "not found yet": the loop stops at the first match, so of two
        // streams in the same language the earlier one is taken.
        c->AudioIndex = -1;
        for (int i = 0; i < t.AudioStreams.size() && c->AudioIndex < 0; ++i)
            if (TTitle::AudioLanguage(t.AudioStreams.at(i)).compare(r.Audio, Qt::CaseInsensitive) ==
                0)
                c->AudioIndex = i;
        if (c->AudioIndex < 0) {
            *Message = QStringLiteral("Title %1 has no %2 audio stream.").arg(r.Title).arg(r.Audio);
            return false;
        }
    }
    c->SubtitleIndex = t.SubtitleStreams.isEmpty() ? -1 : 0;
    if (r.Subtitle.compare(QLatin1String("none"), Qt::CaseInsensitive) == 0) {
        c->DisableSub = true;
    } else if (!r.Subtitle.isEmpty()) {
        // Same search as for audio, but matched against the stream's Name, the text that
        // TitleListing prints.
        c->SubtitleIndex = -1;
        for (int i = 0; i < t.SubtitleStreams.size() && c->SubtitleIndex < 0; ++i)
            if (t.SubtitleStreams.at(i).Name.compare(r.Subtitle, Qt::CaseInsensitive) == 0)
                c->SubtitleIndex = i;
        if (c->SubtitleIndex < 0) {
            *Message =
                QStringLiteral("Title %1 has no %2 subtitle stream.").arg(r.Title).arg(r.Subtitle);
            return false;
        }
    }
    c->StartChapter = 1;
    c->EndChapter = t.ChapterCount();
    // "2-3" gives 2 and 3; "4" gives 4 for both ends and leaves ok2 false, which is why ok2 counts
    // only with two parts. "1-2-3" and "-3" are refused, the latter because its first part is
    // empty.
    if (!r.Chapters.isEmpty()) {
        const QStringList parts = r.Chapters.split(QLatin1Char('-'));
        bool ok1 = false, ok2 = false;
        const int a = parts.value(0).toInt(&ok1);
        const int b = parts.size() == 1 ? a : parts.value(1).toInt(&ok2);
        if (!ok1 || (parts.size() == 2 && !ok2) || parts.size() > 2) {
            *Message = QStringLiteral("Chapters must be given as A-B, for example 2-3.");
            return false;
        }
        c->StartChapter = a;
        c->EndChapter = b;
    }
    // Must come after the chapters are parsed, since the proposed name is built from the range.
    c->OutputName = r.Output.isEmpty()
                        ? BuildDVDOutputName(r.Folder, r.Title, c->StartChapter, c->EndChapter)
                        : r.Output;
    return true;
}

void THeadlessDVD::ReadEnded(bool ok) {
    if (!ok) {
        Print(FReader.Error());
        Finish(2);
        return;
    }
    const QList<TTitle> titles = FReader.Titles();
    // Zero means listing only and ends with status 0; a negative number goes on to MakeChoices and
    // is refused there.
    if (FRequest.Title == 0) {
        Print(TitleListing(titles));
        Finish(0);
        return;
    }
    TDVDChoices choices;
    QString message;
    if (!MakeChoices(FRequest, titles, &choices, &message)) {
        Print(message);
        Finish(2);
        return;
    }
    // Emptying the queue first makes the new job number 0, the index used below.
    FRun.ClearJobs();
    FRun.SetPostEncodeIndex(int(TAfterRunAction::Nothing));
    // Without a user the two-pass VP8 question takes its first answer, Yes.
    if (!FRun.AddJob(FOptions, choices, &message, TAnswer::Yes)) {
        Print(message);
        Finish(2);
        return;
    }
    // The run's signals are connected before FRun.Start(), so nothing emitted during the start is
    // missed.
    connect(&FRun, &TDVDRun::progressChanged, this, [this] {
        if (!FRun.IsRunning())
            return;
        // "Encoding [00:00:12] step 40%, total 20%, 1/3 jobs, 0:00:30 left".
        const QString line = FRun.InfoText() + QStringLiteral(" step ") +
                             QString::number(FRun.StepProgress()) + QStringLiteral("%, total ") +
                             QString::number(FRun.TotalProgress()) + QStringLiteral("%, ") +
                             FRun.EstimateText();
        // A signal that changes nothing in the text prints nothing, so the log has no runs of
        // equal lines.
        if (line != FLastLine)
            Print(line);
        FLastLine = line;
    });
    connect(&FRun, &TDVDRun::completed, this, [this](bool allFound) {
        const TDVDJob &job = FRun.Job(0);
        // Why it failed: the step that did not end well (a stall says how long).
        QString why;
        // Keeps only the first unfinished step that has a failure text; if there is none, the
        // output name is printed without a reason.
        for (const TToolJob &ran : FRun.Slot().Jobs())
            for (const TToolStep &step : ran.Steps)
                if (why.isEmpty() && !step.Done && !step.Failure.isEmpty())
                    why = step.Caption + QStringLiteral(": ") + step.Failure;
        Print(allFound ? QStringLiteral("Done: ") + job.OutputFile
                       : QStringLiteral("Failed: ") + job.OutputFile +
                             (why.isEmpty() ? QString()
                                            : QStringLiteral(" (") + why + QLatin1Char(')')));
        Finish(allFound ? 0 : 1);
    });
    connect(&FRun, &TDVDRun::stopped, this, [this] {
        Print(QStringLiteral("Stopped."));
        Finish(3);
    });
    Print(QStringLiteral("Ripping ") + FRun.Job(0).Job.Caption);
    const TDVDJob &job = FRun.Job(0);
    // The commands are printed before the start, so they are in the log even if the run fails at
    // once.
    for (const TToolStep &step : job.Job.Steps)
        Print(QStringLiteral("Command: ") + Quoted(step.Program) + step.CommandText());
    if (!FRun.Start())
        Finish(1);
}

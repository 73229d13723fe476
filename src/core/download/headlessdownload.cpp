/*
 * Runs a download from a list file without a window, printing its course to the given stream and
 * ending with one exit code. Start fills the list from the file, AddingFinished starts the run
 * once the list is complete, and the run's signals lead to Finish, which emits finished. FStarted
 * divides the two phases: before it the list's messages are printed, after it the rows' stages and
 * progress. FClock is restarted between them, so each phase reports its own time.
 */
#include "headlessdownload.h"

#include "downloadlist.h"

#include "app/services.h"
#include "logs/logs.h"
#include "run/pausesignals.h"

#include <QFile>
#include <QTimer>

#include <unistd.h>

THeadlessDownload::THeadlessDownload(TDownloadList &list, TDownloadRun &run, std::FILE *out,
                                     QObject *parent)
    : QObject(parent), FList(list), FRun(run), FOut(out) {
    connect(&FList, &TDownloadList::infoTextChanged, this, [this](const QString &text) {
        if (!FStarted)
            Print(text);
    });
    connect(&FList, &TDownloadList::itemAdded, this,
            [this](int index) { Print(QStringLiteral("Added ") + FList.Item(index).Link); });
    connect(&FRun, &TDownloadRun::rowReport, this, [this](int row, const QString &text, int pct) {
        if (!FStarted)
            return;
        // One line per change of the row's stage or percentage; the speed and time
        // left change with every line and are not printed; the tools' own console
        // lines stay in the logs.
        const bool progressLine = text.startsWith(QLatin1String("Downloading ")) && pct > 0;
        // With pct 42, "Downloading 42 % at 1.3 MB/s, 0:12 left" shrinks to "Downloading 42%", so
        // it equals the stored state until the percentage moves.
        const QString state =
            progressLine ? QStringLiteral("Downloading ") + QString::number(pct) + QLatin1Char('%')
                         : text;
        if (FLastState.value(row) == state)
            return;
        FLastState[row] = state;
        const QString name =
            row < FList.Count() ? FList.Item(row).OutputFileName : QString::number(row + 1);
        // Name and state are filled in by one arg call, so a "%4" inside a file name is not taken
        // for a placeholder.
        Print(QStringLiteral("[%1/%2] %3: %4").arg(row + 1).arg(FList.Count()).arg(name, state));
    });
    // The main log's new lines say why a link was refused or a file is missing.
    FLogLines = int(Services::logs().MainLog.size());
    // FLogLines counts the log lines already dealt with. It starts at the present size, so older
    // lines are not printed again.
    connect(&Services::logs(), &TLogs::logChanged, this, [this](int id) {
        if (id != TLogs::MainLogId)
            return;
        const QStringList &log = Services::logs().MainLog;
        // A log that was cleared is shorter than the count; without this, new lines would stay
        // unprinted until it had grown past the old length.
        if (FLogLines > log.size())
            FLogLines = int(log.size());
        for (; FLogLines < log.size(); ++FLogLines)
            if (!log.at(FLogLines).isEmpty())
                Print(log.at(FLogLines));
    });
    connect(&FRun, &TDownloadRun::completed, this, [this](bool allFound) {
        Print(QStringLiteral("Downloading took %1 s.").arg(FClock.elapsed() / 1000.0, 0, 'f', 3));
        Print(allFound ? QStringLiteral("All files arrived.")
                       : QStringLiteral("Failed: %1 files missing or empty.")
                             .arg(FRun.FailedFiles().size()));
        // A link that could not be added is a file that did not arrive.
        const bool allAdded = FList.Count() >= FWanted;
        // FWanted is 0 for playlists, so this applies to plain links only: 10 wanted and 8 rows
        // print 2 and end with SomeFailed even when all 8 files arrived.
        if (!allAdded)
            Print(QStringLiteral("%1 links could not be added.").arg(FWanted - FList.Count()));
        Finish(allFound && allAdded ? AllArrived : SomeFailed);
    });
    connect(&FRun, &TDownloadRun::stopped, this, [this] {
        Print(QStringLiteral("Stopped."));
        Finish(Interrupted);
    });
    // "Progress: 3/10 jobs, 0:01:20 left" each time a job ends.
    connect(&FRun, &TDownloadRun::progressChanged, this, [this](int position, int maximum) {
        if (!FStarted || !FRun.IsRunning() || position == FLastPosition || maximum <= 0)
            return;
        FLastPosition = position;
        Print(QStringLiteral("Progress: ") + FRun.EstimateText());
    });
    // Ctrl+Z would stop this program and leave the downloads running.
    FPauseSignals = new TPauseSignals(this);
    connect(FPauseSignals, &TPauseSignals::toggleRequested, this, &THeadlessDownload::TogglePause);
    connect(FPauseSignals, &TPauseSignals::resumeRequested, this, [this] { FRun.Resume(); });
    connect(&FRun, &TDownloadRun::pausedChanged, this, [this](bool paused, const QString &why) {
        // A pause for space says why in the main log, which is printed already.
        if (!FRun.IsRunning() || !why.isEmpty())
            return;
        Print(PauseStateLine(paused, QString()));
    });
}

void THeadlessDownload::TogglePause() {
    if (!FRun.IsRunning())
        return;
    // The run itself is asked for its state, so no separate flag here can disagree with it.
    if (FRun.IsPaused())
        FRun.Resume();
    else
        FRun.Pause();
}

void THeadlessDownload::Print(const QString &line) {
    if (!FOut)
        return;
    std::fputs(qPrintable(line + QLatin1Char('\n')), FOut);
    // Flushed after each line so that progress shows at once even when the output goes to a pipe
    // or file.
    std::fflush(FOut);
}

void THeadlessDownload::Finish(int code) {
    // The first code wins; later calls do nothing, so finished is emitted at most once.
    if (FFinished)
        return;
    FFinished = true;
    emit finished(code);
}

void THeadlessDownload::Start(const QString &listFile, bool playlists) {
    QFile file(listFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        Print(QStringLiteral("Cannot read ") + listFile + QStringLiteral(": ") +
              file.errorString());
        // Finishing waits for the event loop, so finished is emitted only after Start has returned
        // to its caller.
        QTimer::singleShot(0, this, [this] { Finish(NoLinks); });
        return;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // Connected before adding begins, so the signal is caught even if it comes during the call;
    // the single shot ends the connection after its first use.
    connect(&FList, &TDownloadList::addingFinished, this, &THeadlessDownload::AddingFinished,
            Qt::SingleShotConnection);
    FWanted = 0;
    if (!playlists)
        for (const QString &line : lines)
            if (!line.trimmed().isEmpty())
                ++FWanted;
    FClock.start();
    const bool started = playlists ? FList.AddPlaylists(lines, true) : FList.AddLinks(lines);
    if (!started) {
        Print(QStringLiteral("No links in ") + listFile);
        QTimer::singleShot(0, this, [this] { Finish(NoLinks); });
    }
}

void THeadlessDownload::AddingFinished() {
    if (FFinished)
        return;
    // Checked before the empty list, so a user's abort with no rows yet counts as Interrupted and
    // not as NoLinks.
    if (FList.Aborted()) {
        Finish(Interrupted);
        return;
    }
    if (FList.Count() == 0) {
        Print(QStringLiteral("No link could be added."));
        Finish(NoLinks);
        return;
    }
    Print(QStringLiteral("Adding took %1 s.").arg(FClock.elapsed() / 1000.0, 0, 'f', 3));
    // Set before the run starts, because row reports made during Start would otherwise be dropped;
    // it is taken back when the run refuses to start.
    FStarted = true;
    FClock.start();
    // FSettings is called only now, so the run gets the settings as they are after adding; without
    // it the defaults apply.
    if (!FRun.Start(FSettings ? FSettings() : TDownloadRunSettings{})) {
        FStarted = false;
        Finish(NotStarted);
    }
}

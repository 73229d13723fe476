/*
 * Tries a list of ssh hosts, gives the ones that passed job slots and moves jobs away from a host
 * whose connection drops. Check() runs one process per host and CheckEnded() counts them down to
 * checked(); after that MakeSlots() or AttachSlot() puts a wrapper on each slot that rewrites a
 * step into an ssh command. A host is known by its position in FHosts, which FPassed, FMasters,
 * FLost and FHostOf share. When a job ends, TakeBackJobs() decides whether its host is lost and
 * returns the jobs to queue again.
 */
#include "remoteslots.h"

#include "jobslot.h"

#include "external/processrunner.h"

#include <QDir>
#include <QTimer>

namespace {

// A job's identity within a run, for "given back once".
QString JobKey(const TToolJob &job) {
    // The line feed keeps the two parts apart: item 1 with caption "2x" and item 12 with caption
    // "x" would otherwise give the same key.
    return QString::number(job.Item) + QLatin1Char('\n') + job.Caption;
}

} // namespace

TRemoteSlots::TRemoteSlots(const QList<TRemoteHost> &hosts, const TSshSettings &settings,
                           QObject *parent)
    : QObject(parent), FHosts(hosts), FSettings(settings),
      FControlDir(QDir::tempPath() + QStringLiteral("/vantri-ssh-XXXXXX")) {
    // A folder only this user can enter (QTemporaryDir makes it 0700): whoever can reach
    // a master's socket can run commands on the host. Without one, or when its name
    // leaves no room for a socket name, every step logs in on its own.
    if (FSettings.ControlFolder.isEmpty() && FControlDir.isValid() &&
        FControlDir.path().size() <= MaxControlFolderLength)
        FSettings.ControlFolder = FControlDir.path();
}

// The body runs before the members are destroyed, so the masters are told to end while FControlDir
// still exists.
TRemoteSlots::~TRemoteSlots() {
    CloseConnections();
}

void TRemoteSlots::Log(const QString &line) const {
    if (FLog)
        FLog(line);
}

void TRemoteSlots::Check(const TRemoteCheckRequest &request) {
    FRequest = request;
    FRemoteTools.clear();
    // Kept in the form RemoteToolName() gives, the same form the slot wrapper looks up.
    for (const QString &tool : request.Tools)
        FRemoteTools.insert(RemoteToolName(tool));
    qDeleteAll(FCheckers);
    FCheckers.clear();
    FPassed = QList<bool>(FHosts.size(), false);
    // Set to the full count before any runner starts, so an early ending cannot bring it to zero
    // while other hosts are still to be tried.
    FPending = int(FHosts.size());
    if (FPending == 0) {
        // Goes through the event loop, so checked() does not arrive inside the call to Check().
        QTimer::singleShot(0, this, &TRemoteSlots::checked);
        return;
    }
    for (int i = 0; i < FHosts.size(); ++i) {
        const TLocalCommand cmd = RemoteCheckCommand(FHosts.at(i), request, FSettings);
        auto *runner = new TProcessRunner(this);
        // Appended in host order and before the start, because CheckEnded() finds the runner by
        // the host's position.
        FCheckers << runner;
        runner->setProgram(cmd.Program);
        runner->setArgumentList(cmd.Arguments);
        connect(runner, &TProcessRunner::finished, this,
                [this, i](int exitCode) { CheckEnded(i, exitCode); });
        if (!runner->start()) {
            // A runner that cannot start must still be counted, or checked() would not come. The
            // deferred call keeps CheckEnded() out of this loop.
            QTimer::singleShot(0, this, [this, i] { CheckEnded(i, -1); });
            continue;
        }
        // ssh's own timeout covers the connection; this covers a host that hangs after.
        QTimer::singleShot(FSettings.ConnectTimeout * 1000 + CheckGraceMs, runner, [runner] {
            // With a connect timeout of 10 the limit is 10 * 1000 + 60000 = 70000 ms. The runner
            // is the timer's context, so the timer goes when a new check deletes the runner.
            if (runner->isRunning())
                runner->kill();
        });
    }
}

// FPending is left alone here: the killed runners report through finished and CheckEnded() like
// the others.
void TRemoteSlots::AbortCheck() {
    for (TProcessRunner *runner : std::as_const(FCheckers)) {
        if (runner->isRunning())
            runner->kill();
    }
}

void TRemoteSlots::CheckEnded(int host, int exitCode) {
    TProcessRunner *runner = FCheckers.value(host);
    const TRemoteHost &h = FHosts.at(host);
    const TRemoteCheckResult result =
        ParseRemoteCheck(FRequest, runner ? runner->lines() : QStringList(), exitCode);
    if (result.Ok) {
        FPassed[host] = true;
        Log(QStringLiteral("Remote host %1: %2 slots; %3")
                .arg(h.Name())
                .arg(h.Slots)
                .arg(result.Versions.join(QStringLiteral("; "))));
    } else {
        Log(QStringLiteral("Remote host %1 left out: %2.").arg(h.Name(), result.Reason));
    }
    // A host takes one off whether it passed or not. With three hosts the count goes 2, 1, 0 and
    // the third ending emits the signal.
    if (--FPending > 0)
        return;
    emit checked();
}

QList<int> TRemoteSlots::SlotHosts() const {
    // Hosts with 2, 3 and 1 slots of which the second failed give 0, 0, 2. Before a check FPassed
    // is empty, value() gives false and the list stays empty.
    QList<int> hosts;
    for (int i = 0; i < FHosts.size(); ++i) {
        if (FPassed.value(i))
            for (int n = 0; n < FHosts.at(i).Slots; ++n)
                hosts << i;
    }
    return hosts;
}

QList<TJobSlot *> TRemoteSlots::MakeSlots(QObject *owner) {
    QList<TJobSlot *> made;
    for (int host : SlotHosts()) {
        // FSlots keeps a plain pointer to the slot and does not notice its deletion, so
        // DetachSlots() has to come before the owner deletes its slots.
        auto *slot = new TJobSlot(owner);
        AttachSlot(slot, host);
        made << slot;
    }
    return made;
}

void TRemoteSlots::AttachSlot(TJobSlot *slot, int host) {
    // The wrapper works on copies: a later Check() that refills FRemoteTools does not change a
    // slot until it is attached again.
    const TRemoteHost remote = FHosts.at(host);
    const TSshSettings settings = FSettings;
    const QSet<QString> tools = FRemoteTools;
    slot->SetCommandWrapper(
        [remote, settings, tools](const TToolStep &step, QString *program, QStringList *args) {
            if (!tools.contains(RemoteToolName(step.Program)))
                return;
            const TLocalCommand cmd = RemoteStepCommand(remote, step, settings);
            *program = cmd.Program;
            *args = cmd.Arguments;
        },
        true);
    // A slot attached again, even to another host, keeps its one set of connections; only the
    // wrapper and its FHostOf entry are replaced.
    if (!FSlots.contains(slot)) {
        FSlots << slot;
        connect(slot, &TJobSlot::finished, this, &TRemoteSlots::SlotFinished);
        // Work that comes back after the slots had finished opens it again.
        connect(slot, &TJobSlot::stepStarted, this, [this, slot] {
            if (FHostOf.contains(slot))
                OpenConnection(FHostOf.value(slot));
        });
    }
    FHostOf.insert(slot, host);
    OpenConnection(host);
}

void TRemoteSlots::DetachSlots() {
    for (TJobSlot *slot : std::as_const(FSlots)) {
        slot->SetCommandWrapper(nullptr);
        disconnect(slot, nullptr, this, nullptr);
    }
    // FLost and FRequeued are kept, so a host lost earlier still counts as lost when slots are
    // attached again.
    FSlots.clear();
    FHostOf.clear();
    CloseConnections();
}

void TRemoteSlots::OpenConnection(int host) {
    // Runs at each attach and each started step, so repeating it must do no harm: a running master
    // is left alone and an ended one is started again in the same runner.
    if (FSettings.ControlFolder.isEmpty() || FLost.contains(host))
        return;
    TProcessRunner *master = FMasters.value(host);
    if (master && master->isRunning())
        return;
    if (!master) {
        master = new TProcessRunner(this);
        FMasters.insert(host, master);
    }
    // The steps that start before it is up (or after it ended) log in on their own.
    const TLocalCommand cmd = SshMasterCommand(FHosts.at(host), FSettings);
    master->setProgram(cmd.Program);
    master->setArgumentList(cmd.Arguments);
    // The runner is reused, so the output of its last run would otherwise stay in front of the new
    // one.
    master->clearLines();
    master->start();
}

void TRemoteSlots::CloseConnections() {
    // ssh ends a master on TERM at once, removing its socket.
    for (TProcessRunner *master : std::as_const(FMasters)) {
        if (master->isRunning())
            master->terminate(TJobSlot::StopGraceMs);
    }
}

int TRemoteSlots::ConnectionCount() const {
    int count = 0;
    for (const TProcessRunner *master : FMasters)
        count += master->isRunning() ? 1 : 0;
    return count;
}

void TRemoteSlots::SlotFinished() {
    // Looks at all attached slots, not just those of one host: a single running slot keeps the
    // masters of the other hosts open too.
    for (const TJobSlot *slot : std::as_const(FSlots)) {
        if (slot->IsRunning())
            return;
    }
    CloseConnections();
}

QList<TRemoteHost> TRemoteSlots::GoodHosts() const {
    QList<TRemoteHost> hosts;
    for (int i = 0; i < FHosts.size(); ++i) {
        if (FPassed.value(i))
            hosts << FHosts.at(i);
    }
    return hosts;
}

bool TRemoteSlots::IsLeftOut(const TJobSlot *slot) const {
    return FHostOf.contains(slot) && FLost.contains(FHostOf.value(slot));
}

bool TRemoteSlots::LostConnection(const TToolJob &job) {
    const int failed = job.FailedStep();
    if (failed < 0)
        return false;
    const TToolStep &step = job.Steps.at(failed);
    return step.End == TJobEnd::Exited && step.ExitStatus == SshConnectionLost;
}

void TRemoteSlots::ClearResults(TToolJob *job) {
    for (TToolStep &step : job->Steps) {
        step.End = TJobEnd::NotRun;
        step.ExitStatus = 0;
        step.Done = false;
        step.Failure.clear();
    }
}

QList<TToolJob> TRemoteSlots::TakeBackJobs(TJobSlot *slot, int job) {
    QList<TToolJob> back;
    if (!FHostOf.contains(slot) || job < 0 || job >= slot->Jobs().size())
        return back;
    const TToolJob &ended = slot->Jobs().at(job);
    if (!LostConnection(ended))
        return back;
    const int host = FHostOf.value(slot);
    // Several slots of one host can report the same loss; only the first report marks and logs it.
    if (!FLost.contains(host)) {
        FLost.insert(host);
        Log(QStringLiteral("Remote host %1 lost (connection closed); left out for the rest of the "
                           "run.")
                .arg(FHosts.at(host).Name()));
    }
    const QString key = JobKey(ended);
    // A job that loses its connection a second time is not returned, so it stays failed instead of
    // going round between hosts.
    if (!FRequeued.contains(key)) {
        FRequeued.insert(key);
        // Only the copy is cleared; the job in the slot keeps its failed result.
        TToolJob again = ended;
        ClearResults(&again);
        back << again;
        Log(QStringLiteral("%1 goes back to the queue.").arg(ended.Caption));
    }
    // The reporting slot is in this list too, so its own waiting jobs come back as well. They get
    // no entry in FRequeued, so each can still be returned once after a loss of its own. Jobs
    // running in the host's other slots are not touched here.
    for (TJobSlot *other : std::as_const(FSlots)) {
        if (FHostOf.value(other) != host)
            continue;
        while (other->WaitingJobs() > 0)
            back << other->TakeLastWaitingJob();
    }
    return back;
}

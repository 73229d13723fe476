// The run's remote hosts: checking them before the run, their slots, jobs given back
// when a host is lost, and the export of the run's jobs for GNU parallel.
#include "conversionrun.h"

#include "jobslot.h"
#include "parallelexport.h"
#include "remoteslots.h"
#include "scriptexport.h"

#include "logs/logs.h"

#include <QFileInfo>

bool TConversionRun::IsCheckingHosts() const {
    return FRemote && FRemote->IsChecking();
}

// The pair of slot and job index is looked up first, so an attempt recorded by GiveBackLostJobs
// counts as not failed whatever its job says.
bool TConversionRun::AttemptFailed(const TJobSlot *slot, int job) const {
    // An attempt whose host was lost ran again elsewhere; that run counts.
    return !FGivenBack.contains({slot, job}) && JobFailed(slot->Jobs().at(job));
}

// True means only that a check is under way: the start goes on later, from the checked signal,
// through StartChecked. False means there is no host to wait for and FRemote is null.
bool TConversionRun::CheckRemoteHosts() {
    const QString text = FHost.RemoteHosts();
    if (text.trimmed().isEmpty()) {
        delete FRemote;
        FRemote = nullptr;
        return false;
    }
    QStringList errors;
    const QList<TRemoteHost> hosts = ParseHostList(text, &errors);
    // A line that cannot be parsed is logged and does not stop the hosts that could be read from
    // being used.
    for (const QString &error : errors)
        AddToLog(TLogs::MainLogId, QStringLiteral("Remote hosts list, ") + error);
    if (FRemote)
        FRemote->DetachSlots();
    delete FRemote;
    FRemote = nullptr;
    if (hosts.isEmpty())
        return false;
    FRemote = new TRemoteSlots(hosts, TSshSettings(), this);
    FRemote->SetLog([](const QString &line) { AddToLog(TLogs::MainLogId, line); });
    TRemoteCheckRequest request;
    request.Tools = {FHost.EncoderIsMencoder() ? QStringLiteral("mencoder")
                                               : QStringLiteral("ffmpeg")};
    // Each source folder is listed once: /a/1.avi, /a/2.avi and /b/3.avi give /a and /b.
    QStringList sourceFolders;
    for (int i = 0; i < FHost.ItemCount(); ++i) {
        const QString folder = QFileInfo(FHost.ItemPath(i)).absolutePath();
        if (!sourceFolders.contains(folder))
            sourceFolders << folder;
    }
    request.ReadFolders = sourceFolders;
    request.WriteFolders =
        FHost.UseSourceFolder() ? sourceFolders : QStringList{FHost.OutputFolder()};
    // Cleared before the check begins, so that a stop during an earlier check does not cancel this
    // one.
    FHostCheckCancelled = false;
    connect(FRemote, &TRemoteSlots::checked, this, [this] {
        if (FHostCheckCancelled) {
            FTakingItems = false;
            return;
        }
        // Set before StartChecked, which runs with the hosts' answer already in. When the start is
        // refused the flag is taken back, so the answer does not count for a later start.
        FRemoteChecked = true;
        if (!StartChecked()) {
            FRemoteChecked = false;
            FTakingItems = false;
        }
    });
    FRemote->Check(request);
    return true;
}

// Wrappers are cleared on every slot, not just the run's, so that a slot that was remote before
// runs its commands here again. FGivenBack goes too: its job indexes would otherwise match jobs of
// the new run.
void TConversionRun::AttachRemoteSlots(int first, int count) {
    for (TJobSlot *slot : FEncoders)
        slot->SetCommandWrapper(nullptr);
    FGivenBack.clear();
    if (!FRemote)
        return;
    FRemote->DetachSlots();
    const QList<int> hosts = FRemote->SlotHosts();
    // The shorter of the two lengths decides: with first 2, count 4 and three host entries, slots
    // 2, 3 and 4 are attached.
    for (int k = 0; k < count && k < hosts.size(); ++k)
        FRemote->AttachSlot(FEncoders[first + k], hosts.at(k));
}

void TConversionRun::GiveBackLostJobs(TJobSlot *slot, int job) {
    if (!FRunning || !FRemote || !FRemote->IsRemote(slot))
        return;
    // Copied before TakeBackJobs, so the comparison below does not depend on what the slot's list
    // holds afterwards.
    const TToolJob ended = slot->Jobs().at(job);
    const QList<TToolJob> back = FRemote->TakeBackJobs(slot, job);
    for (const TToolJob &again : back) {
        // Only the job that just ended is recorded as a lost attempt, and only if it came back;
        // AttemptFailed then leaves it out.
        if (again.Item == ended.Item && again.Caption == ended.Caption)
            FGivenBack.insert({slot, job});
        // The slot of the run with the least work waiting that can still take work;
        // this computer's first slot always can.
        TJobSlot *target = FEncoders[0];
        for (int i = 0; i < FSlotsUsed; ++i) {
            TJobSlot *candidate = FEncoders[i];
            if (candidate->WasStopped() || FRemote->IsLeftOut(candidate))
                continue;
            // A running job counts as one more: a slot running one job with two waiting has load
            // 3, an idle empty slot 0. On a tie the slot found first stays. The loads are read
            // anew for each job, so several jobs spread out.
            const auto load = [](const TJobSlot *s) {
                return s->WaitingJobs() + (s->IsRunning() ? 1 : 0);
            };
            if (load(candidate) < load(target))
                target = candidate;
        }
        target->AddJob(again);
        // A slot that had finished its own work is idle and would not pick up the added job by
        // itself here.
        if (!target->IsRunning())
            target->Start();
    }
    if (back.isEmpty())
        return;
    // Moving jobs changes the slots' step counts, so the progress maximum is summed again over all
    // slots; the position stays.
    int total = 0;
    for (const TJobSlot *s : FEncoders)
        total += s->StepCount();
    FConverterTotalCMDCount = total;
    emit progressChanged(FPosition, FConverterTotalCMDCount);
}

void TConversionRun::WriteParallelExport() {
    if (!FRemote || FScriptPath.isEmpty())
        return;
    // Jobs are listed slot by slot: five items over two slots come as 0, 2, 4, 1, 3.
    QList<TToolJob> jobs;
    for (const QList<TToolJob> &assigned : FAssigned)
        jobs += assigned;
    // A script run.sh gives run.jobs, run.transfer.jobs, run.hosts and run.parallel.sh beside it.
    QString base = FScriptPath;
    if (base.endsWith(QLatin1String(".sh")))
        base.chop(3);
    const TSshSettings settings;
    const TParallelExport shared =
        ExportForParallel(jobs, FRemote->GoodHosts(), true, base + QStringLiteral(".jobs"),
                          base + QStringLiteral(".hosts"), settings);
    // Both variants name the same hosts file, which is written once, from the shared one.
    const TParallelExport transfer = ExportForParallel(jobs, FRemote->GoodHosts(), false,
                                                       base + QStringLiteral(".transfer.jobs"),
                                                       base + QStringLiteral(".hosts"), settings);
    QString error;
    // The chain stops at the first file that cannot be written, so the logged error belongs to
    // that file. In the shell script the transfer command is commented out; as written, it runs
    // the shared-folder variant.
    const bool written =
        WriteScriptFile(base + QStringLiteral(".jobs"), shared.JobLines, &error) &&
        WriteScriptFile(base + QStringLiteral(".transfer.jobs"), transfer.JobLines, &error) &&
        WriteScriptFile(base + QStringLiteral(".hosts"), shared.HostLines, &error) &&
        WriteScriptFile(base + QStringLiteral(".parallel.sh"),
                        {QStringLiteral("#!/bin/sh"),
                         QStringLiteral("# The hosts share the folders:"), shared.Command,
                         QStringLiteral("# The hosts share no folder (sources sent, outputs "
                                        "fetched back):"),
                         QStringLiteral("# ") + transfer.Command},
                        &error);
    if (!written)
        AddToLog(TLogs::MainLogId,
                 QStringLiteral("Unable to write the export for GNU parallel: ") + error);
    for (const QString &note : shared.Notes + transfer.Notes)
        AddToLog(TLogs::MainLogId, QStringLiteral("Export for GNU parallel: ") + note);
}

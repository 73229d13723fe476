/*
 * Exports the conversion queue as files for GNU parallel instead of running it.
 * ExportQueueForParallel leads the way: it checks the hosts, has PlanQueueJobs build the jobs,
 * asks for a file name and passes both to WriteQueueExport. That function has the lines made once
 * for shared folders and once for transferred files, then writes two job files, a hosts file and a
 * script. Refusals and left-out items travel as messages and notes in the plan and export
 * structures, and are shown to the user at the end.
 */
#include "queueexport.h"

#include "apprunhost.h"
#include "converter.h"
#include "remotehost.h"
#include "scriptexport.h"

#include "app/outputreservation.h"
#include "app/services.h"
#include "app/userinterface.h"
#include "encode/encodejobs.h"
#include "encode/resolveencoder.h"
#include "encode/settingsvalues.h"
#include "settings/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>

namespace {

const char Caption[] = "Export for GNU parallel";

// Works on a copy of the plan: the jobs are dropped but the notes stay, so the reasons for
// left-out files still reach the caller.
TQueuePlan Refused(TQueuePlan plan, const QString &message, const QString &caption) {
    plan.Jobs.clear();
    plan.Refusal = message;
    plan.RefusalCaption = caption;
    return plan;
}

// A job file is data, not a program: written as it is, without the executable bit.
bool WriteLines(const QString &path, const QStringList &lines, QString *error) {
    // QSaveFile replaces the target only on commit, so a failed write leaves an older file of that
    // name untouched.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
        if (file.commit())
            return true;
    }
    *error = path + QStringLiteral(": ") + file.errorString();
    return false;
}

QString NoHostsMessage() {
    return QStringLiteral("No remote hosts are set, so there is nothing to run the jobs on. "
                          "Enter the hosts in the Settings window (page \"Encoding\", one a "
                          "line: [N/]host or [N/]ssh -p PORT user@host), or start the program "
                          "with --hosts FILE, then export again.");
}

} // namespace

// The rules run in three stages, and each stage starts from the options the previous one returned.
// Reordering them, or passing on the options from before a stage, would lose the changes made so
// far.
TQueuePlan PlanQueueJobs(const TConverter &converter, const TSettings &settings) {
    TQueuePlan plan;
    // The run changes the user's choices by its rules; the plan works on a copy.
    ConversionOptions options = converter.Options();
    CopySettingsValues(settings, options);
    TRuleOutcome rules = ResolveEncoder(options, TRuleStage::BeforeSourceCheck);
    if (rules.Result == TRuleOutcome::Refuse)
        return Refused(plan, rules.Message, rules.Caption);
    options = rules.Options;

    QList<TFileInfoItem> items;
    for (int i = 0; i < converter.MediaList().count(); ++i) {
        const TFileInfoItem &item = converter.MediaList().item(i);
        if (QFileInfo::exists(item.FilePath))
            items.append(item);
        else
            plan.Notes << QStringLiteral("%1 left out: it does not exist.").arg(item.FilePath);
    }
    // Tested after the filter above, so a list whose files have all vanished is refused in the
    // same way as an empty one.
    if (items.isEmpty())
        return Refused(plan,
                       QStringLiteral("The list of files is empty: there is nothing to export."),
                       QStringLiteral("Info"));

    rules = ResolveEncoder(options, TRuleStage::AfterSourceCheck);
    if (rules.Result == TRuleOutcome::Ask) {
        // The run asks whether to do a single pass; the export takes the advice.
        rules = ResolveEncoder(options, TRuleStage::AfterSourceCheck, TAnswer::Yes);
        plan.Notes << QStringLiteral("Two pass VP8 encoding with Mencoder is exported as a "
                                     "single pass.");
    }
    if (rules.Result == TRuleOutcome::Refuse)
        return Refused(plan, rules.Message, rules.Caption);
    options = rules.Options;
    rules = ResolveEncoder(options, TRuleStage::BeforeAssembly);
    if (!rules.Message.isEmpty())
        plan.Notes << rules.Message;
    options = rules.Options;

    // As the run's host freezes them: the same folders, tools and counts, and one
    // reservation, so that the names are those a run started now would choose.
    TOutputReservation reservation;
    TEncodeEnvironment environment;
    environment.AppDataFolder = converter.Folders().AppData;
    environment.TempFolder = converter.Folders().Temp;
    environment.FFmpegPath = converter.Tools().FFmpeg;
    environment.MencoderPath = converter.Tools().Mencoder;
    environment.Mp4BoxPath = converter.Tools().Mp4Box;
    environment.DVDRenamePath = converter.Tools().DVDRename;
    environment.ProcessorCount = QThread::idealThreadCount();
    // Counts the files that were kept, not those listed: with five listed and two missing it is 3,
    // which matches the index i passed along below.
    environment.ItemCount = int(items.size());
    // All items share this one object, so names taken by earlier items are known to later ones. It
    // lives only as long as this call.
    environment.Reservation = &reservation;
    QStringList errors;
    // The loop goes on after an error, so that the refusal can name every file that cannot be
    // converted, not just the first.
    for (int i = 0; i < items.size(); ++i) {
        const TItemEncodeJobs made =
            CreateEncodeJobs(items, i, options, options.Encoder, options.TwoPass, environment);
        if (!made.Error.isEmpty())
            errors << made.Error;
        plan.Jobs += made.Jobs;
    }
    // As the run: an item the chosen options cannot convert refuses the whole list.
    if (!errors.isEmpty())
        return Refused(plan,
                       QStringLiteral("Nothing was exported, because these files cannot be "
                                      "converted with the chosen options:\n") +
                           errors.join(QLatin1Char('\n')),
                       QStringLiteral("Error"));
    return plan;
}

TQueueExport QueueExportFiles(const QString &path) {
    TQueueExport e;
    // A chosen ".jobs" ending is removed first, so that it does not appear twice: "/a/queue.jobs"
    // gives "/a/queue.jobs", "/a/queue.transfer.jobs", "/a/queue.hosts" and
    // "/a/queue.parallel.sh".
    QString base = QFileInfo(path).absoluteFilePath();
    if (base.endsWith(QLatin1String(".jobs")))
        base.chop(5);
    e.JobFile = base + QStringLiteral(".jobs");
    e.TransferJobFile = base + QStringLiteral(".transfer.jobs");
    e.HostsFile = base + QStringLiteral(".hosts");
    e.CommandFile = base + QStringLiteral(".parallel.sh");
    return e;
}

TQueueExport WriteQueueExport(const QList<TToolJob> &jobs, const QString &hostsText,
                              const QString &path) {
    // The file names and the caption are filled in before anything can fail, so every early return
    // gives a result that can be shown. Written stays unset on those returns.
    TQueueExport e = QueueExportFiles(path);
    e.Caption = QString::fromLatin1(Caption);
    QStringList errors;
    const QList<TRemoteHost> hosts = ParseHostList(hostsText, &errors);
    // Unreadable lines stop the export only when no host remains; beside at least one good host
    // they become notes.
    if (hosts.isEmpty()) {
        e.Message = errors.isEmpty() ? NoHostsMessage()
                                     : QStringLiteral("The remote hosts list holds no host that "
                                                      "can be read:\n") +
                                           errors.join(QLatin1Char('\n'));
        return e;
    }
    for (const QString &error : errors)
        e.Notes << QStringLiteral("Remote hosts list, ") + error;
    // A renaming list is written by the run on this computer and read by a helper
    // shipped with the program: neither is on the hosts.
    for (const TToolJob &job : jobs) {
        // Any job with files to write is taken for a renaming job and left out.
        if (job.FilesToWrite.isEmpty())
            e.Jobs << job;
        else
            e.Notes << QStringLiteral("%1 left out: it ends with the renaming helper of this "
                                      "program, which the hosts do not have.")
                           .arg(job.Caption);
    }
    if (e.Jobs.isEmpty()) {
        e.Message = QStringLiteral("There is no job to export.");
        if (!e.Notes.isEmpty())
            e.Message += QLatin1Char('\n') + e.Notes.join(QLatin1Char('\n'));
        return e;
    }
    const TSshSettings settings;
    // Both variants are made from the same jobs but may leave out different ones, so their job
    // files can differ in length. The host lines depend only on hosts and settings, which is why
    // one hosts file serves both.
    e.Shared = ExportForParallel(e.Jobs, hosts, true, e.JobFile, e.HostsFile, settings);
    e.Transfer = ExportForParallel(e.Jobs, hosts, false, e.TransferJobFile, e.HostsFile, settings);
    e.Notes += e.Shared.Notes;
    // The prefix tells a job missing from the transfer file only from one missing from the shared
    // file.
    for (const QString &note : e.Transfer.Notes)
        e.Notes << QStringLiteral("No shared folder: ") + note;
    QString error;
    // Writing stops at the first failure, and error then describes that file; files written before
    // it stay. The script comes last, after the files its commands name. In it the transfer
    // command is commented out, so running the script starts the shared-folder variant only.
    e.Written =
        WriteLines(e.JobFile, e.Shared.JobLines, &error) &&
        WriteLines(e.TransferJobFile, e.Transfer.JobLines, &error) &&
        WriteLines(e.HostsFile, e.Shared.HostLines, &error) &&
        WriteScriptFile(e.CommandFile,
                        {QStringLiteral("#!/bin/sh"),
                         QStringLiteral("# The hosts share the folders:"), e.Shared.Command,
                         QStringLiteral("# The hosts share no folder (sources sent, outputs "
                                        "fetched back):"),
                         QStringLiteral("# ") + e.Transfer.Command},
                        &error);
    if (!e.Written) {
        e.Message = QStringLiteral("Cannot write the export for GNU parallel: ") + error;
        return e;
    }
    // The count is that of the lines written for shared folders, without the jobs left out. The
    // three texts go into one arg call, so that a "%1" inside a path is not taken for a place to
    // fill in.
    e.Message = QStringLiteral("%1 jobs for %2 hosts written to %3.\n\nRun them with:\n%4\n\n"
                               "For hosts that share no folder with this computer, %5 holds "
                               "the command that sends the sources and fetches the outputs.")
                    .arg(e.Shared.JobLines.size())
                    .arg(hosts.size())
                    .arg(e.JobFile, e.Shared.Command, e.CommandFile);
    if (!e.Notes.isEmpty())
        e.Message += QStringLiteral("\n\n") + e.Notes.join(QLatin1Char('\n'));
    return e;
}

// The file name may be chosen after this function has returned. When the user cancels, done is not
// called; in every other case it is called once, after the message was shown.
void ExportQueueForParallel(TConverter &converter, QObject *context,
                            std::function<void(const TQueueExport &)> done) {
    const QString hostsText = converter.RunHost().RemoteHosts();
    // Holds its own copy of done, because the callback of the file dialog below can outlive this
    // call.
    const auto tell = [done](const TQueueExport &e, TMsgKind kind) {
        Services::ui().showMessage(e.Caption, e.Message, kind);
        if (done)
            done(e);
    };
    // Nothing is asked when nothing useful could be written.
    QStringList errors;
    if (ParseHostList(hostsText, &errors).isEmpty()) {
        // Called for its message only: without a host it returns before any file is written, so
        // the empty job list and path do no harm.
        tell(WriteQueueExport({}, hostsText, QString()), TMsgKind::Warning);
        return;
    }
    const TQueuePlan plan = PlanQueueJobs(converter, TSettings::Instance());
    if (!plan.Refusal.isEmpty()) {
        TQueueExport e;
        e.Caption = plan.RefusalCaption;
        e.Message = plan.Refusal;
        e.Notes = plan.Notes;
        // The caption decides the kind of message: the plan's empty-list refusal uses "Info",
        // while its unconvertible files use "Error".
        tell(e, plan.RefusalCaption == QLatin1String("Info") ? TMsgKind::Information
                                                             : TMsgKind::Error);
        return;
    }
    // Makes the folder first, so that the proposed name lies in one that exists when the dialog
    // opens.
    QDir().mkpath(converter.Folders().Script());
    const QString proposed = converter.Folders().Script() + QStringLiteral("queue.jobs");
    // The callback keeps copies of the plan and the hosts text, so the export matches what was
    // checked above even if the list or the settings change while the dialog is open.
    Services::ui().chooseSaveFile(
        context, QString::fromLatin1(Caption), proposed, QStringLiteral("Job files|*.jobs"),
        QStringLiteral("jobs"), [plan, hostsText, tell](const QString &path) {
            if (path.isEmpty())
                return;
            TQueueExport e = WriteQueueExport(plan.Jobs, hostsText, path);
            // Puts the notes about left-out files before those about left-out jobs, in the order
            // in which the steps ran.
            e.Notes = plan.Notes + e.Notes;
            // The message already holds the notes of the export itself, so only those of the plan
            // are added.
            if (e.Written && !plan.Notes.isEmpty())
                e.Message += QStringLiteral("\n") + plan.Notes.join(QLatin1Char('\n'));
            tell(e, e.Written ? TMsgKind::Information : TMsgKind::Error);
        });
}

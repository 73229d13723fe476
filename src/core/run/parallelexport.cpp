/*
 * Turns a list of jobs into the text that GNU parallel needs: host lines, job lines and the
 * command line that joins them. Each job passes through JobCommand, which differs between the two
 * modes only in how it converts paths: mapped to the hosts' folders when these are shared, cut
 * down to bare file names when files are transferred. Jobs that a line cannot carry are skipped
 * with a note. Nothing is written or started here; the two file names are only placed in the
 * command.
 */
#include "parallelexport.h"

#include <QFileInfo>

namespace {

// The job's steps as one remote shell command, each path given by convert.
template <typename TConvert> QString JobCommand(const TToolJob &job, TConvert convert) {
    // Only arguments marked as paths go through convert; the others are passed unchanged. The
    // steps are joined with "&&", so a step that fails keeps the later ones of its job from
    // running.
    QStringList commands;
    for (const TToolStep &step : job.Steps) {
        QStringList args;
        for (int i = 0; i < step.Arguments.Size(); ++i)
            args << (step.Arguments.IsPath(i) ? convert(step.Arguments.At(i))
                                              : step.Arguments.At(i));
        commands << ShellCommand(RemoteToolName(step.Program), args);
    }
    return commands.join(QStringLiteral(" && "));
}

// "/a/b/./name": GNU parallel sends and fetches the part after "/./" relative to the
// remote work folder.
QString WorkRelative(const QString &path) {
    // "/video/in/a.avi" becomes "/video/in/./a.avi" and arrives in the work folder as "a.avi", the
    // same bare name that the job's command uses there.
    const QFileInfo info(path);
    return info.absolutePath() + QStringLiteral("/./") + info.fileName();
}

// In transfer mode a tab separates the columns and a line break ends the job, so neither may occur
// inside a column.
bool FitsColumn(const QString &text) {
    return !text.contains(QLatin1Char('\t')) && !text.contains(QLatin1Char('\n')) &&
           !text.contains(QLatin1Char('\r'));
}

} // namespace

TParallelExport ExportForParallel(const QList<TToolJob> &jobs, const QList<TRemoteHost> &hosts,
                                  bool sharedFolders, const QString &jobFile,
                                  const QString &hostsFile, const TSshSettings &settings) {
    TParallelExport out;
    for (const TRemoteHost &host : hosts)
        out.HostLines << SshLoginLine(host, settings);
    QList<TPathMap> maps;
    if (!hosts.isEmpty()) {
        maps = hosts.first().PathMaps;
        for (const TRemoteHost &host : hosts) {
            // One job file serves all hosts and GNU parallel decides which host takes which line,
            // so a mapped path must be right on every host. One differing host is enough to drop
            // the mappings.
            if (host.PathMaps != maps) {
                maps.clear();
                out.Notes << QStringLiteral("The hosts map their folders differently; the job "
                                            "file uses the local paths.");
                break;
            }
        }
    }
    QStringList command{QStringLiteral("parallel"), QStringLiteral("--sshloginfile"), hostsFile,
                        QStringLiteral("--jobs"), QStringLiteral("100%")};
    if (sharedFolders) {
        for (const TToolJob &job : jobs) {
            const QString line =
                JobCommand(job, [&maps](const QString &path) { return MapRemotePath(maps, path); });
            // Each line is one job: a line break inside would make two.
            if (line.contains(QLatin1Char('\n'))) {
                out.Notes
                    << QStringLiteral("%1 left out: a name holds a line break.").arg(job.Caption);
                continue;
            }
            out.JobLines << line;
        }
    } else {
        for (const TToolJob &job : jobs) {
            const QString source = job.SourceFileName;
            // Only the file checked by the last step is fetched back; files that earlier steps
            // make are not named to GNU parallel.
            const QString output = job.Steps.isEmpty() ? QString() : job.Steps.last().CheckFile;
            if (source.isEmpty() || output.isEmpty()) {
                out.Notes
                    << QStringLiteral("%1 left out: no source or output file.").arg(job.Caption);
                continue;
            }
            // The folders of this computer mean nothing in the remote work folder, so source,
            // output and any other path are reduced to their file names.
            const QString line =
                JobCommand(job, [](const QString &path) { return QFileInfo(path).fileName(); });
            // GNU parallel's --return hands a name that needs quoting to rsync quoted
            // twice; such names are left to a shared folder.
            if (ShellQuoted(QFileInfo(output).fileName()) != QFileInfo(output).fileName() ||
                ShellQuoted(QFileInfo(source).fileName()) != QFileInfo(source).fileName()) {
                out.Notes << QStringLiteral("%1 left out: its file names need quoting, which "
                                            "the transfer cannot carry; use a shared folder.")
                                 .arg(job.Caption);
                continue;
            }
            // The whole command is tested too, since a tab in an argument that is not a path would
            // also split the third column.
            if (!FitsColumn(source) || !FitsColumn(output) || !FitsColumn(line)) {
                out.Notes << QStringLiteral("%1 left out: a name holds a tab or a line break.")
                                 .arg(job.Caption);
                continue;
            }
            // The three columns are what {1}, {2} and {3} in the command below refer to: source to
            // send, output to fetch, command to run.
            out.JobLines << WorkRelative(source) + QLatin1Char('\t') + WorkRelative(output) +
                                QLatin1Char('\t') + line;
        }
        // "...": a work folder of its own on the host, removed with --cleanup.
        command << QStringLiteral("--workdir") << QStringLiteral("...")
                << QStringLiteral("--colsep") << QStringLiteral("\t")
                << QStringLiteral("--transferfile") << QStringLiteral("{1}")
                << QStringLiteral("--return") << QStringLiteral("{2}")
                << QStringLiteral("--cleanup") << QStringLiteral("sh") << QStringLiteral("-c")
                << QStringLiteral("{3}");
    }
    // "::::" makes GNU parallel read its input from the file named next, so it must follow all
    // options and the command template. With shared folders there is no template and each line is
    // itself the command.
    command << QStringLiteral("::::") << jobFile;
    out.Command = ShellCommand(command.first(), command.mid(1));
    return out;
}

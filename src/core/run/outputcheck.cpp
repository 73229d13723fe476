/*
 * Looks at finished output files from three sides: whether another process still writes to them,
 * whether they have any content, and which kinds of streams they hold. CheckOutputFiles asks
 * FilesInUse once for the whole list, then judges each path against that answer and the size on
 * disk. FilesInUse compares the descriptor links under /proc with the canonical paths and lets
 * DescriptorFlags tell writers from readers. MissingStreams stands apart from this and asks the
 * MediaInfo library. Nothing is kept between calls, so an answer holds only for the moment it was
 * taken.
 */
#include "outputcheck.h"

#include "external/mediainfo.h"
#include "logs/logs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <fcntl.h>

namespace {

// The open flags of one descriptor, from /proc/<pid>/fdinfo/<fd>; -1 when unknown.
int DescriptorFlags(const QString &pid, const QString &fd) {
    QFile info(QStringLiteral("/proc/%1/fdinfo/%2").arg(pid, fd));
    if (!info.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = info.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("flags:")) {
            bool ok = false;
            // The kernel prints the flags in octal, hence base 8: "0100001" becomes 32769, whose
            // access mode bits are 1, open for writing only.
            const int flags = line.mid(6).trimmed().toInt(&ok, 8);
            return ok ? flags : -1;
        }
    }
    return -1;
}

} // namespace

QSet<QString> FilesInUse(const QStringList &paths) {
    QSet<QString> targets;
    for (const QString &path : paths) {
        // The links under /proc show resolved paths, so symbolic links in the given path must be
        // resolved before the two can match. A path that does not exist gives an empty string and
        // is left out.
        const QString target = QFileInfo(path).canonicalFilePath();
        if (!target.isEmpty())
            targets.insert(target);
    }
    QSet<QString> inUse;
    if (targets.isEmpty())
        return inUse;
    // One pass over every process's descriptors, whatever the number of files.
    const QString self = QString::number(QCoreApplication::applicationPid());
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &pid : pids) {
        if (pid == self || pid.isEmpty() || !pid.front().isDigit())
            continue;
        const QString fdDir = QStringLiteral("/proc/%1/fd").arg(pid);
        // A process whose descriptor folder cannot be read gives an empty list, so nothing it
        // holds open is counted.
        const QStringList fds =
            QDir(fdDir).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &fd : fds) {
            const QString link = QFile::symLinkTarget(fdDir + QLatin1Char('/') + fd);
            // Comparing the link comes first because it spares reading fdinfo for unrelated
            // descriptors and for files already known to be in use.
            if (!targets.contains(link) || inUse.contains(link))
                continue;
            const int flags = DescriptorFlags(pid, fd);
            // The test for -1 has to come first: all bits of -1 are set, so its masked access mode
            // would differ from O_RDONLY and an unknown descriptor would pass for a writer.
            if (flags >= 0 && (flags & O_ACCMODE) != O_RDONLY)
                inUse.insert(link);
        }
    }
    return inUse;
}

bool IsFileInUse(const QString &path) {
    return !FilesInUse({path}).isEmpty();
}

bool CheckOutputFiles(const QStringList &filesToCheck, QStringList &failed, bool log) {
    bool anyFailed = false;
    const QSet<QString> inUse = FilesInUse(filesToCheck);
    for (const QString &path : filesToCheck) {
        // Every line here is about an expected file that may not have been converted.
        const auto AddToLog = [log, &path](int, const QString &msg) {
            if (log)
                AddFileProblemToLog(TLogs::FileProblem::NotConverted, path, msg);
        };
        const QFileInfo info(path);
        if (!info.exists()) {
            failed.append(path);
            anyFailed = true;
            AddToLog(TLogs::MainLogId,
                     QStringLiteral("Missing output file ") + path + QStringLiteral("."));
            continue;
        }
        // Stays 0 when the file is in use or cannot be opened, so both cases also reach the
        // empty-file branch below and fail with a second log line.
        qint64 size = 0;
        if (inUse.contains(info.canonicalFilePath())) {
            AddToLog(TLogs::MainLogId, QStringLiteral("Unable to check file size for ") +
                                           info.fileName() +
                                           QStringLiteral(" because it is in use."));
        } else {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly)) {
                size = file.size();
            } else {
                AddToLog(TLogs::MainLogId,
                         QStringLiteral("File size check error: ") + file.errorString());
            }
        }
        if (size == 0) {
            failed.append(path);
            anyFailed = true;
            AddToLog(TLogs::MainLogId,
                     QStringLiteral("Output file ") + path + QStringLiteral(" is empty."));
        }
    }
    return anyFailed;
}

QStringList MissingStreams(const QString &path, const TOutputStreams &needs) {
    QStringList missing;
    if (!needs.Video && !needs.Audio && !needs.Frames)
        return missing;
    TMediaInfoLib::load();
    TMediaInfoLib::File file;
    if (!file.valid())
        return missing;
    // Which kinds of streams a file holds shows in its headers and first packets:
    // the library need not read on into the file (every step's output is checked
    // as it ends, so this runs during the run).
    file.option(QStringLiteral("ParseSpeed"), QStringLiteral("0"));
    const bool opened = file.open(path);
    const auto count = [&](TMediaInfoLib::StreamKind kind) {
        // A file that could not be opened counts 0 streams of each kind, so every kind asked for
        // is reported missing.
        return opened ? file.count(kind) : 0;
    };
    if (needs.Video && count(TMediaInfoLib::Video) == 0)
        missing << QStringLiteral("video");
    if (needs.Audio && count(TMediaInfoLib::Audio) == 0)
        missing << QStringLiteral("audio");
    // Either still images or a video stream satisfies the need for frames; the word is added only
    // when both counts are 0.
    if (needs.Frames && count(TMediaInfoLib::Image) == 0 && count(TMediaInfoLib::Video) == 0)
        missing << QStringLiteral("frames");
    return missing;
}

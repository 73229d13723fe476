/*
 * Checks the requested inputs and output, has FFmpeg copy the chosen tracks into a hidden file
 * beside the output, and renames that file into place. While FFmpeg runs, its progress reports are
 * turned into percentage lines on standard output. Two globals, the child's process number and the
 * temporary path, are shared with a signal handler so that an interrupted run can clean up. They
 * must be set while there is something to clean up and reset once there is not. Problems found
 * before FFmpeg starts give exit code 2, later ones give 1.
 */
#include "muxer.h"

#include "streamsniffer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// What a signal handler needs to leave no half-written file and no FFmpeg behind.
volatile sig_atomic_t g_childPid = 0;
// An empty string means there is no file to delete. A fixed array is used because a signal handler
// must not allocate memory or touch Qt objects.
char g_tempPath[4096] = {0};

// Only calls permitted inside a signal handler appear here: kill, unlink and _exit. The child is
// stopped before its file is unlinked. The exit code follows the shell convention, so SIGTERM (15)
// gives 143.
void onTerminate(int sig) {
    if (g_childPid > 0)
        ::kill(g_childPid, SIGKILL);
    if (g_tempPath[0])
        ::unlink(g_tempPath);
    ::_exit(128 + sig);
}

// SIGPIPE is included because progress is written to standard output, whose reader may go away in
// the middle of a run.
void installTerminationHandlers() {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE})
        ::sigaction(sig, &action, nullptr);
}

void printError(const QString &message) {
    std::fprintf(stderr, "Error: %s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
}

// Each of the 20 bar cells stands for 5 percent: 47 gives 9 filled cells and 11 blanks. The
// percentage must lie between 0 and 100, or a fill count would be negative. A carriage return lets
// the next line overwrite this one; only the last line gets a newline.
void printProgress(int percent, bool last) {
    const int filled = percent / 5;
    const QByteArray bar = QByteArray(filled, '=') + QByteArray(20 - filled, ' ');
    std::printf("ISO File Writing: |%s| (%02d/100)%s", bar.constData(), percent,
                last ? "\n" : "\r");
    std::fflush(stdout);
}

// The names compared here must match those returned by RawStreamFormat. An empty format, meaning
// FFmpeg probes the file itself, falls through to "tracks".
QString describe(const QString &format) {
    if (format == QLatin1String("h264"))
        return QStringLiteral("raw H.264 video");
    if (format == QLatin1String("m4v"))
        return QStringLiteral("raw MPEG-4 video");
    if (format == QLatin1String("h263"))
        return QStringLiteral("raw H.263 video");
    if (format == QLatin1String("mpegvideo"))
        return QStringLiteral("raw MPEG video");
    return QStringLiteral("tracks");
}

} // namespace

// Inputs are listed in one pass and mapped in a second, both in the order of m_sources, so the
// index in a -map option is the position of its source.
QStringList TMuxer::ffmpegArguments(const QString &target) const {
    QStringList args{QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"),
                     QStringLiteral("-v"),       QStringLiteral("error"),
                     QStringLiteral("-nostats"), QStringLiteral("-stats_period"),
                     QStringLiteral("0.25"),     QStringLiteral("-progress"),
                     QStringLiteral("pipe:1"),   QStringLiteral("-y")};
    for (const TSource &source : m_sources) {
        const QString raw = RawStreamFormatOfFile(source.path);
        // FFmpeg applies these options to the next -i, so they must come before it. A raw stream
        // carries no container timestamps, so genpts has them generated. Ten significant digits
        // keep a rate such as 23.976 intact.
        if (!raw.isEmpty()) {
            args << QStringLiteral("-fflags") << QStringLiteral("+genpts") << QStringLiteral("-f")
                 << raw;
            if (m_fps > 0)
                args << QStringLiteral("-r") << QString::number(m_fps, 'g', 10);
        }
        // "file:" keeps a name that looks like an option or a protocol a plain file.
        args << QStringLiteral("-i")
             << QStringLiteral("file:") + QFileInfo(source.path).absoluteFilePath();
    }
    for (int i = 0; i < m_sources.size(); ++i) {
        const QString n = QString::number(i);
        // An explicit selection such as "0:v" makes FFmpeg fail when the file has no such track.
        // With All, the trailing "?" makes each kind optional, so a file with only sound still
        // works. Only video and audio are mapped; subtitles and other tracks are left behind.
        switch (m_sources.at(i).tracks) {
        case TTracks::Video:
            args << QStringLiteral("-map") << n + QStringLiteral(":v");
            break;
        case TTracks::Audio:
            args << QStringLiteral("-map") << n + QStringLiteral(":a");
            break;
        case TTracks::All:
            args << QStringLiteral("-map") << n + QStringLiteral(":v?") << QStringLiteral("-map")
                 << n + QStringLiteral(":a?");
            break;
        }
    }
    // The format is named explicitly because the temporary name ends in ".tmp", from which FFmpeg
    // could not infer MP4. The faststart flag moves the index to the front of the finished file.
    args << QStringLiteral("-c") << QStringLiteral("copy") << QStringLiteral("-strict")
         << QStringLiteral("experimental") << QStringLiteral("-movflags")
         << QStringLiteral("+faststart") << QStringLiteral("-f") << QStringLiteral("mp4")
         << QStringLiteral("file:") + QFileInfo(target).absoluteFilePath();
    return args;
}

// Runs before anything is created, so a rejected request leaves the disk unchanged. An output that
// already exists is accepted, unless it is a folder.
bool TMuxer::check(QString *error) const {
    if (m_sources.isEmpty()) {
        *error = QStringLiteral("no track to add (use -add FILE)");
        return false;
    }
    if (m_output.isEmpty()) {
        *error = QStringLiteral("no output file (use -new FILE)");
        return false;
    }
    for (const TSource &source : m_sources) {
        const QFileInfo info(source.path);
        if (!info.exists()) {
            *error = QStringLiteral("cannot open %1: no such file").arg(source.path);
            return false;
        }
        if (!info.isFile() || !info.isReadable()) {
            *error = QStringLiteral("cannot read %1").arg(source.path);
            return false;
        }
        if (info.size() == 0) {
            *error = QStringLiteral("%1 is empty").arg(source.path);
            return false;
        }
    }
    const QFileInfo out(m_output);
    if (out.isDir()) {
        *error = QStringLiteral("%1 is a folder").arg(m_output);
        return false;
    }
    if (!out.absoluteDir().exists()) {
        *error = QStringLiteral("the folder of %1 does not exist").arg(m_output);
        return false;
    }
    return true;
}

// For /video/film.mp4 and process 4321 this gives /video/.film.mp4.mp4box-4321.tmp. Sharing the
// output's folder keeps the final rename within one file system, where it replaces the old file in
// one step.
QString TMuxer::temporaryPath() const {
    const QFileInfo out(m_output);
    return out.absolutePath() + QStringLiteral("/.") + out.fileName() + QStringLiteral(".mp4box-") +
           QString::number(::getpid()) + QStringLiteral(".tmp");
}

int TMuxer::run() {
    QString error;
    if (!check(&error)) {
        printError(error);
        return 2;
    }

    qint64 inputBytes = 0;
    for (const TSource &source : m_sources) {
        const QString raw = RawStreamFormatOfFile(source.path);
        std::printf("Importing %s from %s\n", describe(raw).toLocal8Bit().constData(),
                    source.path.toLocal8Bit().constData());
        inputBytes += QFileInfo(source.path).size();
    }
    std::fflush(stdout);

    const QString temp = temporaryPath();
    QFile::remove(temp);
    const QByteArray tempName = QFile::encodeName(temp);
    // The array must also hold the terminating zero, so 4095 bytes is the longest name that fits.
    if (tempName.size() >= static_cast<int>(sizeof g_tempPath)) {
        printError(QStringLiteral("the output path is too long"));
        return 2;
    }
    // The path is stored before the handlers are installed, and both happen before FFmpeg starts,
    // so a signal finds the name in place whenever the file may exist.
    std::memcpy(g_tempPath, tempName.constData(), tempName.size() + 1);
    installTerminationHandlers();

    QProcess ffmpeg;
    ffmpeg.setProgram(m_ffmpeg);
    ffmpeg.setArguments(ffmpegArguments(temp));
    ffmpeg.setStandardInputFile(QProcess::nullDevice());
    // FFmpeg must not outlive this program, however it ends.
    ffmpeg.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    ffmpeg.start();
    if (!ffmpeg.waitForStarted(10000)) {
        printError(QStringLiteral("cannot run %1: %2").arg(m_ffmpeg, ffmpeg.errorString()));
        g_tempPath[0] = 0;
        return 1;
    }
    g_childPid = static_cast<sig_atomic_t>(ffmpeg.processId());

    // Holds the highest percentage printed so far; lower or equal values are skipped, so the
    // display never runs backwards.
    int shown = -1;
    auto readProgress = [&] {
        while (ffmpeg.canReadLine()) {
            const QByteArray line = ffmpeg.readLine().trimmed();
            if (!line.startsWith("total_size="))
                continue;
            bool ok = false;
            // The prefix "total_size=" is 11 characters long. A value that is not a number, such
            // as "N/A", is ignored.
            const qint64 written = line.mid(11).toLongLong(&ok);
            if (!ok || inputBytes <= 0)
                continue;
            // Progress is estimated from bytes: 3,000,000 written for 4,000,000 of input shows 75.
            // The output can outgrow its inputs, so the value stops at 99; 100 is printed only
            // after the rename.
            const int percent =
                static_cast<int>(std::clamp<qint64>(written * 100 / inputBytes, 0, 99));
            if (percent > shown) {
                shown = percent;
                printProgress(percent, false);
            }
        }
    };
    printProgress(0, false);
    shown = 0;
    // No event loop runs here, so the wait call is what collects FFmpeg's output and updates its
    // state. The timeout of 250 ms matches the reporting period passed to FFmpeg.
    while (ffmpeg.state() != QProcess::NotRunning) {
        ffmpeg.waitForReadyRead(250);
        readProgress();
    }
    ffmpeg.waitForFinished(-1);
    readProgress();
    // Once the child has been reaped the system may give its number to another process, which the
    // handler must not kill.
    g_childPid = 0;

    // The exit code means something only after a normal exit, so that is tested first. An empty or
    // absent result counts as a failure even with exit code 0.
    const bool ok = ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0 &&
                    QFileInfo(temp).size() > 0;
    if (!ok) {
        std::printf("\n");
        std::fflush(stdout);
        const QByteArray details = ffmpeg.readAllStandardError().trimmed();
        if (!details.isEmpty()) {
            std::fprintf(stderr, "%s\n", details.constData());
        }
        printError(QStringLiteral("writing %1 failed (FFmpeg exit code %2)")
                       .arg(m_output)
                       .arg(ffmpeg.exitCode()));
        QFile::remove(temp);
        g_tempPath[0] = 0;
        return 1;
    }

    // Keep the permissions of a file that is rewritten in place.
    const QFileInfo previous(m_output);
    if (previous.exists())
        QFile::setPermissions(temp, QFile::permissions(m_output));
    if (::rename(tempName.constData(), QFile::encodeName(m_output).constData()) != 0) {
        const int err = errno;
        printError(QStringLiteral("cannot rename %1 to %2: %3")
                       .arg(temp, m_output, QString::fromLocal8Bit(std::strerror(err))));
        QFile::remove(temp);
        g_tempPath[0] = 0;
        return 1;
    }
    g_tempPath[0] = 0;
    printProgress(100, true);
    return 0;
}

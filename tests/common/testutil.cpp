/*
 * Helpers shared by the tests: running tools with a time limit, making and probing sample media,
 * waiting on conditions while events are processed, and reading process states from /proc. Sample
 * clips are made on first use and kept in a fixed folder, so later calls and other test programs
 * reuse them. The user interface and desktop classes stand in for the real ones: they record
 * messages and requests, and reply from queues or flags the test sets. ScopedServices registers
 * both with Services for its lifetime.
 */
#include "testutil.h"

#include <QPointer>

#include "media/mediaadder.h"

#include <QSignalSpy>

#include "app/services.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

namespace testutil {

// Returns the first argument of the first finished signal, or -1 if start() declines or the time
// runs out. The spy exists before start() runs so that a signal sent during it is counted.
int addAndWait(TMediaAdder &adder, const std::function<bool()> &start, int timeoutMs) {
    QSignalSpy ended(&adder, &TMediaAdder::finished);
    if (!start())
        return -1;
    // wait() returns true only for a new signal, so one that already came has to be looked for
    // first.
    if (ended.isEmpty() && !ended.wait(timeoutMs))
        return -1;
    return ended.first().first().toInt();
}

QString installDir() {
    return QStringLiteral(VANTRI_INSTALL_DIR);
}

QString sourceDir() {
    return QStringLiteral(VANTRI_SOURCE_DIR);
}

// Returns standard output and error together. A time-out, a program that cannot start and a crash
// all give exit code -1.
QString runTool(const QString &program, const QStringList &args, int *exitCode, int timeoutMs) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    bool ok = p.waitForFinished(timeoutMs);
    if (!ok) {
        p.kill();
        p.waitForFinished(2000);
    }
    if (exitCode)
        *exitCode = ok && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll());
}

// Returns the path even when ffmpeg failed, after recording a test failure. An existing file is
// reused by name alone: after a change to the arguments, the old file stays in use until it is
// deleted or the name changes.
QString makeMedia(const QString &fileName, const QStringList &ffmpegArgs) {
    const QString dir = QStringLiteral(VANTRI_TEST_MEDIA_DIR);
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + fileName;
    // The lock covers both the check and the making, so of several test programs wanting the same
    // clip one makes it and the others find it. A lock counts as stale after 120 s.
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.setStaleLockTime(120000);
    lock.lock();
    if (!QFileInfo::exists(path)) {
        // The prefix keeps the extension, from which ffmpeg picks the container: tmp-clip_a.mp3 is
        // still MP3. Renaming at the end makes the final name appear once the file is complete.
        const QString tmp = dir + QStringLiteral("/tmp-") + fileName;
        QStringList args{QStringLiteral("-y"), QStringLiteral("-v"), QStringLiteral("error")};
        args << ffmpegArgs << tmp;
        int code = 0;
        const QString out = runTool(QStringLiteral("/usr/bin/ffmpeg"), args, &code, 120000);
        if (code != 0) {
            QFile::remove(tmp);
            ADD_FAILURE() << "ffmpeg failed making " << fileName.toStdString() << ": "
                          << out.toStdString();
            return path;
        }
        QFile::rename(tmp, path);
    }
    return path;
}

QString clipSmall() {
    return makeMedia(QStringLiteral("clip_small.mp4"),
                     {"-f", "lavfi", "-i", "testsrc=size=96x64:rate=10:duration=1.5", "-f", "lavfi",
                      "-i", "sine=frequency=500:duration=1.5", "-c:v", "mpeg4", "-c:a", "aac",
                      "-shortest"});
}

// A missing file and an empty one both give an empty array, so callers reading /proc need no
// special case for a process that has just ended.
QByteArray readFile(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString clipVideoAudio() {
    return makeMedia(QStringLiteral("clip_va.mp4"),
                     {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("testsrc=size=320x240:rate=25:duration=3"),
                      QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("sine=frequency=440:duration=3"), QStringLiteral("-c:v"),
                      QStringLiteral("libx264"), QStringLiteral("-preset"),
                      QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"),
                      QStringLiteral("yuv420p"), QStringLiteral("-c:a"), QStringLiteral("aac"),
                      QStringLiteral("-shortest")});
}

QString clipAudioOnly() {
    return makeMedia(QStringLiteral("clip_a.mp3"),
                     {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                      QStringLiteral("sine=frequency=440:duration=3"), QStringLiteral("-c:a"),
                      QStringLiteral("libmp3lame")});
}

QString installedFFmpeg() {
    return installDir() + QStringLiteral("/FFmpeg/ffmpeg");
}

QString installedMPlayer() {
    return installDir() + QStringLiteral("/MEncoder/mplayer");
}

QString clipMp3WithCover() {
    return makeMedia("cover.mp3", {"-f",
                                   "lavfi",
                                   "-i",
                                   "sine=frequency=440:duration=3",
                                   "-f",
                                   "lavfi",
                                   "-i",
                                   "color=c=red:size=64x64:duration=1",
                                   "-map",
                                   "0:a",
                                   "-map",
                                   "1:v",
                                   "-frames:v",
                                   "1",
                                   "-c:a",
                                   "libmp3lame",
                                   "-c:v",
                                   "mjpeg",
                                   "-disposition:v",
                                   "attached_pic",
                                   "-id3v2_version",
                                   "3"});
}

QString clipVobLike() {
    return makeMedia("program.vob", {"-f", "lavfi", "-i", "testsrc=size=352x288:rate=25:duration=3",
                                     "-f", "lavfi", "-i", "sine=frequency=440:duration=3", "-c:v",
                                     "mpeg2video", "-c:a", "ac3", "-b:a", "128k", "-f", "vob"});
}

QString clipTwoTracksMkv() {
    const QString srt = QStringLiteral(VANTRI_TEST_MEDIA_DIR) + QStringLiteral("/sub_en.srt");
    // makeMedia() makes the folder too, but the subtitle file has to be there before it runs, as
    // ffmpeg's fourth input.
    QDir().mkpath(QStringLiteral(VANTRI_TEST_MEDIA_DIR));
    if (!QFileInfo::exists(srt)) {
        QFile f(srt + QStringLiteral(".tmp"));
        if (f.open(QIODevice::WriteOnly)) {
            f.write("1\n00:00:00,500 --> 00:00:02,000\nHello\n\n2\n00:00:02,000 --> "
                    "00:00:02,900\nWorld\n\n");
            f.close();
            QFile::rename(f.fileName(), srt);
        }
    }
    // Inputs 0 to 3 are picture, 440 Hz tone, 660 Hz tone and subtitles. The maps take them in
    // that order, so the first audio track is tagged eng and the second fre.
    return makeMedia(QStringLiteral("clip_2a_sub.mkv"),
                     {QStringLiteral("-f"),
                      QStringLiteral("lavfi"),
                      QStringLiteral("-i"),
                      QStringLiteral("testsrc=size=320x240:rate=25:duration=3"),
                      QStringLiteral("-f"),
                      QStringLiteral("lavfi"),
                      QStringLiteral("-i"),
                      QStringLiteral("sine=frequency=440:duration=3"),
                      QStringLiteral("-f"),
                      QStringLiteral("lavfi"),
                      QStringLiteral("-i"),
                      QStringLiteral("sine=frequency=660:duration=3"),
                      QStringLiteral("-i"),
                      srt,
                      QStringLiteral("-map"),
                      QStringLiteral("0:v"),
                      QStringLiteral("-map"),
                      QStringLiteral("1:a"),
                      QStringLiteral("-map"),
                      QStringLiteral("2:a"),
                      QStringLiteral("-map"),
                      QStringLiteral("3:s"),
                      QStringLiteral("-c:v"),
                      QStringLiteral("libx264"),
                      QStringLiteral("-preset"),
                      QStringLiteral("ultrafast"),
                      QStringLiteral("-pix_fmt"),
                      QStringLiteral("yuv420p"),
                      QStringLiteral("-c:a"),
                      QStringLiteral("aac"),
                      QStringLiteral("-c:s"),
                      QStringLiteral("srt"),
                      QStringLiteral("-metadata:s:a:0"),
                      QStringLiteral("language=eng"),
                      QStringLiteral("-metadata:s:a:1"),
                      QStringLiteral("language=fre"),
                      QStringLiteral("-metadata:s:s:0"),
                      QStringLiteral("language=eng")});
}

// nw=1 drops the section headers, leaving lines such as codec_type=video, codec_type=audio and
// duration=3.000000, which count as one video stream, one audio stream and 3 s. Other lines, among
// them error text, are passed over, so a failed ffprobe leaves the default values.
Probe probe(const QString &path) {
    Probe p;
    const QString out =
        runTool(QStringLiteral("/usr/bin/ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                 QStringLiteral("stream=codec_type:format=duration"), QStringLiteral("-of"),
                 QStringLiteral("default=nw=1"), path});
    for (const QString &line : out.split(QLatin1Char('\n'))) {
        if (line == QLatin1String("codec_type=video"))
            ++p.videoStreams;
        else if (line == QLatin1String("codec_type=audio"))
            ++p.audioStreams;
        else if (line == QLatin1String("codec_type=subtitle"))
            ++p.subtitleStreams;
        else if (line.startsWith(QLatin1String("duration=")))
            p.durationSeconds = line.mid(9).toDouble();
    }
    return p;
}

// Points the home, XDG and temporary folders of this process, and of children started later, into
// m_dir. Each old value is saved before it is replaced, for the destructor to put back.
ScopedUserFolders::ScopedUserFolders() {
    const QString root = m_dir.path();
    const QList<QPair<const char *, QString>> vars = {
        {"HOME", root + QStringLiteral("/home")},
        {"XDG_DATA_HOME", root + QStringLiteral("/home/.local/share")},
        {"XDG_CONFIG_HOME", root + QStringLiteral("/home/.config")},
        {"XDG_DOCUMENTS_DIR", root + QStringLiteral("/home/Documents")},
        {"XDG_DESKTOP_DIR", root + QStringLiteral("/home/Desktop")},
        {"TMPDIR", root + QStringLiteral("/tmp")},
    };
    for (const auto &v : vars) {
        m_saved.append({QByteArray(v.first), qgetenv(v.first)});
        QDir().mkpath(v.second);
        qputenv(v.first, v.second.toUtf8());
    }
}

ScopedUserFolders::~ScopedUserFolders() {
    for (const auto &s : m_saved) {
        // qgetenv() gives a null array for a variable that was not set, unlike one set to an empty
        // value, so the two are restored differently.
        if (s.second.isNull())
            qunsetenv(s.first.constData());
        else
            qputenv(s.first.constData(), s.second);
    }
}

void ScriptedUi::showMessage(const QString &caption, const QString &text, TMsgKind kind) {
    messages.append({caption, text, kind});
}

void ScriptedUi::deliver(QObject *context, std::function<void()> answer) {
    if (!holdAnswers) {
        answer();
        return;
    }
    // A QPointer turns null when its object is destroyed, and the answer is then dropped. guarded
    // remembers whether there was a context at all, since a null guard alone would also look like
    // a destroyed one.
    const bool guarded = context != nullptr;
    QPointer<QObject> guard(context);
    held.append([guarded, guard, answer] {
        if (!guarded || guard)
            answer();
    });
}

void ScriptedUi::answerHeld() {
    // Taken out before running, so an answer that leads to another question can add to held
    // without disturbing this loop; the new one waits for the next call.
    const QList<std::function<void()>> now = held;
    held.clear();
    for (const auto &answer : now)
        answer();
}

void ScriptedUi::ask(QObject *context, const QString &caption, const QString &text,
                     TButtons buttons, TMsgKind kind, TAnswerHandler done) {
    questions.append({caption, text, kind});
    // The default when nothing is queued. With one queued answer and two questions, the first
    // question takes it and the second gets Ok or Yes by its buttons. The choice is made now, even
    // if delivery is held.
    TAnswer answer =
        buttons == TButtons::Ok || buttons == TButtons::OkCancel ? TAnswer::Ok : TAnswer::Yes;
    if (!answers.isEmpty())
        answer = answers.takeFirst();
    deliver(context, [done, answer] {
        if (done)
            done(answer);
    });
}

void ScriptedUi::trayNotice(const QString &title, const QString &text, TMsgKind kind) {
    notices.append({title, text, kind});
}

void ScriptedUi::chooseOpenFiles(QObject *context, const QString &, const QString &,
                                 const QString &, TFilesHandler done) {
    const QStringList files =
        openFilesAnswers.isEmpty() ? QStringList() : openFilesAnswers.takeFirst();
    deliver(context, [done, files] {
        if (done)
            done(files);
    });
}

void ScriptedUi::chooseSaveFile(QObject *context, const QString &, const QString &, const QString &,
                                const QString &, TPathHandler done) {
    const QString path = saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
    deliver(context, [done, path] {
        if (done)
            done(path);
    });
}

void ScriptedUi::chooseFolder(QObject *context, const QString &, const QString &,
                              TPathHandler done) {
    const QString path = folderAnswers.isEmpty() ? QString() : folderAnswers.takeFirst();
    deliver(context, [done, path] {
        if (done)
            done(path);
    });
}

void ScriptedUi::askText(QObject *context, const QString &, const QString &, const QString &,
                         TTextHandler done) {
    // Read before the queue changes: ok tells a queued empty text from no queued text at all.
    const bool ok = !textAnswers.isEmpty();
    const QString text = ok ? textAnswers.takeFirst() : QString();
    deliver(context, [done, text, ok] {
        if (done)
            done(text, ok);
    });
}

bool RecordingDesktop::openUrl(const QString &target) {
    opened.append(target);
    return openUrlResult;
}

bool RecordingDesktop::showInFileManager(const QString &path) {
    opened.append(path);
    return true;
}

bool RecordingDesktop::startDetached(const QString &program, const QStringList &args) {
    // Joined by spaces, so one argument "a b" looks the same as two arguments a and b.
    started.append(program + QLatin1Char(' ') + args.join(QLatin1Char(' ')));
    return true;
}

void RecordingDesktop::playSound(const QString &wavPath) {
    sounds.append(wavPath);
}

bool RecordingDesktop::requestSystemExit(TSystemExit action) {
    exits.append(action);
    return true;
}

bool RecordingDesktop::notify(const QString &title, const QString &text, bool) {
    notifications.append(title + QLatin1Char('|') + text);
    return notifyResult;
}

ScopedServices::ScopedServices() {
    Services::setUi(&ui);
    Services::setDesktop(&desktop);
}

// Unregisters by setting null rather than the earlier values, so the lifetimes of two such objects
// must not overlap.
ScopedServices::~ScopedServices() {
    Services::setUi(nullptr);
    Services::setDesktop(nullptr);
}

// Tests pred before the clock, so a condition already met succeeds even with a limit of 0. pred
// may run many times and should have no side effects.
bool waitFor(const std::function<bool()> &pred, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > timeoutMs)
            return false;
        // Queued signals, timers and QProcess notices of this thread arrive through the event
        // loop; without this call a condition depending on them would not come true.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// True if at least one process of the group is in state T and the others are in T or D
// (uninterruptible sleep). A group with no processes gives false.
bool processGroupStopped(qint64 pgid) {
    bool stopped = false;
    for (const QString &pid : QDir("/proc").entryList(QDir::Dirs)) {
        if (pid.isEmpty() || !pid.front().isDigit())
            continue;
        QFile stat("/proc/" + pid + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const int close = text.lastIndexOf(')');
        // With 12 (sh) T 7 40 the fields after the name are T, 7 and 40: state, parent and group.
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (close < 0 || fields.size() < 3 || fields.at(2).toLongLong() != pgid)
            continue;
        const char state = fields.at(0).isEmpty() ? 0 : fields.at(0).at(0);
        if (state == 'T')
            stopped = true;
        else if (state != 'D')
            return false;
    }
    return stopped;
}

// Reads from the start on each call, so the text includes what earlier calls returned; the stream
// must be open for reading too.
QString printed(std::FILE *terminal) {
    std::fflush(terminal);
    std::rewind(terminal);
    QByteArray text;
    char buffer[4096];
    while (const size_t n = std::fread(buffer, 1, sizeof buffer, terminal))
        text.append(buffer, static_cast<qsizetype>(n));
    return QString::fromLocal8Bit(text);
}

bool writeExecutable(const QString &path, const QByteArray &text) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(text);
    // Closed before returning, since Linux refuses to run a program that is still open for
    // writing.
    f.close();
    return f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
}

} // namespace testutil

bool testutil::processAlive(qint64 pid) {
    if (pid <= 0)
        return false;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    // A zombie keeps its /proc entry until its parent collects it, so the state decides: Z
    // (zombie) and X (dead) count as not alive.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("State:"))
            return !line.contains("Z") && !line.contains("X");
    return false;
}

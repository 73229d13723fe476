#pragma once

#include "app/desktop.h"
#include "app/userinterface.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <ostream>

// Readable QString values in test failure messages.
inline void PrintTo(const QString &s, std::ostream *os) {
    *os << '"' << s.toStdString() << '"';
}

class TMediaAdder;

namespace testutil {

// Starts one adding (start() returns what the adding call returned) and waits for
// its end. Returns the number of items added, or -1 when the adding did not start
// or did not end within timeoutMs.
int addAndWait(TMediaAdder &adder, const std::function<bool()> &start, int timeoutMs = 180000);

// The built installation folder and the source tree.
QString installDir();
QString sourceDir();

// The probe tools as the installation folder lays them out.
QString installedFFmpeg();
QString installedMPlayer();

// Creates (once per build, shared by all test programs) a media file in the test
// media folder by running FFmpeg with the given arguments before the output path.
// Returns the file's path; fails the test when FFmpeg fails.
QString makeMedia(const QString &fileName, const QStringList &ffmpegArgs);

// Common clips: 3 s 320x240 H.264 + AAC MP4; 3 s MP3; two audio tracks + subtitle MKV.
QString clipVideoAudio();
QString clipAudioOnly();
QString clipTwoTracksMkv();
// An MP3 with a cover picture, and an MPEG-2/AC3 program stream.
QString clipMp3WithCover();
QString clipVobLike();
// 1.5 s of 96x64 MPEG-4 video with AAC sound: long enough to be added, quick to convert.
QString clipSmall();

// A file's whole content; empty when it cannot be read.
QByteArray readFile(const QString &path);

// Runs a program to its end and returns its merged output; exitCode receives the
// status (-1 when it did not end within timeoutMs).
QString runTool(const QString &program, const QStringList &args, int *exitCode = nullptr,
                int timeoutMs = 60000);

// Stream and duration facts FFmpeg reads back from a file.
struct Probe {
    int videoStreams = 0;
    int audioStreams = 0;
    int subtitleStreams = 0;
    double durationSeconds = 0;
};
Probe probe(const QString &path);

// Points the per-user folders (data, documents, temporary, home) at a fresh
// temporary folder for the life of the object, and restores them afterwards.
class ScopedUserFolders {
public:
    ScopedUserFolders();
    ~ScopedUserFolders();
    QString root() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QList<QPair<QByteArray, QByteArray>> m_saved;
};

// A user that answers from a script and remembers what it was told.
class ScriptedUi : public TUserInterface {
public:
    struct Message {
        QString caption;
        QString text;
        TMsgKind kind;
    };
    QList<Message> messages;
    QList<Message> questions;
    QList<Message> notices;
    QList<TAnswer> answers; // consumed in order; Yes/Ok when empty
    QList<QStringList> openFilesAnswers;
    QStringList folderAnswers;
    QStringList saveAnswers;
    QStringList textAnswers;

    // Answers are given at once, before the asking call returns, unless holdAnswers
    // is set: then they wait in `held` until answerHeld() gives them.
    bool holdAnswers = false;
    QList<std::function<void()>> held;
    void answerHeld();

    void showMessage(const QString &caption, const QString &text, TMsgKind kind) override;
    void ask(QObject *context, const QString &caption, const QString &text, TButtons buttons,
             TMsgKind kind, TAnswerHandler done) override;
    void trayNotice(const QString &title, const QString &text, TMsgKind kind) override;
    void chooseOpenFiles(QObject *context, const QString &, const QString &, const QString &,
                         TFilesHandler done) override;
    void chooseSaveFile(QObject *context, const QString &, const QString &, const QString &,
                        const QString &, TPathHandler done) override;
    void chooseFolder(QObject *context, const QString &, const QString &,
                      TPathHandler done) override;
    void askText(QObject *context, const QString &, const QString &, const QString &,
                 TTextHandler done) override;

private:
    void deliver(QObject *context, std::function<void()> answer);
};

// A desktop that records requests instead of acting on them.
class RecordingDesktop : public TDesktop {
public:
    QStringList opened;
    QStringList started;
    QStringList sounds;
    QList<TSystemExit> exits;
    // What openUrl answers: false acts as a desktop without an opener.
    bool openUrlResult = true;
    bool openUrl(const QString &target) override;
    bool showInFileManager(const QString &path) override;
    bool startDetached(const QString &program, const QStringList &args) override;
    void playSound(const QString &wavPath) override;
    bool requestSystemExit(TSystemExit action) override;
    // Desktop notifications as "title|text"; notifyResult false acts as a desktop
    // without a notification service.
    QStringList notifications;
    bool notifyResult = false;
    bool notify(const QString &title, const QString &text, bool urgent) override;
};

// Installs a ScriptedUi and RecordingDesktop for the life of the object.
class ScopedServices {
public:
    ScopedServices();
    ~ScopedServices();
    ScriptedUi ui;
    RecordingDesktop desktop;
};

// Waits, running the event loop, until pred() is true or timeoutMs passes.
bool waitFor(const std::function<bool()> &pred, int timeoutMs = 30000);

// Whether the process runs: an ended process that nobody has reaped yet (a zombie,
// as orphans are where the first process does not reap) counts as gone.
bool processAlive(qint64 pid);

// Whether a tool's whole process group is held: every process of the group stopped
// (state T), or waiting in vfork for a child that is (state D). False when none is left.
bool processGroupStopped(qint64 pgid);

// What a headless run printed on its terminal (a temporary file).
QString printed(std::FILE *terminal);

// Writes an executable script (a stand-in tool).
bool writeExecutable(const QString &path, const QByteArray &text);

} // namespace testutil

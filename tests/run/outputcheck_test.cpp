/*
 * Checks how output files are judged after a tool run and how tool steps become a shell script.
 * The first tests give real files to CheckOutputFiles, FilesInUse and MissingStreams: absent,
 * empty, held open by another process, cut short, or written by ffmpeg in many containers. The
 * script tests build steps and jobs with StepOf and JobOf and compare the text that comes out;
 * some also write it with WriteScriptFile and run it, so that the shell itself shows which
 * arguments reach the program. Log lines are compared from a remembered position on and without
 * their time stamps.
 */
#include "app/services.h"
#include "encode/processtype.h"
#include "external/processrunner.h"
#include "logs/logs.h"
#include "run/outputcheck.h"
#include "run/scriptexport.h"
#include "testutil.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace testutil;

namespace {

QStringList Unstamped(const QStringList &lines) {
    QStringList out;
    // Keeps what follows the first "] ", so a later bracket in a file name does no harm. Each line
    // is expected to carry a stamp.
    for (const QString &l : lines)
        out << l.mid(l.indexOf(QStringLiteral("] ")) + 2);
    return out;
}

TEST(OutputCheck, MissingEmptyPresentAndInUseFiles) {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.mkv"));
    const QString empty = dir.filePath(QStringLiteral("empty.mkv"));
    const QString present = dir.filePath(QStringLiteral("present.mkv"));
    const QString busy = dir.filePath(QStringLiteral("busy file.mkv"));
    // Opening for writing and closing at once leaves a file of zero bytes.
    QFile(empty).open(QIODevice::WriteOnly);
    {
        // The inner block closes the file, so its data is on disk and this process no longer holds
        // it when the check runs.
        QFile f(present);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("data");
    }
    {
        QFile f(busy);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("still being written");
    }
    // Another program keeps busy open for writing while the check runs.
    QProcess holder;
    // Append mode keeps the text already in the file, so busy holds data and is set apart only by
    // being open. sleep writes nothing to it.
    holder.setStandardOutputFile(busy, QIODevice::Append);
    holder.start(QStringLiteral("/usr/bin/sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(holder.waitForStarted());
    EXPECT_TRUE(IsFileInUse(busy));
    EXPECT_FALSE(IsFileInUse(present));
    // The result holds canonical paths, with links resolved, so the expected path is resolved too;
    // a temporary directory may be reached through a link. Missing and closed files do not appear.
    EXPECT_EQ(FilesInUse({missing, empty, present, busy}),
              QSet<QString>{QFileInfo(busy).canonicalFilePath()});

    const int from = Services::logs().MainLog.size();
    QStringList failed;
    // true means that at least one file has a problem, and failed then names those files in the
    // order given.
    EXPECT_TRUE(CheckOutputFiles({missing, empty, present, busy}, failed));
    EXPECT_EQ(failed, (QStringList{missing, empty, busy}));
    // The busy file gives two lines: first that its size can't be checked, then that it is empty,
    // although it holds data. The in-use line has the bare file name, the others the full path.
    EXPECT_EQ(
        Unstamped(Services::logs().MainLog.mid(from)),
        (QStringList{"Missing output file " + missing + ".", "Output file " + empty + " is empty.",
                     "Unable to check file size for busy file.mkv because it is in use.",
                     "Output file " + busy + " is empty."}));
    // Waiting for the end matters: the file counts as in use until the killed process has really
    // closed it.
    holder.kill();
    holder.waitForFinished();

    failed.clear();
    EXPECT_FALSE(CheckOutputFiles({present, busy}, failed)) << "the holder has gone";
    EXPECT_TRUE(failed.isEmpty());
    // With no files to check there is nothing wrong, so the answer is false.
    EXPECT_FALSE(CheckOutputFiles({}, failed));

    const int quietFrom = Services::logs().MainLog.size();
    // With false as the last argument the result is the same but nothing goes to the log.
    EXPECT_TRUE(CheckOutputFiles({missing}, failed, false));
    EXPECT_EQ(Services::logs().MainLog.size(), quietFrom);
}

// The streams check reads no further into a file than its headers and first packets:
// every kind of file the tools write still shows each stream it holds, also an audio
// stream that begins seconds after the video, and a cut-off file shows none.
TEST(OutputCheck, StreamsOfTheFilesTheToolsWrite) {
    QTemporaryDir dir;
    const QStringList video = {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=2"};
    const QStringList audio = {"-f", "lavfi", "-i", "sine=frequency=500:duration=2"};
    const QStringList both = video + audio;
    // Frames stays false here, as it does for every field a designated initializer leaves out.
    const TOutputStreams av{.Video = true, .Audio = true};
    struct Case {
        const char *file;
        QStringList input;
        QStringList codecs;
        TOutputStreams needs;
        QStringList missing;
    };
    // The missing column lists what MissingStreams should return, empty when all needs are met. In
    // the late audio case, -itsoffset moves the sound by 6 seconds; at 4 Mbit/s that is about 24
    // Mbit, or three megabytes, of video ahead of it.
    const Case cases[] = {
        {"both.avi", both, {"-c:v", "mpeg4", "-c:a", "libmp3lame"}, av, {}},
        {"both.mkv", both, {"-c:v", "mpeg4", "-c:a", "libvorbis"}, av, {}},
        {"both.mp4", both, {"-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac"}, av, {}},
        {"both.mpg", both, {"-c:v", "mpeg2video", "-c:a", "mp2"}, av, {}},
        {"both.ts", both, {"-c:v", "mpeg2video", "-c:a", "mp2"}, av, {}},
        {"both.ogg", both, {"-c:v", "libtheora", "-c:a", "libvorbis"}, av, {}},
        {"both.flv", both, {"-c:v", "flv", "-c:a", "libmp3lame", "-ar", "44100"}, av, {}},
        {"both.wmv", both, {"-c:v", "wmv2", "-c:a", "wmav2"}, av, {}},
        {"picture only.mkv", video, {"-c:v", "mpeg4"}, av, {"audio"}},
        {"sound only.mp3", audio, {"-c:a", "libmp3lame"}, av, {"video"}},
        {"frames.gif", video, {}, {.Frames = true}, {}},
        {"frames only.gif", video, {}, {.Audio = true, .Frames = true}, {"audio"}},
        // Three megabytes of video before the first audio packet.
        {"late audio.mpg",
         {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=12", "-itsoffset", "6", "-f",
          "lavfi", "-i", "sine=frequency=500:duration=6"},
         {"-c:v", "mpeg2video", "-b:v", "4M", "-c:a", "mp2"},
         av,
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = dir.filePath(QString::fromUtf8(c.file));
        QProcess tool;
        tool.setProcessChannelMode(QProcess::MergedChannels);
        // ffmpeg applies options to the file that follows them, so the input comes first, then the
        // codecs, then the output path. -nostdin keeps it from waiting for keys.
        tool.start(installedFFmpeg(), QStringList{"-v", "error", "-nostdin", "-y"} + c.input +
                                          c.codecs + QStringList{path});
        ASSERT_TRUE(tool.waitForFinished(120000));
        // Stops here if the encoding itself failed, as a file that was never written would
        // otherwise look like one with missing streams.
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAll().toStdString();
        EXPECT_EQ(MissingStreams(path, c.needs), c.missing);
    }
    // A file cut off before its index (MP4 keeps it at the end) holds nothing readable.
    QFile whole(dir.filePath(QStringLiteral("both.mp4")));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    QFile cut(dir.filePath(QStringLiteral("cut.mp4")));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(whole.read(whole.size() / 2));
    // Closing flushes the first half to disk before MissingStreams opens the file by name.
    cut.close();
    // A file that can't be read, or does not exist, is reported as lacking each stream asked for,
    // video before audio.
    EXPECT_EQ(MissingStreams(cut.fileName(), av), (QStringList{"video", "audio"}));
    EXPECT_EQ(MissingStreams(dir.filePath(QStringLiteral("absent.mkv")), av),
              (QStringList{"video", "audio"}));
}

TToolStep StepOf(const QString &program, const TCommandArgs &args,
                 TProcessType kind = TProcessType::ffmpeg) {
    TToolStep step;
    step.Program = program;
    step.Arguments = args;
    // The step stores its kind as a plain int, hence the cast. The kind later decides how the
    // script line is spaced.
    step.Kind = int(kind);
    return step;
}

TToolJob JobOf(const QList<TToolStep> &steps) {
    TToolJob job;
    job.Steps = steps;
    return job;
}

TEST(ScriptExport, LinesAreTheQuotedToolAndItsArguments) {
    const QString ffmpeg = QStringLiteral("/opt/vantri/FFmpeg/ffmpeg");
    TCommandArgs a{QStringLiteral("-y"), QStringLiteral("-i")};
    // AddPath marks an argument as a path, which the script puts in quotes even without blanks, as
    // with /in/c.mp4 below. Plain arguments such as -c:v stay bare.
    a.AddPath(QStringLiteral("/in/a b.mp4"));
    a.Add({QStringLiteral("-c:v"), QStringLiteral("libx264")});
    a.AddPath(QStringLiteral("/out/a b.mp4"));
    TCommandArgs b{QStringLiteral("-y"), QStringLiteral("-i")};
    b.AddPath(QStringLiteral("/in/c.mp4"));
    b.Add({QStringLiteral("-vf"), QStringLiteral("scale=320:-1")});
    b.AddPath(QStringLiteral("/out/c.mp4"));
    TCommandArgs list;
    list.AddPath(QStringLiteral("/tmp/Vantri/0.txt"));
    TCommandArgs menc;
    menc.AddPath(QStringLiteral("/in/x.avi"));
    menc.Add(QStringLiteral("-o"));
    menc.AddPath(QStringLiteral("/out/x.avi"));

    // Slot 0 with two items, slot 1 empty, slot 2 with one item of two steps (the
    // renaming tool, then MEncoder).
    const QStringList lines =
        ScriptLines({{JobOf({StepOf(ffmpeg, a)}), JobOf({StepOf(ffmpeg, b)})},
                     {},
                     {JobOf({StepOf(QStringLiteral("/opt/vantri/dvdrenametool"), list,
                                    TProcessType::renametool),
                             StepOf(QStringLiteral("/opt/vantri/MEncoder/mencoder"), menc,
                                    TProcessType::mencoder)})}});
    // One line for each step in slot order, after a single #! line; the empty slot adds nothing.
    // Two blanks follow the tool, except for the renaming tool, which is followed by one.
    EXPECT_EQ(lines,
              (QStringList{"#!/bin/sh",
                           "\"/opt/vantri/FFmpeg/ffmpeg\"  -y -i \"/in/a b.mp4\" -c:v libx264 "
                           "\"/out/a b.mp4\"",
                           "\"/opt/vantri/FFmpeg/ffmpeg\"  -y -i \"/in/c.mp4\" -vf scale=320:-1 "
                           "\"/out/c.mp4\"",
                           "\"/opt/vantri/dvdrenametool\" \"/tmp/Vantri/0.txt\"",
                           "\"/opt/vantri/MEncoder/mencoder\"  \"/in/x.avi\" -o \"/out/x.avi\""}));
}

TEST(ScriptExport, NamesTheShellWouldExpandAreSingleQuoted) {
    // Each name holds a character that stays active inside double quotes in sh: a dollar sign, a
    // back quote or a backslash. Double quotes alone would therefore change the name or run a
    // command.
    const QStringList names = {QStringLiteral("$(touch pwned).mp4"), QStringLiteral("a`id`.mp4"),
                               QStringLiteral("it's $HOME.mp4"), QStringLiteral("back\\slash.mp4")};
    QTemporaryDir dir;
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        // printf repeats this format for each argument, so the bars in the output show where one
        // argument ends and the next begins.
        TCommandArgs args{QStringLiteral("%s|")};
        args.AddPath(name);
        args.Add(QStringLiteral("x;y"));
        const QString line = EncodeScriptLine(StepOf(QStringLiteral("/usr/bin/printf"), args));
        // The shell must see exactly the arguments the program would get.
        const QString script = dir.filePath(QStringLiteral("t.sh"));
        ASSERT_TRUE(WriteScriptFile(script, {QStringLiteral("#!/bin/sh"), line}));
        // WriteScriptFile has to set the execute permission itself, since the script is run
        // directly below.
        EXPECT_TRUE(QFileInfo(script).isExecutable());
        int code = -1;
        const QString out = runTool(script, {}, &code);
        EXPECT_EQ(code, 0) << line.toStdString();
        // The name must come back unchanged, for example "$(touch pwned).mp4|x;y|". The semicolon
        // in the plain argument must not split the command either.
        EXPECT_EQ(out, name + QStringLiteral("|x;y|")) << line.toStdString();
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("pwned")));
    }
}

// From argument lists: ordinary names give the tool in double quotes and the command
// text (paths in double quotes); the renaming tool keeps its one-blank form, which
// only the converter's renaming steps have.
TEST(ScriptExport, LinesFromArgumentListsKeepTheCommandText) {
    TCommandArgs args{QStringLiteral("-y"), QStringLiteral("-i")};
    args.AddPath(QStringLiteral("/in/a b.mp4"));
    args.Add({QStringLiteral("-vf"), QStringLiteral("scale=320:-1")});
    args.AddPath(QStringLiteral("/out/Ünï 映画.mp4"));
    // Letters outside ASCII do not call for single quotes; the path keeps the usual double ones.
    EXPECT_EQ(ScriptLine(QStringLiteral("/opt/vantri/FFmpeg/ffmpeg"), args),
              QStringLiteral("\"/opt/vantri/FFmpeg/ffmpeg\"  -y -i \"/in/a b.mp4\" -vf "
                             "scale=320:-1 \"/out/Ünï 映画.mp4\""));

    TCommandArgs list;
    list.AddPath(QStringLiteral("/tmp/Vantri/0.txt"));
    const TToolStep ffmpeg = StepOf(QStringLiteral("/opt/vantri/FFmpeg/ffmpeg"), args);
    const TToolStep rename =
        StepOf(QStringLiteral("/opt/vantri/dvdrenametool"), list, TProcessType::renametool);
    EXPECT_EQ(ScriptLines({{JobOf({ffmpeg}), JobOf({rename})}}),
              (QStringList{"#!/bin/sh", ScriptLine(ffmpeg.Program, args),
                           "\"/opt/vantri/dvdrenametool\" \"/tmp/Vantri/0.txt\""}));
    // The same program as a step of another kind is written as any other tool.
    const TToolStep other =
        StepOf(QStringLiteral("/opt/vantri/dvdrenametool"), list, TProcessType::mencoder);
    // The program is the same as before, but two blanks follow it now: the spacing goes by the
    // step's kind and not by the tool's name.
    EXPECT_EQ(ScriptLines(QList<QList<TToolJob>>{{JobOf({ffmpeg, other})}, {}}),
              (QStringList{"#!/bin/sh", ScriptLine(ffmpeg.Program, args),
                           "\"/opt/vantri/dvdrenametool\"  \"/tmp/Vantri/0.txt\""}));
    // A renaming tool whose name the shell would read differently is single-quoted.
    const TToolStep odd =
        StepOf(QStringLiteral("/opt/$x/dvdrenametool"), list, TProcessType::renametool);
    // The harmless path is single-quoted along with the tool, and the single blank of the renaming
    // form is kept.
    EXPECT_EQ(EncodeScriptLine(odd), "'/opt/$x/dvdrenametool' '/tmp/Vantri/0.txt'");
}

// Any name, written from the argument list, reaches the program exactly through sh and
// runs nothing: double quotes, command substitution, back quotes, backslashes, ";",
// single quotes, blanks, letters outside ASCII, and option text with shell characters.
TEST(ScriptExport, AnyNameFromArgumentListsIsSafeInSh) {
    const QStringList names = {
        QStringLiteral("say \"hi\".mkv"),     QStringLiteral("$(touch PWNED).mkv"),
        QStringLiteral("a`touch PWNED`.mkv"), QStringLiteral("back\\slash\\\".mkv"),
        QStringLiteral("a; touch PWNED.mkv"), QStringLiteral("it's $HOME.mkv"),
        QStringLiteral("  two  blanks .mkv"), QStringLiteral("Ünïcødé 映画.mkv"),
        QStringLiteral("plain.mkv")};
    QTemporaryDir dir;
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        TCommandArgs args{QStringLiteral("%s|")};
        args.AddPath(dir.path() + "/" + name);
        // Parentheses, the star and the semicolon mean something to sh when bare, so these options
        // need quoting although they were not added as paths.
        args.Add({QStringLiteral("crop=trunc(iw/2)*2"), QStringLiteral("x;y")});
        const QString line = ScriptLine(QStringLiteral("/usr/bin/printf"), args);
        const QString script = dir.filePath(QStringLiteral("t.sh"));
        ASSERT_TRUE(WriteScriptFile(script, {QStringLiteral("#!/bin/sh"), line}));
        QProcess sh;
        // Any touch that did run would create its file in this directory, which is where the last
        // check of the loop looks.
        sh.setWorkingDirectory(dir.path());
        sh.start(QStringLiteral("/bin/sh"), {script});
        ASSERT_TRUE(sh.waitForFinished(30000));
        EXPECT_EQ(sh.exitCode(), 0) << line.toStdString();
        // The path must arrive as one argument, blanks and quotes included, followed by the two
        // options, each closed by a bar.
        EXPECT_EQ(QString::fromUtf8(sh.readAllStandardOutput()),
                  dir.path() + "/" + name + "|crop=trunc(iw/2)*2|x;y|")
            << line.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("PWNED"))));
    }
}

TEST(ScriptExport, FileNameFromEncoderAndStartTime) {
    QTemporaryDir dir;
    const QDateTime t(QDate(2026, 12, 15), QTime(9, 5, 7));
    const QString ff = ScriptFileName(dir.path(), false, t);
    // The directory is passed with a slash at the end here and without one above; both must lead
    // to exactly one slash before the name.
    const QString men = ScriptFileName(dir.path() + "/", true, t);
    EXPECT_TRUE(ff.startsWith(dir.path() + "/(FFMpeg)")) << ff.toStdString();
    EXPECT_TRUE(men.startsWith(dir.path() + "/(Mencoder)")) << men.toStdString();
    for (const QString &p : {ff, men}) {
        const QString stamp = QFileInfo(p).fileName();
        // Hours, minutes and seconds are padded to two digits, so 9:05:07 becomes 090507.
        EXPECT_TRUE(p.endsWith(QStringLiteral("090507.sh"))) << p.toStdString();
        for (const QChar c : {QLatin1Char(' '), QLatin1Char(':'), QLatin1Char('\\')})
            EXPECT_FALSE(stamp.contains(c)) << p.toStdString();
    }
    // A second run in the same second keeps the first record.
    ASSERT_TRUE(WriteScriptFile(ff, {QStringLiteral("#!/bin/sh")}));
    // The time is the same, so only the existing file can make the name differ.
    EXPECT_NE(ScriptFileName(dir.path(), false, t), ff);

    // Slashes, colons and the blank are dropped, which leaves the 14 digits of date and time.
    EXPECT_EQ(StripForFileName(QStringLiteral("15/12/2026 09:05:07")), "15122026090507");
    // A text made up only of such characters comes back as it was and not as an empty name.
    EXPECT_EQ(StripForFileName(QStringLiteral(" /:\\")), " /:\\");
}

} // namespace

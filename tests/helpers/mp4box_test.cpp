// The MP4Box stand-in, fed the way the converter, the DVD ripper and the
// downloader feed it: raw streams that MEncoder extracts, audio that FFmpeg
// extracts into an MP4 container under a misleading extension, in-place rewrites.
#include "external/processrunner.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The tool is run from the install folder, not looked up on the search path, so another MP4Box on
// the machine is not tested by mistake.
QString mp4box() {
    return testutil::installDir() + QStringLiteral("/MP4Box");
}

// ffprobe is told to print the bare codec name without headings. With several streams of the kind
// it prints one line each, so comparing with a single name also checks that there is just one.
QString codecOf(const QString &path, const QString &kind) {
    return testutil::runTool(QStringLiteral("/usr/bin/ffprobe"),
                             {QStringLiteral("-v"), QStringLiteral("error"),
                              QStringLiteral("-select_streams"), kind,
                              QStringLiteral("-show_entries"), QStringLiteral("stream=codec_name"),
                              QStringLiteral("-of"), QStringLiteral("csv=p=0"), path})
        .trimmed();
}

// A file that cannot be opened reads as empty. The failure test compares with known text, so an
// output that has vanished is noticed as well.
QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Encodes the common clip with MEncoder into an AVI, then extracts its raw video
// and its audio with the converter's own commands for the MP4 container.
class Mp4BoxTest : public ::testing::Test {
protected:
    // This runs once for the whole suite because encoding is slow. The tests share the folder and
    // these sources, so each must write under names of its own.
    static void SetUpTestSuite() {
        s_dir = new QTemporaryDir;
        // 30 frames a second: a raw stream read at the usual default of 25 would
        // come out 20% too long.
        const QString src = testutil::makeMedia(
            QStringLiteral("clip_va30.mp4"),
            {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("testsrc=size=320x240:rate=30:duration=3"), QStringLiteral("-f"),
             QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("sine=frequency=440:duration=3"), QStringLiteral("-c:v"),
             QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
             QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"),
             QStringLiteral("aac"), QStringLiteral("-shortest")});
        // The three AVI files cover the raw streams used below: H.264 with B-frames, whose stored
        // order differs from the shown order, and MPEG-4 from two different encoders.
        encode(src, QStringLiteral("x264.avi"),
               {QStringLiteral("-ovc"), QStringLiteral("x264"), QStringLiteral("-x264encopts"),
                QStringLiteral("bitrate=300:bframes=2")});
        encode(src, QStringLiteral("lavc.avi"),
               {QStringLiteral("-ovc"), QStringLiteral("lavc"), QStringLiteral("-lavcopts"),
                QStringLiteral("vcodec=mpeg4:vbitrate=300")});
        encode(src, QStringLiteral("xvid.avi"),
               {QStringLiteral("-ovc"), QStringLiteral("xvid"), QStringLiteral("-xvidencopts"),
                QStringLiteral("bitrate=300")});
        // " -y -i "I" -vn -f mp4  "A"": an MP4 file whatever its extension says.
        int code = 0;
        // The format is forced because ffmpeg would otherwise choose it from the .mp3 ending. The
        // tests below add this file as their audio source.
        const QString out = testutil::runTool(
            QStringLiteral("/usr/bin/ffmpeg"),
            {QStringLiteral("-y"), QStringLiteral("-v"), QStringLiteral("error"),
             QStringLiteral("-i"), path(QStringLiteral("x264.avi")), QStringLiteral("-vn"),
             QStringLiteral("-f"), QStringLiteral("mp4"), path(QStringLiteral("x264_.mp3"))},
            &code);
        ASSERT_EQ(code, 0) << out.toStdString();
    }
    static void TearDownTestSuite() {
        // Deleting the object also removes the folder and everything the tests left in it.
        delete s_dir;
        s_dir = nullptr;
    }

    // Valid only between SetUpTestSuite and TearDownTestSuite, while s_dir is set.
    static QString path(const QString &name) { return s_dir->filePath(name); }

    // The caller picks the video codec, and the audio is MP3 in each file. A failed ASSERT here
    // leaves only this function, so the caller carries on and the failure is reported next to the
    // ones it causes.
    static void encode(const QString &src, const QString &name, const QStringList &video) {
        QStringList args{src, QStringLiteral("-quiet")};
        args << video
             << QStringList{QStringLiteral("-oac"), QStringLiteral("mp3lame"), QStringLiteral("-o"),
                            path(name)};
        int code = 0;
        const QString out = testutil::runTool(QStringLiteral("/usr/bin/mencoder"), args, &code);
        ASSERT_EQ(code, 0) << out.toStdString();
    }

    // " -of rawvideo -ovc copy -nosound "I" -o "V"" as the converter runs it.
    static void extractRaw(const QString &avi, const QString &raw) {
        int code = 0;
        const QString out = testutil::runTool(
            QStringLiteral("/usr/bin/mencoder"),
            {QStringLiteral("-of"), QStringLiteral("rawvideo"), QStringLiteral("-ovc"),
             QStringLiteral("copy"), QStringLiteral("-nosound"), avi, QStringLiteral("-o"), raw},
            &code);
        ASSERT_EQ(code, 0) << out.toStdString();
        // An empty stream has to be caught here, or the muxing step would be blamed for it.
        ASSERT_GT(QFileInfo(raw).size(), 0);
    }

    // Returns what the tool printed, so that a failed check can show it, and puts the exit code in
    // code.
    static QString run(const QStringList &args, int *code) {
        return testutil::runTool(mp4box(), args, code);
    }

    // Static because the set-up for the whole suite runs before any test object exists. It is null
    // outside that time.
    static inline QTemporaryDir *s_dir = nullptr;
};

// avi is one of the files made in the set-up. codec is the name ffprobe gives the video in the
// result, which is why the Xvid row expects "mpeg4".
struct RawCase {
    const char *avi;
    const char *rawName; // the converter's raw-video name for the codec
    const char *codec;
};

// Each row goes the converter's way: pull the raw video out of the AVI, add it and the separate
// audio to a new MP4, then look into the result with ffprobe. The raw names contain blanks, as
// real titles do.
TEST_F(Mp4BoxTest, MuxesMEncoderRawVideoWithExtractedAudio) {
    // H264 -> "_.h264", Mpeg 4 -> "_.m4v", Xvid -> "_.h263", other codecs "_.avi";
    // the raw H.264 under ".avi" checks that content, not the name, decides.
    const RawCase cases[] = {
        {"x264.avi", "clip one_.h264", "h264"},
        {"lavc.avi", "clip two_.m4v", "mpeg4"},
        {"xvid.avi", "clip three_.h263", "mpeg4"},
        {"x264.avi", "clip four_.avi", "h264"},
    };
    for (const RawCase &c : cases) {
        SCOPED_TRACE(c.rawName);
        const QString raw = path(QString::fromUtf8(c.rawName));
        extractRaw(path(QString::fromUtf8(c.avi)), raw);
        // The ending is added to the full raw name, so the two rows that start from x264.avi get
        // different outputs.
        const QString out = raw + QStringLiteral(".mp4");
        // Starts at -1 so that it cannot pass for success unless the run sets it.
        int code = -1;
        const QString console =
            run({QStringLiteral("-add"), raw, QStringLiteral("-add"),
                 path(QStringLiteral("x264_.mp3")), QStringLiteral("-new"), out},
                &code);
        ASSERT_EQ(code, 0) << console.toStdString();
        EXPECT_TRUE(console.contains(QStringLiteral("ISO File Writing: |")));
        EXPECT_TRUE(console.contains(QStringLiteral("| (100/100)")));
        const testutil::Probe p = testutil::probe(out);
        EXPECT_EQ(p.videoStreams, 1);
        EXPECT_EQ(p.audioStreams, 1);
        // A raw stream carries no container timing, so the frame rate must be found in the stream
        // itself. 90 frames at 30 a second last 3.0 s. Read at 25 they would last 3.6 s, outside
        // the allowed 0.3.
        EXPECT_NEAR(p.durationSeconds, 3.0, 0.3);
        EXPECT_EQ(codecOf(out, QStringLiteral("v")), QString::fromUtf8(c.codec));
        // The raw stream was copied, not re-encoded: the result is about as big as
        // its parts.
        const qint64 parts =
            QFileInfo(raw).size() + QFileInfo(path(QStringLiteral("x264_.mp3"))).size();
        // Twice the parts leaves room for the container's tables.
        EXPECT_LT(QFileInfo(out).size(), parts * 2);
    }
}

// The same muxing run as above, but through TProcessRunner and a quoted command text, because the
// progress display reads the runner's lines and not the raw output.
TEST_F(Mp4BoxTest, ProgressReachesTheRunnerAsIsoFileWritingLines) {
    const QString raw = path(QStringLiteral("runner_.h264"));
    extractRaw(path(QStringLiteral("x264.avi")), raw);
    const QString out = path(QStringLiteral("runner.mp4"));
    TProcessRunner runner;
    runner.setProgram(mp4box());
    // The three paths are put in with a single arg() call, so a percent sign in one path is not
    // taken for a place marker of the next. The quotes keep names with blanks whole.
    runner.setArguments(QStringLiteral(" -add \"%1\" -add \"%2\" -new \"%3\"")
                            .arg(raw, path(QStringLiteral("x264_.mp3")), out));
    QSignalSpy ended(&runner, &TProcessRunner::finished);
    ASSERT_TRUE(runner.start()) << runner.errorString().toStdString();
    // Waiting on the spy runs the event loop, which the runner needs to read output and to notice
    // the end.
    ASSERT_TRUE(ended.wait(60000));
    EXPECT_EQ(runner.exitCode(), 0);
    const QStringList lines = runner.lines();
    ASSERT_FALSE(lines.isEmpty());
    // What the slot's progress reading looks at: a line that starts with
    // "ISO File Writing" and carries "| (NN/100)".
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("ISO File Writing")))
        << lines.last().toStdString();
    EXPECT_TRUE(lines.last().contains(QStringLiteral("| (100/100)")));
    EXPECT_EQ(testutil::probe(out).videoStreams, 1);
}

// Input and output are the same path, so the tool must be done reading the old file before it
// replaces it. The test also checks that the file mode is kept and that nothing is left in the
// folder.
TEST_F(Mp4BoxTest, RewritesAFragmentedAudioFileInPlace) {
    // A DASH audio download is a fragmented MP4; "-add X -new X" rewrites it.
    const QString m4a = path(QStringLiteral("dash audio.m4a"));
    int code = 0;
    // The audio is copied unchanged. The two movflags write an empty index up front and put the
    // samples into fragments, which are marked by "moof" boxes.
    testutil::runTool(QStringLiteral("/usr/bin/ffmpeg"),
                      {QStringLiteral("-y"), QStringLiteral("-v"), QStringLiteral("error"),
                       QStringLiteral("-i"), path(QStringLiteral("x264_.mp3")),
                       QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-movflags"),
                       QStringLiteral("frag_keyframe+empty_moov"), QStringLiteral("-f"),
                       QStringLiteral("mp4"), m4a},
                      &code);
    ASSERT_EQ(code, 0);
    // If the input had no fragments, the check for their absence after the rewrite would prove
    // nothing.
    ASSERT_TRUE(readAll(m4a).contains("moof"));
    // The mode is set to 0640 so that it can be recognised afterwards. A rewrite through a new
    // file has to carry it over.
    QFile::setPermissions(m4a, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);

    const QString console = run({QStringLiteral("-add"), m4a, QStringLiteral("-new"), m4a}, &code);
    ASSERT_EQ(code, 0) << console.toStdString();
    const QByteArray after = readAll(m4a);
    EXPECT_FALSE(after.contains("moof"));
    EXPECT_EQ(testutil::probe(m4a).audioStreams, 1);
    EXPECT_NEAR(testutil::probe(m4a).durationSeconds, 3.0, 0.5);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(m4a).constData(), &st), 0);
    // The mask drops the file type bits and leaves the permissions, 0640 in octal.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // No temporary file is left beside it.
    const QStringList leftovers =
        QDir(s_dir->path()).entryList({QStringLiteral("*mp4box*")}, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(leftovers.isEmpty()) << leftovers.join(QLatin1Char(' ')).toStdString();
}

// A "#video" or "#audio" behind a file name limits what is taken from it. The clip has both kinds,
// so a selector that was ignored would bring its own audio into the result.
TEST_F(Mp4BoxTest, TrackSelectorsAndAddingToAnExistingFile) {
    const QString clip = testutil::clipVideoAudio();
    const QString mp3 = testutil::clipAudioOnly();
    const QString out = path(QStringLiteral("selected.mp4"));
    int code = 0;
    QString console =
        run({QStringLiteral("-add"), clip + QStringLiteral("#video"), QStringLiteral("-add"),
             mp3 + QStringLiteral("#audio"), QStringLiteral("-new"), out},
            &code);
    ASSERT_EQ(code, 0) << console.toStdString();
    EXPECT_EQ(codecOf(out, QStringLiteral("v")), QStringLiteral("h264"));
    // The name "mp3" alone shows that the audio came from the second file and that no other audio
    // track is present.
    EXPECT_EQ(codecOf(out, QStringLiteral("a")), QStringLiteral("mp3"));

    // Without -new the tracks already in the output stay.
    const QString grown = path(QStringLiteral("grown.mp4"));
    // Without -new the output is the bare last argument. It does not exist yet, so this call
    // creates it.
    console = run({QStringLiteral("-add"), clip + QStringLiteral("#video"), grown}, &code);
    ASSERT_EQ(code, 0) << console.toStdString();
    // The second call names the same output and must add the audio while keeping the video from
    // the first, which gives one stream of each kind.
    console = run({QStringLiteral("-add"), mp3, grown}, &code);
    ASSERT_EQ(code, 0) << console.toStdString();
    const testutil::Probe p = testutil::probe(grown);
    EXPECT_EQ(p.videoStreams, 1);
    EXPECT_EQ(p.audioStreams, 1);
}

// Each call must fail with a non-zero exit code and an "Error" on the error output, and must not
// touch a result that is already there.
TEST_F(Mp4BoxTest, FailuresExitNonZeroAndLeaveTheOutputAlone) {
    const QString garbage = path(QStringLiteral("garbage_.h264x"));
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 4096 equal bytes hold no stream that could be recognised, so the file exists but cannot
        // be added.
        f.write(QByteArray(4096, 'x'));
    }
    const QString out = path(QStringLiteral("keep.mp4"));
    {
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Known text stands in the output before the runs, so an output that is emptied, replaced
        // or removed is noticed.
        f.write("previous result");
    }
    const QString mp3 = path(QStringLiteral("x264_.mp3"));
    // The rows cover a missing input, unreadable content, a track the audio file does not have, an
    // unknown selector, a folder that does not exist, no output, no input and an unknown option.
    // All but the folder row and the one without an output name the prepared file as output.
    const QList<QStringList> cases = {
        {QStringLiteral("-add"), path(QStringLiteral("missing_.h264")), QStringLiteral("-new"),
         out},
        {QStringLiteral("-add"), garbage, QStringLiteral("-new"), out},
        {QStringLiteral("-add"), mp3 + QStringLiteral("#video"), QStringLiteral("-new"), out},
        {QStringLiteral("-add"), mp3 + QStringLiteral("#subtitle"), QStringLiteral("-new"), out},
        {QStringLiteral("-add"), mp3, QStringLiteral("-new"),
         path(QStringLiteral("no such folder/x.mp4"))},
        {QStringLiteral("-add"), mp3},
        {QStringLiteral("-new"), out},
        {QStringLiteral("-add"), mp3, QStringLiteral("-bogus"), QStringLiteral("-new"), out},
    };
    for (const QStringList &args : cases) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        // QProcess is used directly because the error output has to be read apart from the normal
        // output.
        QProcess p;
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(mp4box(), args);
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_NE(p.exitCode(), 0);
        EXPECT_TRUE(p.readAllStandardError().contains("Error"));
        // Checked after every row, so the trace names the call that changed the file.
        EXPECT_EQ(readAll(out), QByteArray("previous result"));
    }
    // A failed run must clean up its temporary files as well.
    EXPECT_TRUE(QDir(s_dir->path())
                    .entryList({QStringLiteral("*mp4box*")}, QDir::Files | QDir::Hidden)
                    .isEmpty());
}

} // namespace

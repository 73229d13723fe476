// Video to GIF with the real FFmpeg and ImageMagick on generated clips.
#include "toolfixture.h"
#include "tools/videotogif.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using namespace testutil;

namespace {

// 4 s, 320x240, 25 fps, moving test picture.
QString GifSource() {
    // At 25 pictures a second the 4 s clip holds 100 frames. testsrc delivers RGB, which libx264
    // would keep as 4:4:4; yuv420p makes it an ordinary clip.
    return makeMedia(QStringLiteral("gif_src.mp4"),
                     {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=4", "-c:v",
                      "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
}

// The defaults are what Identify returns when identify fails: no frames, no size, and a delay of
// -1 that a real delay, even 0, cannot equal.
struct GifFacts {
    int frames = 0;
    int width = 0;
    int height = 0;
    // In hundredths of a second, the unit in which a GIF stores it.
    int delay = -1;
};

// Frame count, the first frame's page size and delay, read by ImageMagick's identify.
// A copy under a plain name is read: identify, too, takes brackets and "%" in a
// name as directions.
GifFacts Identify(const QString &gif) {
    // The folder and the copy in it are removed when the function returns, on the early return as
    // well.
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.gif"));
    // A GIF that was never made cannot be copied. identify then finds no file and exits with an
    // error, so a missing GIF shows up as 0 frames.
    QFile::copy(gif, plain);
    int code = 0;
    // identify prints the format once for each image in the file, and the line break at its end
    // keeps the images apart. A frame of the first test's GIF gives "160 100 7".
    const QString out =
        runTool(QStringLiteral("/usr/bin/identify"),
                {QStringLiteral("-format"), QStringLiteral("%W %H %T\n"), plain}, &code);
    GifFacts facts;
    if (code != 0)
        return facts;
    const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One line is one image, so 15 lines mean 15 frames.
    facts.frames = int(lines.size());
    if (!lines.isEmpty()) {
        // value() gives an empty text for a part that is absent, which toInt() turns into 0, so a
        // short line does not read past the list.
        const QStringList f = lines.first().split(QLatin1Char(' '));
        facts.width = f.value(0).toInt();
        facts.height = f.value(1).toInt();
        facts.delay = f.value(2).toInt();
    }
    return facts;
}

class GifTest : public ToolFixture {
protected:
    // The request the tests start from and change. It takes 500 to 2000 ms, so 1.5 s at 10 images
    // per second make 15 frames. 160x100 is not the clip's 4:3, and 70 ms is not the 100 ms
    // between two images, so each value can be told apart in the result.
    TGifRequest Request(const QString &source, const QString &dest) const {
        TGifRequest r;
        r.Source = source;
        r.Dest = dest;
        r.Values.Width = "160";
        r.Values.Height = "100";
        r.Values.Delay = "70";
        r.Values.Fps = "10";
        r.StartMs = 500;
        r.EndMs = 2000;
        return r;
    }

    // Runs one request to its end; returns the finished(ok) value (false when it did
    // not start).
    bool RunToEnd(TVideoToGif &gif, const TGifRequest &request) {
        // The spy has to listen before Start, or a finished signal could pass unseen.
        QSignalSpy spy(&gif, &TVideoToGif::finished);
        // A refused request is not waited for. The caller gets the same false as from a failed
        // run, so the tests also look at messages or exit codes where the difference counts.
        if (!gif.Start(request))
            return false;
        EXPECT_TRUE(gif.IsRunning());
        // wait() counts signals that arrive from here on, so finished has to come from the event
        // loop after Start has returned. EXPECT is used because googletest's ASSERT macros need a
        // function that returns nothing.
        EXPECT_TRUE(spy.wait(120000));
        // After a timeout the spy is empty; value() then gives an invalid variant, which reads as
        // false.
        return spy.value(0).value(0).toBool();
    }
};

} // namespace

TEST_F(GifTest, MakesTheStretchAtTenFramesPerSecondWithSizeAndDelay) {
    TVideoToGif gif(Env());
    const QString dest = Path("out.gif");
    ASSERT_TRUE(RunToEnd(gif, Request(GifSource(), dest)));
    const GifFacts facts = Identify(dest);
    EXPECT_EQ(facts.frames, 15); // 1.5 s at 10 images per second
    EXPECT_EQ(facts.width, 160);
    EXPECT_EQ(facts.height, 100);
    EXPECT_EQ(facts.delay, 7); // 70 ms in the GIF's hundredths
    EXPECT_EQ(Messages(TMsgKind::Information), QStringList{"Info: Finished converting to gif."});
    EXPECT_TRUE(Messages(TMsgKind::Error).isEmpty());
    // Both steps exited 0, and the frames' folder is gone.
    EXPECT_EQ(ExitCodes(gif.Slot()), (QList<int>{0, 0}));
    // The work folder's path is empty once the run is over, so the next check searches the whole
    // temp folder instead. FilesUnder lists files and would not show an empty folder.
    EXPECT_TRUE(gif.WorkFolder().isEmpty());
    EXPECT_TRUE(FilesUnder(Env().TempFolder).isEmpty())
        << FilesUnder(Env().TempFolder).join(",").toStdString();
    // The tools log has the heading, console lines and both argument texts.
    const QStringList &log = Services::logs().OtherLog;
    ASSERT_FALSE(log.isEmpty());
    // contains() on a string list compares whole entries: the heading must be an entry of its own,
    // and each command text must be logged in one piece.
    EXPECT_TRUE(log.contains("Video to GIF:"));
    EXPECT_TRUE(log.contains(gif.Slot().Jobs()[0].Steps[0].CommandText()));
    EXPECT_TRUE(log.contains(gif.Slot().Jobs()[0].Steps[1].CommandText()));
}

// Names a shell or a command text would read differently are given to the tools as
// they are: the GIF is made from and to them, and nothing else is run or written.
TEST_F(GifTest, NamesHoldingQuotesAndShellTextWork) {
    // If a shell ever read this path, it would run the touch and leave a file called pwned. The
    // checks at the end look for that file.
    const QString folder = Path("say \"hi\" $(touch pwned)");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString source = folder + "/clip \"1\" `id`.mp4";
    ASSERT_TRUE(QFile::copy(GifSource(), source));
    const QString dest = folder + "/out \"$(id)\".gif";
    TVideoToGif gif(Env());
    ASSERT_TRUE(RunToEnd(gif, Request(source, dest)))
        << Messages(TMsgKind::Error).join("\n").toStdString();
    EXPECT_EQ(Identify(dest).frames, 15);
    // The third argument of the first step is the source, character for character, with no quotes
    // or escapes added. The position is part of the check: options put in front of it change the
    // index.
    EXPECT_EQ(gif.Slot().Jobs()[0].Steps[0].Arguments.At(2), source);
    // A relative touch would write to the folder the test was started in or, had the tools been
    // run there, to the scratch folder; both are looked at.
    EXPECT_FALSE(QFileInfo::exists(QDir::currentPath() + "/pwned"));
    EXPECT_FALSE(QFileInfo::exists(Path("pwned")));
}

// The frames per second decide how many images the stretch gives, and the delay in
// milliseconds is what the GIF waits between them (it keeps hundredths).
TEST_F(GifTest, FramesPerSecondAndDelayInMillisecondsAsLabelled) {
    // All rows use the whole 4 s clip. 2 images per second give 4 x 2 = 8 frames, and 500 ms are
    // 500 / 10 = 50 hundredths.
    const struct {
        const char *fps;
        const char *delayMs;
        int frames;
        int hundredths;
    } cases[] = {{"2", "500", 8, 50}, {"5", "200", 20, 20}, {"1", "1000", 4, 100}};
    for (const auto &c : cases) {
        TVideoToGif gif(Env());
        // Each row has its own file name, so Identify cannot read the GIF of an earlier row.
        const QString dest = Path(QStringLiteral("fps%1.gif").arg(c.fps));
        TGifRequest r = Request(GifSource(), dest);
        r.Values.Fps = c.fps;
        r.Values.Delay = c.delayMs;
        r.StartMs = 0;
        r.EndMs = 4000;
        ASSERT_TRUE(RunToEnd(gif, r)) << c.fps;
        const GifFacts facts = Identify(dest);
        EXPECT_EQ(facts.frames, c.frames) << c.fps;
        EXPECT_EQ(facts.delay, c.hundredths) << c.delayMs;
    }
}

TEST_F(GifTest, KeepAspectFollowsTheWidth) {
    TVideoToGif gif(Env());
    TGifRequest r = Request(GifSource(), Path("aspect.gif"));
    r.Values.KeepAspect = true;
    // This is no number, so the run can succeed only if the height is left unread while KeepAspect
    // is set.
    r.Values.Height = "not used";
    ASSERT_TRUE(RunToEnd(gif, r));
    const GifFacts facts = Identify(Path("aspect.gif"));
    EXPECT_EQ(facts.width, 160);
    // The clip is 320x240, so a width of 160 gives 160 x 240 / 320 = 120.
    EXPECT_EQ(facts.height, 120); // 4:3
}

TEST_F(GifTest, ReadsTheSourceLengthInMilliseconds) {
    EXPECT_EQ(TVideoToGif::ReadDurationMs(GifSource()), 4000);
    // A file that cannot be read has length 0, not a negative number or an error.
    EXPECT_EQ(TVideoToGif::ReadDurationMs(Path("missing.mp4")), 0);
}

TEST_F(GifTest, UnusualNamesWork) {
    // Blanks and quotes, a leading dash, letters outside ASCII, and the brackets and percent sign
    // that ImageMagick gives a meaning of its own in file names.
    const QStringList names{"with blanks and 'quotes'.gif", "-leading dash.gif", "ünïcødé ñame.gif",
                            "[brackets] 50%.gif"};
    const QString folder = Path("-dir with blanks");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The source has an unusual name too, so both FFmpeg's input and ImageMagick's output are
    // tried.
    const QString source = folder + "/-src 'clip' ü.mp4";
    ASSERT_TRUE(QFile::copy(GifSource(), source));
    for (const QString &name : names) {
        TVideoToGif gif(Env());
        const QString dest = folder + QLatin1Char('/') + name;
        // EXPECT lets the loop go on, so one failing name does not hide the result of the others.
        EXPECT_TRUE(RunToEnd(gif, Request(source, dest))) << name.toStdString();
        EXPECT_EQ(Identify(dest).frames, 15) << name.toStdString();
    }
    // Messages collect over all the runs, so one look after the loop covers every name.
    EXPECT_TRUE(Messages(TMsgKind::Error).isEmpty())
        << Messages(TMsgKind::Error).join("\n").toStdString();
}

TEST_F(GifTest, RefusedRequestsTellWhyAndStartNothing) {
    // A plain file used as a parent folder: nothing can be created below it, not even by root,
    // whom permission bits would not hold back.
    WriteFile(Path("plain file"), "x");
    const QString source = GifSource();
    // Each row takes a request that would be accepted, spoils one part of it and names a piece of
    // the message expected. The functions that capture this need it for Path.
    const struct {
        const char *what;
        std::function<void(TGifRequest &)> change;
        const char *message;
    } cases[] = {
        {"missing source", [this](TGifRequest &r) { r.Source = Path("none.mp4"); },
         "Cannot find source file."},
        {"empty stretch", [](TGifRequest &r) { r.EndMs = r.StartMs; },
         "The selected part of the video is empty."},
        {"destination under a file",
         [this](TGifRequest &r) { r.Dest = Path("plain file") + "/out.gif"; },
         "Cannot write the destination file:"},
        {"width with an option in it", [](TGifRequest &r) { r.Values.Width = "160 -write x"; },
         "Enter whole numbers"},
        {"delay not a number", [](TGifRequest &r) { r.Values.Delay = "5 x"; },
         "Enter whole numbers"},
        {"no frames per second", [](TGifRequest &r) { r.Values.Fps = "0"; }, "Enter whole numbers"},
    };
    for (const auto &c : cases) {
        // Without this the count below would include the messages of earlier rows.
        services.ui.messages.clear();
        TVideoToGif gif(Env());
        TGifRequest r = Request(source, Path("refused.gif"));
        c.change(r);
        EXPECT_FALSE(gif.Start(r)) << c.what;
        EXPECT_FALSE(gif.IsRunning()) << c.what;
        // Exactly one message: a refusal is neither silent nor told twice. ASSERT, because the
        // entry is read next.
        ASSERT_EQ(services.ui.messages.size(), 1) << c.what;
        EXPECT_EQ(services.ui.messages[0].caption, "Error") << c.what;
        EXPECT_TRUE(services.ui.messages[0].text.contains(QString::fromUtf8(c.message)))
            << c.what << ": " << services.ui.messages[0].text.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(Path("refused.gif")));
}

TEST_F(GifTest, ATemporaryFolderThatCannotBeMadeIsReported) {
    // A file stands where the temp folder's parent should be, so the folder cannot be created
    // whatever rights the user has.
    WriteFile(Path("blocker"), "x");
    TToolEnvironment env = Env();
    env.TempFolder = Path("blocker") + "/Vantri/";
    TVideoToGif gif(env);
    EXPECT_FALSE(gif.Start(Request(GifSource(), Path("x.gif"))));
    ASSERT_EQ(services.ui.messages.size(), 1);
    EXPECT_EQ(services.ui.messages[0].text, "Cannot create temp folder.");
}

TEST_F(GifTest, ASourceThatIsNotAVideoFailsWithTheToolsWords) {
    WriteFile(Path("text.mp4"), "this is not a video\n");
    TVideoToGif gif(Env());
    const QString dest = Path("never.gif");
    // The source exists, so the request is accepted and the failure comes from the run itself; the
    // single exit code below shows that FFmpeg did start.
    EXPECT_FALSE(RunToEnd(gif, Request(Path("text.mp4"), dest)));
    EXPECT_TRUE(Messages(TMsgKind::Information).isEmpty());
    const QStringList errors = Messages(TMsgKind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Error: Converting to gif failed."))
        << errors[0].toStdString();
    // FFmpeg's own words for input it cannot recognise have to reach the user, not just the fact
    // that it failed.
    EXPECT_TRUE(errors[0].contains("Invalid data found when processing input"))
        << errors[0].toStdString();
    // ImageMagick never ran on an empty folder.
    EXPECT_EQ(ExitCodes(gif.Slot()).size(), 1);
    EXPECT_FALSE(QFileInfo::exists(dest));
    EXPECT_TRUE(FilesUnder(Env().TempFolder).isEmpty());
}

TEST_F(GifTest, AStretchBeyondTheEndMakesNoFramesAndFails) {
    TVideoToGif gif(Env());
    TGifRequest r = Request(GifSource(), Path("late.gif"));
    // The end is after the start, so this is not the empty stretch that a start refuses. It only
    // lies past the clip's 4000 ms.
    r.StartMs = 60000;
    r.EndMs = 61000;
    EXPECT_FALSE(RunToEnd(gif, r));
    EXPECT_EQ(Messages(TMsgKind::Error).size(), 1);
    EXPECT_FALSE(QFileInfo::exists(Path("late.gif")));
}

TEST_F(GifTest, AFailedRunLeavesAnOlderFileOfTheSameNameAlone) {
    // The destination existed before; the run fails before writing it.
    WriteFile(Path("text.mp4"), "not a video");
    WriteFile(Path("keep.gif"), "older gif");
    TVideoToGif gif(Env());
    EXPECT_FALSE(RunToEnd(gif, Request(Path("text.mp4"), Path("keep.gif"))));
    QFile f(Path("keep.gif"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Compared byte for byte, so an emptied or replaced file would show, not only a deleted one.
    EXPECT_EQ(f.readAll(), QByteArray("older gif"));
}

TEST_F(GifTest, StopEndsTheToolsWithoutAMessageAndCleansUp) {
    // A long stretch of a long source keeps FFmpeg busy long enough to be stopped.
    const QString longSource =
        makeMedia(QStringLiteral("gif_long.mp4"),
                  {"-f", "lavfi", "-i", "testsrc=size=640x480:rate=25:duration=120", "-c:v",
                   "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
    TVideoToGif gif(Env());
    TGifRequest r = Request(longSource, Path("stopped.gif"));
    r.StartMs = 0;
    r.EndMs = 120000;
    r.Values.Width = "640";
    r.Values.Height = "480";
    // RunToEnd would wait for the run to finish by itself, so this test keeps its own spy and
    // stops in between.
    QSignalSpy spy(&gif, &TVideoToGif::finished);
    ASSERT_TRUE(gif.Start(r));
    // Console output shows that FFmpeg is at work. Stopping earlier could end the run before there
    // was a tool to end or anything to clean up.
    ASSERT_TRUE(waitFor([&] { return !gif.ConsoleOutput().isEmpty(); }, 60000));
    // Kept before the stop, because WorkFolder() is empty after a run and the path is needed for
    // the check that the folder is gone.
    const QString work = gif.WorkFolder();
    EXPECT_TRUE(QFileInfo(work).isDir());
    gif.Stop();
    // Stop only asks for the end; finished follows through the event loop, and wait() would not
    // count one sent inside Stop.
    ASSERT_TRUE(spy.wait(30000));
    EXPECT_FALSE(spy.value(0).value(0).toBool());
    EXPECT_TRUE(gif.Slot().WasStopped());
    // A stop is the user's own wish, so neither an error nor a success message is shown.
    EXPECT_TRUE(services.ui.messages.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(work));
    EXPECT_FALSE(QFileInfo::exists(Path("stopped.gif")));
}

TEST_F(GifTest, RemembersItsValuesInTheGifSection) {
    TGifSettings defaults;
    // Loading a file that does not exist leaves the built-in values.
    defaults.Load(Path("absent.dat"));
    EXPECT_EQ(defaults.Width, "320");
    EXPECT_EQ(defaults.Height, "240");
    EXPECT_FALSE(defaults.KeepAspect);
    EXPECT_EQ(defaults.Memory, "1024");
    EXPECT_EQ(defaults.Delay, "50"); // the former 5 hundredths
    EXPECT_EQ(defaults.Fps, "5");
    TGifSettings v;
    v.Width = "400";
    v.KeepAspect = true;
    v.Fps = "12";
    v.Save(Path("info.dat"));
    // A second object, so the values can only have come from the file.
    TGifSettings back;
    back.Load(Path("info.dat"));
    EXPECT_EQ(back.Width, "400");
    EXPECT_TRUE(back.KeepAspect);
    EXPECT_EQ(back.Fps, "12");
    QFile f(Path("info.dat"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // The raw text is checked as well, because reading back would also succeed if section and key
    // names were changed on both sides, and files already written would then lose their values.
    EXPECT_TRUE(text.contains("[gif]"));
    EXPECT_TRUE(text.contains("AR=1"));
    EXPECT_TRUE(text.contains("fps2=12"));
    // The delay was not set on v, so its default is written out too.
    EXPECT_TRUE(text.contains("delayms=50"));
    // A copy written before milliseconds holds hundredths under "delay".
    QFile old(Path("old.dat"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("[gif]\r\ndelay=12\r\n");
    old.close();
    TGifSettings older;
    older.Load(Path("old.dat"));
    // 12 hundredths are 12 x 10 = 120 ms. With only the old key present, the value is converted
    // while loading.
    EXPECT_EQ(older.Delay, "120");
}

// A GIF step that exits 0 and writes something that is no picture: the run fails at
// that step, and the destination is not written.
TEST_F(GifTest, AResultWithoutFramesFailsAtTheAssemblyStep) {
    // The name matters: the failure message calls the tool by its program's file name, and the
    // text expected below says "convert".
    const QString fake = Path("convert");
    // The empty loop leaves the last argument in "last", which is where the step expects its
    // output. The script then ends with echo's exit code, 0.
    WriteFile(fake, "#!/bin/sh\nfor last; do :; done\necho 'not a picture' > \"$last\"\n");
    // A newly written file is not executable, and without this the step would fail to start
    // instead of giving a bad result.
    QFile::setPermissions(fake, QFile::permissions(fake) | QFileDevice::ExeOwner);
    TToolEnvironment env = Env();
    env.ConvertPath = fake;
    TVideoToGif gif(env);
    const QString dest = Path("made.gif");
    EXPECT_FALSE(RunToEnd(gif, Request(GifSource(), dest)));
    // Both steps exited 0, so the failure can only come from looking at what was written.
    EXPECT_EQ(ExitCodes(gif.Slot()), (QList<int>{0, 0}));
    const QStringList errors = Messages(TMsgKind::Error);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Error: Converting to gif failed.\nImage sequence to gif "
                                     "(step 2 of 2): convert ended without an error, but the "
                                     "result holds no frames."))
        << errors[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(dest));
    EXPECT_TRUE(FilesUnder(env.TempFolder).isEmpty());
}

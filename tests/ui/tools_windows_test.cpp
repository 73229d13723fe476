// The Tools menu's windows over the real tools: what the controls show and do.
#include "app/services.h"
#include "encode/optionlists.h"
#include "testutil.h"
#include "tools/dubform.h"
#include "tools/updatedownloaderform.h"
#include "tools/videotogifform.h"
#include "tools/watermarkform.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace testutil;

namespace {

// Four seconds at 25 frames make 4000 ms, the length the slider and end-time checks count on.
// Tests call this again to build the expected names, so repeated calls have to give the same path.
QString Clip() {
    return makeMedia(QStringLiteral("ui_gif_src.mp4"),
                     {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=4", "-c:v",
                      "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
}

// GoogleTest builds a new fixture object for each test, so recorded messages and the scratch
// folder start empty every time. Windows are locals of the test bodies and therefore go before the
// services and the folder they use.
class ToolWindowsTest : public ::testing::Test {
protected:
    ScopedServices services;
    QTemporaryDir scratch;

    // All writable paths lie under the scratch folder and vanish with it. Two calls within one
    // test give equal paths, so a second window works on the same files as the first.
    TToolEnvironment Env() const {
        TToolEnvironment env;
        env.FFmpegPath = installedFFmpeg();
        env.ConvertPath = installDir() + "/convert";
        env.TempFolder = scratch.filePath("temp/Vantri/");
        env.InfoDatPath = scratch.filePath("info.dat");
        ConversionOptions o;
        o.OutputFolder = scratch.filePath("out");
        // The options are captured by copy because the window calls this after Env() has returned;
        // a reference to the local would dangle.
        env.MainOptions = [o] { return o; };
        return env;
    }

    // Window pictures for a look by eye, in the build folder.
    static void Shoot(QWidget &w, const QString &name) {
        // The folder is made first since saving a pixmap does not create missing folders. Events
        // are processed between showing and grabbing so that layout and pending updates are done
        // when the picture is taken.
        const QString dir = QStringLiteral(VANTRI_TEST_MEDIA_DIR) + "/../screens-tools";
        QDir().mkpath(dir);
        w.show();
        QApplication::processEvents();
        const QPixmap picture = w.grab();
        EXPECT_FALSE(picture.isNull());
        picture.save(dir + "/" + name + ".png");
    }
};

} // namespace

// Walks the window through its untouched defaults, a loaded source, and slider moves past each
// other. The steps build on one another: each slider check depends on the positions left by the
// one before.
TEST_F(ToolWindowsTest, GifWindowFollowsTheSourceAndSliders) {
    TVideoToGIFForm form(Env());
    EXPECT_EQ(form.WidthEdit->text(), "320");
    EXPECT_EQ(form.HeightEdit->text(), "240");
    EXPECT_EQ(form.MemoryEdit->text(), "1024");
    EXPECT_EQ(form.DelayEdit->text(), "50"); // milliseconds
    EXPECT_EQ(form.FPSEdit->text(), "5");
    form.SetSource(Clip());
    EXPECT_EQ(form.windowTitle(), "Video to GIF");
    EXPECT_EQ(form.EndEdit->text(), "00:00:04.000");
    EXPECT_EQ(form.DurationEdit->text(), "00:00:04.000");
    EXPECT_EQ(form.StartEdit->text(), "00:00:00.000");
    // The proposed destination sits beside the source: chopped(4) drops ".mp4", so /x/a.mp4
    // becomes /x/a.gif.
    EXPECT_EQ(form.DestEdit->text(), Clip().chopped(4) + ".gif");
    EXPECT_EQ(form.EndBar->maximum(), 4000);
    // The start slider dragged onto the end stops one millisecond before it.
    form.StartBar->setValue(4000);
    // End is still at 4000, so start is held at 3999 and the duration is the smallest one allowed,
    // 1 ms.
    EXPECT_EQ(form.StartBar->value(), 3999);
    EXPECT_EQ(form.DurationEdit->text(), "00:00:00.001");
    form.StartBar->setValue(1000);
    form.EndBar->setValue(500);
    // The same rule from the other side: with start at 1000, asking for 500 gives 1001. The end
    // slider stops at its partner and does not push it back.
    EXPECT_EQ(form.EndBar->value(), 1001);
    form.EndBar->setValue(2500);
    EXPECT_EQ(form.StartEdit->text(), "00:00:01.000");
    EXPECT_EQ(form.EndEdit->text(), "00:00:02.500");
    EXPECT_EQ(form.DurationEdit->text(), "00:00:01.500");
    // FDuration counts in milliseconds: 2500 - 1000 = 1500, the same span the text box shows as
    // 00:00:01.500.
    EXPECT_EQ(form.FDuration, 1500);
    form.KeepAspectBtn->setChecked(true);
    // With the aspect ratio kept, the height is not the user's to enter, so its box is locked
    // until the option is cleared.
    EXPECT_FALSE(form.HeightEdit->isEnabled());
    form.KeepAspectBtn->setChecked(false);
    EXPECT_TRUE(form.HeightEdit->isEnabled());
    Shoot(form, "videotogif");
}

// Follows one real conversion from start to finish: locked controls while it runs, unlocked ones
// after, then the values carried over to a second window. The width of 120 and the checked box
// differ from the untouched window, so finding them again cannot be mistaken for defaults.
TEST_F(ToolWindowsTest, GifWindowRunsLocksAndRemembers) {
    TVideoToGIFForm form(Env());
    form.show();
    form.SetSource(Clip());
    form.DestEdit->setText(scratch.filePath("window.gif"));
    form.WidthEdit->setText("120");
    form.KeepAspectBtn->setChecked(true);
    form.StartBar->setValue(1000);
    form.EndBar->setValue(2000);
    // The spy must exist before the click. Its wait() counts just those signals that arrive while
    // it waits, so nothing between the click and the wait should run the event loop.
    QSignalSpy finished(&form.Tool(), &TVideoToGif::finished);
    form.StartBtn->click();
    EXPECT_FALSE(form.StartBtn->isEnabled());
    EXPECT_TRUE(form.StopBtn->isEnabled());
    EXPECT_FALSE(form.StartBar->isEnabled());
    EXPECT_TRUE(form.ProgressBar1->isVisible());
    // The window refuses to close while the tools run.
    form.close();
    EXPECT_TRUE(form.isVisible());
    ASSERT_TRUE(finished.wait(120000));
    // The first argument of the first finished signal tells whether the conversion succeeded.
    EXPECT_TRUE(finished.value(0).value(0).toBool());
    EXPECT_TRUE(form.StartBtn->isEnabled());
    EXPECT_FALSE(form.StopBtn->isEnabled());
    EXPECT_FALSE(form.ProgressBar1->isVisible());
    // Unlocking after the run must not simply enable everything: the height box stays off because
    // the aspect option is still checked.
    EXPECT_FALSE(form.HeightEdit->isEnabled());
    // ASSERT, not EXPECT, because the next line indexes the list and would read past its end if no
    // message came.
    ASSERT_EQ(services.ui.messages.size(), 1);
    EXPECT_EQ(services.ui.messages[0].text, "Finished converting to gif.");
    EXPECT_GT(QFileInfo(scratch.filePath("window.gif")).size(), 0);
    form.close();
    EXPECT_FALSE(form.isVisible());
    // Closing wrote the values; a new window reads them back.
    TVideoToGIFForm again(Env());
    // Neither SetSource nor show is called on the second window, so the values have to be there
    // once it is constructed, including the height lock that follows from the restored check box.
    EXPECT_EQ(again.WidthEdit->text(), "120");
    EXPECT_TRUE(again.KeepAspectBtn->isChecked());
    EXPECT_FALSE(again.HeightEdit->isEnabled());
}

TEST_F(ToolWindowsTest, WatermarkWindowPositionsAndChecks) {
    TWatermarkForm form(Env());
    form.show();
    // Ten entries have indexes 0 to 9. The last one takes typed coordinates and opens the X and Y
    // boxes; going back to 8 closes them again.
    EXPECT_EQ(form.PositionList->count(), 10);
    EXPECT_EQ(form.ProgressLabel->text(), "0%");
    EXPECT_FALSE(form.XEdit->isEnabled());
    form.PositionList->setCurrentIndex(9);
    EXPECT_TRUE(form.XEdit->isEnabled());
    EXPECT_TRUE(form.YEdit->isEnabled());
    form.PositionList->setCurrentIndex(8);
    EXPECT_FALSE(form.YEdit->isEnabled());
    // Nothing creates this file, so Start has to end with one message and leave its button usable
    // for another try.
    form.VideoPathEdit->setText(scratch.filePath("none.mp4"));
    form.StartBtn->click();
    ASSERT_EQ(services.ui.messages.size(), 1);
    EXPECT_EQ(services.ui.messages[0].text, "Cannot find the video file.");
    EXPECT_TRUE(form.StartBtn->isEnabled());
    Shoot(form, "watermark");
}

TEST_F(ToolWindowsTest, DubWindowDefaultsAndChecks) {
    TDubForm form(Env());
    form.show();
    EXPECT_EQ(form.ContainerList->currentText(), "MKV");
    EXPECT_EQ(form.ProgressLabel->text(), "Output");
    // The video is real so that its check passes and the missing audio file is what gets reported.
    // The order matters: with both missing, this test could not tell which check spoke.
    form.VideoEdit->setText(Clip());
    form.AudioEdit->setText(scratch.filePath("none.mp3"));
    form.StartBtn->click();
    ASSERT_EQ(services.ui.messages.size(), 1);
    EXPECT_EQ(services.ui.messages[0].text, "Cannot find the audio file.");
    Shoot(form, "dub");
}

// The "..." buttons: a chosen file fills its box, the first video proposes the output
// name (kept once there is one), and a cancelled dialog changes nothing.
TEST_F(ToolWindowsTest, FilePickersFillTheirBoxes) {
    const QString clip = Clip();
    // These three files are never created. The dialog answers are canned, and the pickers are
    // expected to fill in the path without the file being there.
    const QString other = scratch.filePath("other clip.mkv");
    const QString picture = scratch.filePath("logo.png");
    const QString sound = scratch.filePath("voice.mp3");
    TDubForm dub(Env());
    TWatermarkForm watermark(Env());
    TVideoToGIFForm gif(Env());
    struct Case {
        const char *what;
        QPushButton *button;
        QLineEdit *edit;
        QLineEdit *output; // the box a first video fills, or none
        QString file;
        QString proposed;
    };
    // The proposals differ by window. For /x/a.mp4 the dub window offers "a", the watermark window
    // "a.mp4" and the GIF window the full path /x/a.gif. Rows with a null output check the picked
    // box alone.
    const Case cases[] = {
        {"dub video", dub.VideoBtn, dub.VideoEdit, dub.OutputEdit, clip,
         QFileInfo(clip).completeBaseName()},
        {"dub audio", dub.AudioBtn, dub.AudioEdit, nullptr, sound, QString()},
        {"watermark video", watermark.VideoPathBtn, watermark.VideoPathEdit, watermark.OutputEdit,
         clip, QFileInfo(clip).fileName()},
        {"watermark image", watermark.ImagePathBtn, watermark.ImagePathEdit, nullptr, picture,
         QString()},
        {"gif source", gif.SourceBtn, gif.SourceEdit, gif.DestEdit, clip, clip.chopped(4) + ".gif"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The outer list holds one entry per dialog and the inner one the files chosen in it, so
        // an empty inner list is a cancel. This step comes first, while the box is still empty.
        services.ui.openFilesAnswers = {QStringList()}; // cancelled
        c.button->click();
        EXPECT_TRUE(c.edit->text().isEmpty());
        services.ui.openFilesAnswers = {{c.file}};
        c.button->click();
        EXPECT_EQ(c.edit->text(), c.file);
        if (!c.output)
            continue;
        EXPECT_EQ(c.output->text(), c.proposed);
        if (c.output == gif.DestEdit)
            continue; // the GIF window proposes a destination for every source
        // A second video replaces the source but not the output name, which by now might have been
        // edited by the user.
        services.ui.openFilesAnswers = {{other}};
        c.button->click();
        EXPECT_EQ(c.edit->text(), other);
        EXPECT_EQ(c.output->text(), c.proposed);
    }
    EXPECT_EQ(gif.EndEdit->text(), "00:00:04.000"); // the source was read
}

TEST_F(ToolWindowsTest, UpdateDownloaderWindowShowsTheToolsOutput) {
    TUpdateDownloaderForm form(installDir() + "/youtube-dl/youtube-dl");
    // Connected before ShowAndRun, which both shows the window and starts the process, so an early
    // end is not missed.
    QSignalSpy finished(&form.Update(), &TDownloaderUpdate::finished);
    form.ShowAndRun();
    EXPECT_TRUE(form.isVisible());
    ASSERT_TRUE(finished.wait(120000));
    const QString text = form.OutputMemo->toPlainText();
    // The run is expected to fail because the version information cannot be fetched here. The
    // window has to pass on the tool's own words and sum up the failure in its label.
    EXPECT_TRUE(text.contains("Unable to obtain version info")) << text.toStdString();
    EXPECT_EQ(form.StateLabel->text(), "youtube-dl could not update itself.");
    Shoot(form, "updatedownloader");
}

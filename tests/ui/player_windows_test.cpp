// The Preview, Trim and small player windows with the real MPlayer and no X display
// (offscreen): the controls work, the delays and ranges go back to the item as the
// user decides, and the display area says that video cannot be shown.
#include "playerfixture.h"

#include "app/services.h"
#include "logs/logs.h"
#include "player/clickbar.h"
#include "player/player.h"
#include "player/previewform.h"
#include "player/rangeeditorform.h"
#include "player/smallplayer.h"
#include "player/videopanel.h"
#include "settings/inifile.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace {
// The tests compare this with the whole recorded question, so it has to match the program's
// wording character for character.
const QString DelayQuestion =
    "Delay values for this video has been changed. Would you like to save it?";
const QString RangeQuestion = "Values changed. Would you like to save them?";

// Returns the first argument of each recorded signal, in the order of sending. The spy holds only
// what was sent after it was created, and the spaces around a command are part of the text the
// tests compare.
QStringList sentLines(const QSignalSpy &spy) {
    QStringList lines;
    for (const QList<QVariant> &args : spy)
        lines << args.at(0).toString();
    return lines;
}

using PreviewWindow = PlayerWindowTest;

// Changes both delays during playback and closes with No. The item must keep 0 for both, while the
// list row still shows the adjusted values, so the two are checked separately. The main window is
// disabled for as long as the preview is open.
TEST_F(PreviewWindow, DelayButtonsSendCommandsAndNoKeepsTheItem) {
    TPreviewForm form(context);
    ASSERT_TRUE(form.Preview1Click(0));
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(main.isEnabled());
    EXPECT_EQ(form.windowTitle(), "Preview [player_red.mp4]");
    // No X display: the area says so and MPlayer shows no picture anywhere.
    ASSERT_NE(form.DisplayPanel->MessageLabel(), nullptr);
    EXPECT_TRUE(form.DisplayPanel->MessageLabel()->text().contains("cannot be shown"));
    // The spaces around the option make the search match it as a whole argument with its value,
    // not as a part of a longer one.
    EXPECT_TRUE(form.Player->GetCommandLine().contains(" -vo null "));
    EXPECT_FALSE(form.Player->GetCommandLine().contains("-wid"));
    ASSERT_TRUE(testutil::waitFor([&] { return form.Player->MplayerProgress() >= 1; }, 60000));
    // The time text follows playback.
    ASSERT_TRUE(testutil::waitFor(
        [&] {
            // The text is position/length. The first half has to leave 00:00:00, otherwise the
            // text from before playback moved would already pass; the second half must stay at the
            // clip's 8 seconds.
            return form.PositionEdit->text() != "00:00:00/00:00:08" &&
                   form.PositionEdit->text().endsWith("/00:00:08");
        },
        30000))
        << form.PositionEdit->text().toStdString();

    // Created only once playback runs, so that the list holds nothing but the commands of the
    // clicks below.
    QSignalSpy sent(form.Player, &TPlayer::commandSent);
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(form.AudioDelayDownBtn, Qt::LeftButton); // "+0.1 audio delay"
    // Each click sends one relative step, so three clicks give three equal commands and a total of
    // 0.3. Adding 0.1 three times as doubles gives slightly more than 0.3, yet the box must read
    // 0.3. It shows the subtitle delay first and the audio delay second, hence "0/0.3".
    EXPECT_EQ(sentLines(sent), QStringList(3, " audio_delay +0.1 0"));
    EXPECT_EQ(form.DelaysEdit->text(), "0/0.3");
    QTest::mouseClick(form.SubDelayDownBtn, Qt::LeftButton);
    EXPECT_EQ(sentLines(sent).last(), " sub_delay -0.1 0");
    EXPECT_EQ(form.DelaysEdit->text(), "-0.1/0.3");

    // Read while MPlayer is still running, because the last process check needs the id of the very
    // process that has to be gone.
    const qint64 pid = form.Player->ProcessId();
    // The answer has to be queued before close(), since the question is already recorded when
    // close() returns.
    services.ui.answers = {TAnswer::No};
    form.close();
    ASSERT_EQ(services.ui.questions.size(), 1);
    EXPECT_EQ(services.ui.questions[0].text, DelayQuestion);
    EXPECT_EQ(services.ui.questions[0].caption, "Confirm");
    // Polled instead of checked at once, so the test does not depend on the window being hidden by
    // the time close() returns.
    ASSERT_TRUE(testutil::waitFor([&] { return !form.isVisible(); }, 10000));
    EXPECT_EQ(list->item(0).AudioDelay, 0.0);
    EXPECT_EQ(list->item(0).SubtitleDelay, 0.0);
    // The row shows what was adjusted anyway.
    EXPECT_EQ(list->rowText(0, TMediaList::AudioDelayColumn), "0.3");
    EXPECT_EQ(list->rowText(0, TMediaList::SubtitleDelayColumn), "-0.1");
    EXPECT_TRUE(main.isEnabled());
    EXPECT_TRUE(testutil::waitFor([&] { return !alive(pid); }, 5000));
    // MPlayer's output went to the MPlayer log.
    EXPECT_TRUE(Services::logs().MPlayerLogList.join('\n').contains("ID_VIDEO_WIDTH=320"));
}

TEST_F(PreviewWindow, SavedDelaysReachTheItemAndTheNextPlayback) {
    TPreviewForm form(context);
    ASSERT_TRUE(form.Preview1Click(0));
    ASSERT_TRUE(testutil::waitFor([&] { return form.Player->MplayerProgress() >= 1; }, 60000));
    QTest::mouseClick(form.AudioDelayUpBtn, Qt::LeftButton); // "-0.1 audio delay"
    QTest::mouseClick(form.SubDelayUpBtn, Qt::LeftButton);
    QTest::mouseClick(form.SubDelayUpBtn, Qt::LeftButton);
    QTest::mouseClick(form.SaveDelaysBtn, Qt::LeftButton);
    // These compare doubles exactly: one step down from 0 is -0.1 and two steps up are 0.2, with
    // no rounding left over.
    EXPECT_EQ(list->item(0).AudioDelay, -0.1);
    EXPECT_EQ(list->item(0).SubtitleDelay, 0.2);
    form.close();
    EXPECT_TRUE(services.ui.questions.isEmpty()); // saved: nothing to ask
    // The same window is opened again, so the delays it shows now must come from the item: audio
    // -0.1 goes on MPlayer's command line, and the box reads subtitle 0.2, then audio -0.1.
    ASSERT_TRUE(form.Preview1Click(0));
    EXPECT_TRUE(form.Player->GetCommandLine().contains(" -delay -0.1 "));
    EXPECT_EQ(form.DelaysEdit->text(), "0.2/-0.1");
    // Reset stores 0 at once, without a question.
    QTest::mouseClick(form.ResetBtn, Qt::LeftButton);
    EXPECT_EQ(list->item(0).AudioDelay, 0.0);
    EXPECT_EQ(list->item(0).SubtitleDelay, 0.0);
    EXPECT_EQ(form.DelaysEdit->text(), "0/0");
    form.close();
    EXPECT_TRUE(services.ui.questions.isEmpty());
}

TEST_F(PreviewWindow, EndOfRangeDropsUnsavedDelays) {
    list->item(0).StartPosition = 1;
    list->item(0).EndPosition = 3; // the preview plays only the saved range
    TPreviewForm form(context);
    ASSERT_TRUE(form.Preview1Click(0));
    const QSize opened = form.size();
    // MPlayer takes -endpos as a length counted from the -ss position, so the saved range 1 to 3
    // becomes a start of 1 and a length of 2.
    EXPECT_TRUE(form.Player->GetCommandLine().contains(" -ss 1 -endpos 2 "));
    ASSERT_TRUE(testutil::waitFor([&] { return form.Player->MplayerProgress() >= 1; }, 60000));
    // Leaves an audio delay that is not saved. Playback then reaches the end of the range by
    // itself, and the close at the end of the test must not ask about it.
    QTest::mouseClick(form.AudioDelayDownBtn, Qt::LeftButton);
    // The position timer runs only during playback here, so its stopping is the sign that the
    // range has ended.
    ASSERT_TRUE(testutil::waitFor([&] { return !form.PositionTimer.isActive(); }, 60000));
    EXPECT_EQ(form.size(), opened); // the window keeps the size it was opened at
    EXPECT_EQ(form.PositionEdit->text(), "00:00:00/00:00:00");
    // Delay and volume buttons change nothing while nothing plays.
    QTest::mouseClick(form.AudioDelayDownBtn, Qt::LeftButton);
    const int volume = form.VolumeBar->value();
    QTest::mouseClick(form.VolumeUpBtn, Qt::LeftButton);
    EXPECT_EQ(form.VolumeBar->value(), volume);
    form.close();
    EXPECT_TRUE(services.ui.questions.isEmpty());
}

TEST_F(PreviewWindow, KeysAndVolumeAndTheSavedLevel) {
    // The level is stored before the window is built, because the bar must show 33 before anything
    // is played.
    TIniFile(context.InfoDatPath).WriteInteger("Options", "Player", 33);
    TPreviewForm form(context);
    EXPECT_EQ(form.VolumeBar->value(), 33);
    ASSERT_TRUE(form.Preview1Click(0));
    EXPECT_TRUE(form.Player->GetCommandLine().contains(" -volume 33 "));
    ASSERT_TRUE(testutil::waitFor([&] { return form.Player->MplayerProgress() >= 1; }, 60000));
    QSignalSpy sent(form.Player, &TPlayer::commandSent);
    QTest::keyClick(&form, Qt::Key_Up);
    QTest::keyClick(&form, Qt::Key_Right);
    QTest::keyClick(&form, Qt::Key_Left);
    QTest::keyClick(&form, Qt::Key_Space);
    // The order counts as well as the text: Up, Right, Left and Space each send exactly one
    // command. Up also moves the bar by one, from 33 to 34.
    EXPECT_EQ(sentLines(sent),
              (QStringList{"volume +1 0", " seek +10 0", " seek -10 0", " pause "}));
    EXPECT_EQ(form.VolumeBar->value(), 34);
    EXPECT_EQ(form.Player->MplayerStatus(), psPaused);
    // A click on the volume bar sets the level under it.
    QTest::mouseClick(form.VolumeBar, Qt::LeftButton, {}, QPoint(form.VolumeBar->width() / 2, 5));
    // MPlayer resumes on an ordinary slave command, so the prefix is what holds the pause made
    // with Space above. Half of the bar's width is level 50, and the final non-zero argument makes
    // it an absolute level instead of a step.
    EXPECT_EQ(sentLines(sent).last(), "pausing_keep volume 50 2"); // stays paused
    EXPECT_EQ(form.VolumeBar->value(), 50);
    QTest::keyClick(&form, Qt::Key_S);
    EXPECT_EQ(sentLines(sent).last(), " quit ");
    form.close();
    // The level is read back after closing. The default of 0 differs from 50, so a missing entry
    // would fail the test.
    EXPECT_EQ(TIniFile(context.InfoDatPath).ReadInteger("Options", "Player", 0), 50);
}

TEST_F(PreviewWindow, MissingMPlayerIsReported) {
    context.MPlayerPath = dir.filePath("MEncoder/mplayer");
    TPreviewForm form(context);
    EXPECT_FALSE(form.Preview1Click(0));
    ASSERT_EQ(services.ui.messages.size(), 1);
    EXPECT_EQ(services.ui.messages[0].text, "Cannot find Mplayer.exe!");
    EXPECT_EQ(services.ui.messages[0].caption, "Error");
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(main.isEnabled());
    EXPECT_FALSE(form.Preview1Click(5)); // no such row: nothing at all
    EXPECT_EQ(services.ui.messages.size(), 1);
}

// While MPlayer builds its font cache the windows say so instead of seeming stuck.
TEST_F(PreviewWindow, FontCacheNotice) {
    context.MPlayerPath = fontCacheMPlayer();
    TPreviewForm form(context);
    ASSERT_TRUE(form.Preview1Click(0));
    ASSERT_TRUE(testutil::waitFor(
        [&] { return form.windowTitle() == "MPlayer is creating font chache please wait..."; },
        30000));
    QTest::mouseClick(form.PauseBtn, Qt::LeftButton); // any command: playing again
    ASSERT_TRUE(
        testutil::waitFor([&] { return form.windowTitle() == "Preview [player_red.mp4]"; }, 30000));
    form.close();

    // The small player sits inside the main window, so its notice is a label instead of a window
    // title. As with Preview, the next command, here a second click on Play, takes the notice
    // away.
    TSmallPlayer panel(context, &main);
    QTest::mouseClick(panel.PlayBtn, Qt::LeftButton);
    ASSERT_TRUE(testutil::waitFor([&] { return !panel.NoticeLabel->isHidden(); }, 30000));
    QTest::mouseClick(panel.PlayBtn, Qt::LeftButton);
    ASSERT_TRUE(testutil::waitFor([&] { return panel.NoticeLabel->isHidden(); }, 30000));
    EXPECT_TRUE(testutil::waitFor([&] { return panel.PositionBar->value() == 3; }, 30000));
}

using TrimWindow = PlayerWindowTest;

TEST_F(TrimWindow, InvalidSavedRangeIsRefused) {
    // Start equal to end is the edge case: a range of no length is refused before the window
    // opens, so the main window stays enabled. One second, as in 3 to 4, is still accepted.
    list->item(0).StartPosition = 5;
    list->item(0).EndPosition = 5;
    TRangeEditorForm form(context);
    EXPECT_FALSE(form.EditRangeBtnClick());
    ASSERT_EQ(services.ui.messages.size(), 1);
    EXPECT_EQ(services.ui.messages[0].text, "Invalid range values!");
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(main.isEnabled());
}

TEST_F(TrimWindow, BarsAndButtonsEditTheRangeAndNoKeepsTheItem) {
    // A length of 100 makes the bars easy to work out: half the width is 50 seconds, and the full
    // range reads 00:01:40.
    list->item(0).ConstDuration = 100;
    list->item(0).EndPosition = 100;
    TRangeEditorForm form(context);
    ASSERT_TRUE(form.EditRangeBtnClick());
    EXPECT_FALSE(main.isEnabled());
    EXPECT_EQ(form.EndEdit->text(), "00:01:40");
    // A click at the middle of the end bar: end 50; "-1 sec" on the end: 49.
    QTest::mouseClick(form.EndBar, Qt::LeftButton, {}, QPoint(form.EndBar->width() / 2, 5));
    EXPECT_EQ(form.EndValue, 50);
    QTest::mouseClick(form.EndBackBtn, Qt::LeftButton);
    EXPECT_EQ(form.EndValue, 49);
    EXPECT_EQ(form.EndEdit->text(), "00:00:49");
    // Position 60 as start is refused: not below the end.
    form.PositionBar->setValue(60);
    // The end is 49 by now, so 60 leaves the start at 0, while 10 lies below the end and is taken.
    QTest::mouseClick(form.StartBtn, Qt::LeftButton);
    EXPECT_EQ(form.StartValue, 0);
    form.PositionBar->setValue(10);
    QTest::mouseClick(form.StartBtn, Qt::LeftButton);
    EXPECT_EQ(form.StartValue, 10);
    EXPECT_EQ(form.StartEdit->text(), "00:00:10");

    services.ui.answers = {TAnswer::No};
    form.close();
    ASSERT_EQ(services.ui.questions.size(), 1);
    EXPECT_EQ(services.ui.questions[0].text, RangeQuestion);
    ASSERT_TRUE(testutil::waitFor([&] { return !form.isVisible(); }, 10000));
    EXPECT_EQ(list->item(0).StartPosition, 0);
    EXPECT_EQ(list->item(0).EndPosition, 100);
    // As with the delays, the row shows the edited range, 49 - 10 = 39 seconds, although No left
    // the item at 0 to 100.
    EXPECT_EQ(list->rowText(0, TMediaList::DurationColumn), "00:00:39");
    EXPECT_TRUE(main.isEnabled());
}

// The start and end boxes take typed times within the buttons' limits; a refused
// time says why and the box shows the range again; saving says what was saved.
TEST_F(TrimWindow, TypedTimesWithinTheLimitsAndSaveSaysSo) {
    list->item(0).ConstDuration = 100;
    list->item(0).EndPosition = 100;
    TRangeEditorForm form(context);
    ASSERT_TRUE(form.EditRangeBtnClick());
    EXPECT_FALSE(form.StartEdit->isReadOnly());
    EXPECT_FALSE(form.EndEdit->isReadOnly());
    // Types as a user would: selecting everything makes the first key replace the old time, and
    // Return ends the entry.
    const auto type = [](QLineEdit *edit, const QString &text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    };
    type(form.EndEdit, "1:05"); // minutes and seconds
    EXPECT_EQ(form.EndValue, 65);
    EXPECT_EQ(form.EndBar->value(), 65);
    EXPECT_EQ(form.EndEdit->text(), "00:01:05");
    // The end is typed first and the start second. The resulting 12 and 65 are the limits that the
    // refused entries below run into.
    type(form.StartEdit, "00:00:12");
    EXPECT_EQ(form.StartValue, 12);
    EXPECT_EQ(form.StartBar->value(), 12);
    EXPECT_TRUE(form.StatusLabel->text().isEmpty());

    // In order: a start equal to the end (65), text that is no time, an end equal to the start
    // (12), an end of 101 seconds where the file has 100, seconds above 59, and a negative time.
    const struct {
        bool start;
        const char *typed;
    } refused[] = {{true, "00:01:05"},  {true, "abc"},   {false, "00:00:12"},
                   {false, "00:01:41"}, {false, "0:75"}, {true, "-3"}};
    // A refused entry must leave both values and both boxes as they were, so each case starts
    // again from 12 and 65. The typed text is added to a failure to tell which case it was.
    for (const auto &r : refused) {
        type(r.start ? form.StartEdit : form.EndEdit, r.typed);
        EXPECT_EQ(form.StartValue, 12) << r.typed;
        EXPECT_EQ(form.EndValue, 65) << r.typed;
        EXPECT_EQ(form.StartEdit->text(), "00:00:12") << r.typed;
        EXPECT_EQ(form.EndEdit->text(), "00:01:05") << r.typed;
        EXPECT_TRUE(form.StatusLabel->text().contains(r.typed)) << r.typed;
        EXPECT_TRUE(form.StatusLabel->text().contains("hh:mm:ss"))
            << form.StatusLabel->text().toStdString();
    }
    QTest::mouseClick(form.SaveBtn, Qt::LeftButton);
    EXPECT_EQ(list->item(0).StartPosition, 12);
    EXPECT_EQ(list->item(0).EndPosition, 65);
    // The time in brackets is the length of the range: 65 - 12 = 53 seconds.
    EXPECT_EQ(form.StatusLabel->text(), "Saved: 00:00:12 to 00:01:05 (00:00:53).");
    EXPECT_TRUE(form.StatusLabel->isVisible());
    form.close(); // saved: no question
    EXPECT_TRUE(services.ui.questions.isEmpty());
    ASSERT_TRUE(testutil::waitFor([&] { return !form.isVisible(); }, 10000));
}

TEST_F(TrimWindow, OneSecondRangeAndResetAskOnClose) {
    list->item(0).StartPosition = 3;
    list->item(0).EndPosition = 4;
    TRangeEditorForm form(context);
    ASSERT_TRUE(form.EditRangeBtnClick());
    // The range 3 to 4 is already the shortest allowed. Moving the start forward would give 4 to 4
    // and moving the end back 3 to 3, so both clicks must change nothing.
    QTest::mouseClick(form.StartForwardBtn, Qt::LeftButton);
    QTest::mouseClick(form.EndBackBtn, Qt::LeftButton);
    EXPECT_EQ(form.StartValue, 3);
    EXPECT_EQ(form.EndValue, 4);
    // Reset widens the range to the whole file, 0 to 8, but only in the window. The item keeps its
    // old end until the question on closing is answered with Yes.
    QTest::mouseClick(form.ClearBtn, Qt::LeftButton);
    EXPECT_EQ(form.StartValue, 0);
    EXPECT_EQ(form.EndValue, 8);
    EXPECT_EQ(form.EndEdit->text(), "00:00:08");
    EXPECT_EQ(list->item(0).EndPosition, 4); // not stored yet
    services.ui.answers = {TAnswer::Yes};
    form.close();
    EXPECT_EQ(services.ui.questions.size(), 1);
    ASSERT_TRUE(testutil::waitFor([&] { return !form.isVisible(); }, 10000));
    EXPECT_EQ(list->item(0).StartPosition, 0);
    EXPECT_EQ(list->item(0).EndPosition, 8);
}

TEST_F(TrimWindow, SavedRangeIsWhatPlaysNext) {
    TRangeEditorForm form(context);
    ASSERT_TRUE(form.EditRangeBtnClick());
    EXPECT_TRUE(form.Player->GetCommandLine().contains(" -ss 0 -endpos 8 "));
    ASSERT_TRUE(testutil::waitFor([&] { return form.Player->MplayerProgress() >= 2; }, 60000));
    // The step button moves playback back 1 second and leaves it paused.
    QSignalSpy sent(form.Player, &TPlayer::commandSent);
    QTest::mouseClick(form.StepSecondBackBtn, Qt::LeftButton);
    // The seek goes out before the pause. MPlayer's pause command is a toggle, so a single one
    // after the seek leaves the playing clip paused.
    EXPECT_EQ(sentLines(sent), (QStringList{" seek -1 0", " pause "}));
    EXPECT_EQ(form.Player->MplayerStatus(), psPaused);
    QTest::mouseClick(form.StartForwardBtn, Qt::LeftButton);
    QTest::mouseClick(form.StartForwardBtn, Qt::LeftButton);
    QTest::mouseClick(form.EndBackBtn, Qt::LeftButton);
    QTest::mouseClick(form.SaveBtn, Qt::LeftButton);
    // Two steps forward from 0 give 2 and one step back from 8 gives 7. The next playback
    // therefore starts at 2 with a length of 5.
    EXPECT_EQ(list->item(0).StartPosition, 2);
    EXPECT_EQ(list->item(0).EndPosition, 7);
    // The range reaches MPlayer on its command line, so the saved one can only show in a newly
    // started process. The old process has to be gone before Play is clicked.
    form.Player->Stop();
    ASSERT_TRUE(testutil::waitFor([&] { return !form.Player->IsRunning(); }, 10000));
    QTest::mouseClick(form.PlayBtn, Qt::LeftButton);
    EXPECT_TRUE(form.Player->GetCommandLine().contains(" -ss 2 -endpos 5 "));
    const qint64 pid = form.Player->ProcessId();
    form.close();
    EXPECT_TRUE(services.ui.questions.isEmpty());
    EXPECT_TRUE(testutil::waitFor([&] { return !alive(pid); }, 5000));
}

using SmallPlayerPanel = PlayerWindowTest;

TEST_F(SmallPlayerPanel, PlayPausesAndResumesMuteAndStop) {
    TSmallPlayer panel(context, &main);
    EXPECT_EQ(panel.VolumeBar->value(), 20); // no saved level yet
    QTest::mouseClick(panel.PlayBtn, Qt::LeftButton);
    EXPECT_EQ(panel.MainPlayer->MplayerStatus(), psPlaying);
    EXPECT_EQ(panel.PositionBar->maximum(), 8);
    ASSERT_TRUE(testutil::waitFor([&] { return panel.PositionBar->value() >= 1; }, 60000));
    // One button does three things depending on the player's state: the first click started
    // playback, this one pauses it, and the next resumes it.
    QTest::mouseClick(panel.PlayBtn, Qt::LeftButton);
    EXPECT_EQ(panel.MainPlayer->MplayerStatus(), psPaused);
    QTest::mouseClick(panel.PlayBtn, Qt::LeftButton);
    EXPECT_EQ(panel.MainPlayer->MplayerStatus(), psPlaying);

    QSignalSpy sent(panel.MainPlayer, &TPlayer::commandSent);
    QTest::mouseClick(panel.VolumeDownBtn, Qt::LeftButton); // mute
    EXPECT_EQ(panel.VolumeBar->value(), 0);
    QTest::mouseClick(panel.VolumeDownBtn, Qt::LeftButton); // sound back
    EXPECT_EQ(panel.VolumeBar->value(), 20);
    // Muting sends level 0 but keeps the former level, which the second click brings back as 20.
    // Both are absolute levels, so the bar and MPlayer agree afterwards.
    EXPECT_EQ(sentLines(sent), (QStringList{" volume 0 2", " volume 20 2"}));

    QSignalSpy trim(&panel, &TSmallPlayer::trimRequested);
    // Taken before the click, which stops playback. The status must be stopped as soon as the
    // click returns, while the process gets up to 5 seconds to end.
    const qint64 pid = panel.MainPlayer->ProcessId();
    QTest::mouseClick(panel.CutBtn, Qt::LeftButton); // stops, then asks for the trim window
    EXPECT_EQ(trim.count(), 1);
    EXPECT_EQ(panel.MainPlayer->MplayerStatus(), psStopped);
    EXPECT_EQ(panel.PositionBar->value(), 0);
    EXPECT_TRUE(testutil::waitFor([&] { return !alive(pid); }, 5000));
}

TEST_F(SmallPlayerPanel, NothingWithoutASelectedRow) {
    // With -1 there is no selected row. The click on Play must then leave the status at stopped
    // and start no process, so both are checked.
    selected = -1;
    TSmallPlayer panel(context, &main);
    QTest::mouseClick(panel.PlayBtn, Qt::LeftButton);
    EXPECT_EQ(panel.MainPlayer->MplayerStatus(), psStopped);
    EXPECT_FALSE(panel.MainPlayer->IsRunning());
}
} // namespace

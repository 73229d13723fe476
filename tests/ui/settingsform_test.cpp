/*
 * Drives the settings window, the about window and the run-button skins through their real widgets
 * and checks what reaches the model, the disk and the screen. An edit in a control goes straight
 * into a TSettings object, and that object is written to info.dat when the window closes or after
 * a confirmed reset. A restart is played by building a fresh TSettings and a fresh form on the
 * same path, so that saved values can only come from the file. Questions, messages and opened
 * links go to scripted services that supply answers and record what was asked. The processor count
 * override, the tray switch, the shared TSettings instance and the application style sheet outlive
 * a test, so the tests that change them put them back.
 */
#include "aboutform.h"
#include "app/branding.h"
#include "mainform.h"
#include "settings/inifile.h"
#include "settings/settings.h"
#include "settingsform.h"
#include "skin.h"
#include "testapp.h"
#include "testutil.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Per-test surroundings: info.dat lies in a temporary folder of its own, so one test's saved
// settings cannot show up as another's defaults.
struct Fixture {
    testutil::ScopedUserFolders folders;
    testutil::ScopedServices services;
    QTemporaryDir dir;
    // Must stay declared after dir, because its initialiser calls dir and members are built in
    // declaration order. Nothing here creates the Vantri sub-folder, so the first save has to cope
    // with a folder that does not exist yet.
    QString infoDat = dir.filePath("Vantri/info.dat");
};

// Finds the caption through the label's buddy, the link a form layout sets between a text label
// and its field. With no such label the result is an empty string, so a comparison fails with a
// readable message.
QString Label(QWidget *form, QWidget *field) {
    // The caption in front of a control in a form layout.
    for (QLabel *label : form->findChildren<QLabel *>())
        if (label->buddy() == field)
            return label->text();
    return {};
}

// The expected thread count must not depend on the machine, so the processor count is fixed at 6
// before the settings and the form are built. The list runs to 16 entries and has to open on "6".
TEST(SettingsForm, FirstStartShowsTheDefaults) {
    Fixture f;
    TSettings::SetProcessorCountOverride(6);
    TSettings settings;
    TSettingsForm form(settings, f.infoDat, "Vantri");
    // The override is static and would carry over into later tests. It can go as soon as the form
    // is built, since the controls have been filled by then.
    TSettings::SetProcessorCountOverride(0);

    EXPECT_EQ(form.windowTitle(), "Settings");
    ASSERT_EQ(form.PageControl->count(), 4);
    const QStringList pages = {"General", "Subtitle", "Encoding", "Video Downloader"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(form.PageControl->tabText(i), pages[i]);

    EXPECT_TRUE(form.CheckUpdatesChckBtn->isChecked());
    EXPECT_EQ(form.DefaultAudioLangEdit->text(), "english;eng;en");
    EXPECT_EQ(Label(&form, form.DefaultSubLangEdit), "Default subtitle track language:");
    EXPECT_EQ(form.LangIdList->count(), 25);
    EXPECT_EQ(form.LangIdList->currentText(), "Unicode (Unicode)");
    EXPECT_GT(form.FontList->count(), 0); // fonts of the system's sub-folders
    EXPECT_EQ(form.FontList->currentIndex(), 0);
    EXPECT_EQ(form.AutoScaleList->currentText(), "Proportinal to video diagonal");
    EXPECT_EQ(form.DefScaleEdit->text(), "15");
    EXPECT_EQ(form.SubposBar->value(), 100);
    EXPECT_EQ(form.SubPosEdit->text(), "100");
    EXPECT_TRUE(form.SubSSABtn->isChecked());
    EXPECT_EQ(form.NumberOfThreadsList->count(), 16);
    EXPECT_EQ(form.NumberOfThreadsList->currentText(), "6");
    EXPECT_FALSE(form.ThreadChkBtn->isChecked());
    EXPECT_EQ(form.PostEncodeActionList->currentText(), "Nothing");
    EXPECT_EQ(form.PostEncodeActionList->count(), 6);
    EXPECT_EQ(form.OverwriteList->currentText(), "Add index");
    EXPECT_TRUE(form.DeleteUnfinBtn->isChecked());
    EXPECT_TRUE(form.x264Btn->isChecked());
    EXPECT_EQ(form.x264Btn->text(), "Use single process for x264 (recommended)");
    EXPECT_FALSE(form.FolderStructBtn->isChecked());
    EXPECT_FALSE(form.CopyDateBtn->isChecked());
    EXPECT_FALSE(form.DontTrimBtn->isChecked());
    EXPECT_TRUE(form.PlaySoundBtn->isChecked());
    EXPECT_EQ(form.PreferredFormatEdit->text(), "mp4, 1920x1080, DASH, video");
    EXPECT_EQ(form.DashVideoBtn->text(), "When a \"DASH\" video is selected download audio too");
    EXPECT_TRUE(form.DashVideoBtn->isChecked());
    EXPECT_EQ(form.ProcessCountBar->minimum(), 1);
    EXPECT_EQ(form.ProcessCountBar->maximum(), 8);
    // The count appears twice, on the bar and in the edit beside it; both have to start from the
    // same value.
    EXPECT_EQ(form.ProcessCountEdit->text(), "1");
    EXPECT_TRUE(form.DontDoubleDownloadBtn->isChecked());
    EXPECT_FALSE(form.DontPreviewImgBtn->isChecked());
}

TEST(SettingsForm, ControlsFeedTheModelAndClosingSaves) {
    Fixture f;
    TSettings settings;
    TSettingsForm form(settings, f.infoDat, "Vantri");
    QSignalSpy closed(&form, &TSettingsForm::closed);
    QSignalSpy trim(&settings, &TSettings::TrimChanged);
    form.ShowSettings(TSettingsForm::DownloaderPage);
    EXPECT_EQ(form.PageControl->currentIndex(), TSettingsForm::DownloaderPage);

    // Created only after the window is shown, so the count of 1 below belongs to the single list
    // change and not to signals sent while opening.
    QSignalSpy changed(&settings, &TSettings::Changed);
    form.NumberOfThreadsList->setCurrentIndex(2);
    EXPECT_EQ(changed.count(), 1); // readers of the model hear of every edit
    // Typing in the middle of an edit stays where the user types.
    form.DefaultAudioLangEdit->setCursorPosition(7);
    // "english" has seven letters, so the X lands just before the first semicolon and the cursor
    // should move from 7 to 8. Were the form to write the model's text back with setText on each
    // change, the cursor would jump to the end.
    form.DefaultAudioLangEdit->insert("X");
    EXPECT_EQ(form.DefaultAudioLangEdit->cursorPosition(), 8);
    EXPECT_EQ(settings.defaud, "englishX;eng;en");
    form.SubposBar->setValue(40);
    form.ProcessCountBar->setValue(5);
    form.PreferredFormatEdit->setText("webm");
    form.DontTrimBtn->setChecked(true);
    EXPECT_EQ(trim.count(), 1); // the Trim button is disabled at once
    form.DefScaleEdit->setText("22.5");
    form.FontList->setCurrentIndex(form.FontList->count() - 1);
    // The list counts from 1 while the model keeps the row: row 2 reads "3", ProcessCount() gives
    // 3, and the file holds ProcessNumber 2.
    EXPECT_EQ(settings.ProcessCount(), 3);
    EXPECT_EQ(form.SubPosEdit->text(), "40");
    EXPECT_EQ(form.ProcessCountEdit->text(), "5");
    EXPECT_EQ(settings.SubFontPath(), settings.Fonts.last().FontFilePath);

    // The run's post-encode choice and this list mirror each other.
    settings.SetPostEncodeAction(2);
    // Checks the direction from model to list; the next two lines check the one from list to
    // model.
    EXPECT_EQ(form.PostEncodeActionList->currentText(), "Open Output Folder");
    form.PostEncodeActionList->setCurrentIndex(4);
    EXPECT_EQ(settings.PostEncodeAction, 4);

    EXPECT_FALSE(QFile::exists(f.infoDat)); // nothing written before closing
    form.close();
    EXPECT_EQ(closed.count(), 1);
    // Read only after the close, which is what writes the file. The fallback of -1 is no valid
    // setting, so a missing key cannot pass for a saved one.
    const TIniFile ini(f.infoDat);
    EXPECT_EQ(ini.ReadInteger("Options", "ProcessNumber", -1), 2);
    EXPECT_EQ(ini.ReadInteger("Options", "SubPos", -1), 40);
    EXPECT_EQ(ini.ReadString("Options", "DefScale", ""), "22.5");
    EXPECT_EQ(ini.ReadInteger("options", "downloadcount", -1), 5);
    EXPECT_EQ(ini.ReadString("options", "downloadformat", ""), "webm");
    EXPECT_TRUE(ini.ReadBool("options", "trim", false));

    // A restart shows the saved values.
    TSettings next;
    // The new settings object is never given the path itself; building the form with it is what
    // loads the saved values.
    TSettingsForm again(next, f.infoDat, "Vantri");
    EXPECT_EQ(again.NumberOfThreadsList->currentText(), "3");
    EXPECT_TRUE(again.DontTrimBtn->isChecked());
    EXPECT_EQ(again.PostEncodeActionList->currentIndex(), 0); // never stored
    // The last font was picked above because, with more than one font installed, it differs from
    // the default row 0 and so shows that the choice was really restored.
    EXPECT_EQ(again.FontList->currentIndex(), again.FontList->count() - 1);
}

TEST(SettingsForm, WatchHostIsEditedSavedAndLoaded) {
    Fixture f;
    {
        // The block destroys this form and its settings before the second start below, leaving
        // info.dat as the only way for the host to get across.
        TSettings settings;
        TSettingsForm form(settings, f.infoDat, "Vantri");
        EXPECT_EQ(Label(&form, form.WatchHostEdit), "Playlist video host:");
        EXPECT_EQ(form.WatchHostEdit->text(), "https://www.youtube.com");
        // On the downloader page, beside the other downloader settings.
        EXPECT_TRUE(form.PageControl->widget(TSettingsForm::DownloaderPage)
                        ->isAncestorOf(form.WatchHostEdit));
        form.ShowSettings(TSettingsForm::DownloaderPage);
        form.WatchHostEdit->setText("http://127.0.0.1:8080");
        EXPECT_EQ(settings.watchhost, "http://127.0.0.1:8080");
        form.close();
        const TIniFile ini(f.infoDat);
        EXPECT_EQ(ini.ReadString("options", "watchhost", ""), "http://127.0.0.1:8080");
    }
    {
        // A restart shows the saved host; a key written in capitals counts too.
        TSettings settings;
        TSettingsForm form(settings, f.infoDat, "Vantri");
        EXPECT_EQ(form.WatchHostEdit->text(), "http://127.0.0.1:8080");
        const QString other = f.dir.filePath("other.dat");
        QFile file(other);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[OPTIONS]\r\nWATCHHOST=http://example.org\r\n");
        file.close();
        // Loads into the model while the form is already open, without going through the form. The
        // edit must follow the model by itself, and the upper-case section and key must match the
        // lower-case names used for saving.
        settings.LoadSettingsFile(other);
        EXPECT_EQ(form.WatchHostEdit->text(), "http://example.org");
    }
}

// The remote hosts box edits the "remotehosts" key: several lines, blank lines,
// comments, backslashes and trailing blanks come back exactly after a restart, and the
// key stays one line of info.dat.
TEST(SettingsForm, RemoteHostsAreEditedSavedAndLoadedExactly) {
    Fixture f;
    // Each part is a trap for the one-line encoding: an empty line, an equals sign inside a value,
    // two trailing blanks, non-ASCII letters and a final line break. The key path contains a
    // backslash followed by the letter n, which would come back as a line break if backslashes
    // were not escaped as well.
    const QString hosts =
        QStringLiteral("# farm \\ two hosts\n2/alpha\n/srv/media = /mnt/my media\n"
                       "\n3/ssh -p 2222 -i C:\\keys\\a\\nb.key me@beta  \n"
                       "Grüße\n");
    {
        TSettings settings;
        TSettingsForm form(settings, f.infoDat, "Vantri");
        EXPECT_TRUE(form.RemoteHostsEdit->toPlainText().isEmpty());
        EXPECT_TRUE(form.PageControl->widget(TSettingsForm::EncodingPage)
                        ->isAncestorOf(form.RemoteHostsEdit));
        form.ShowSettings(TSettingsForm::EncodingPage);
        form.RemoteHostsEdit->setPlainText(hosts);
        EXPECT_EQ(settings.remotehosts, hosts);
        form.close();
        QFile saved(f.infoDat);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        int keyLines = 0;
        // Looks at the raw bytes instead of asking TIniFile, and lower-cases them so the key's
        // spelling does not matter. Six lines of text must still give one "remotehosts=" line.
        for (const QByteArray &line : saved.readAll().split('\n'))
            keyLines += line.toLower().startsWith("remotehosts=") ? 1 : 0;
        EXPECT_EQ(keyLines, 1);
    }
    {
        TSettings settings;
        TSettingsForm form(settings, f.infoDat, "Vantri");
        EXPECT_EQ(form.RemoteHostsEdit->toPlainText(), hosts);
        // The model is compared as well as the box, since a text widget could alter the text on
        // its way in or out.
        EXPECT_EQ(settings.remotehosts, hosts);
        // Emptied, it is saved empty: the next start has no hosts.
        form.RemoteHostsEdit->clear();
        form.close();
    }
    // Third start, after the emptied box was saved: the old hosts must not survive in the file as
    // a leftover key.
    TSettings settings;
    TSettingsForm form(settings, f.infoDat, "Vantri");
    EXPECT_TRUE(form.RemoteHostsEdit->toPlainText().isEmpty());
    EXPECT_TRUE(settings.remotehosts.isEmpty());
}

// The parallel download count takes typing and the arrow keys, within 1 to 8.
TEST(SettingsForm, ParallelDownloadCountTakesTypingAndArrowKeys) {
    Fixture f;
    TSettings settings;
    TSettingsForm form(settings, f.infoDat, "Vantri");
    form.ShowSettings(TSettingsForm::DownloaderPage);
    QLineEdit *edit = form.ProcessCountEdit;
    EXPECT_FALSE(edit->isReadOnly());
    edit->setFocus();
    // The edit starts at "1", so without selecting it first the typed digit would join the old one
    // into a two-digit number outside the range.
    edit->selectAll();
    QTest::keyClicks(edit, "6");
    EXPECT_EQ(form.ProcessCountBar->value(), 6);
    EXPECT_EQ(settings.downloadcount, 6);
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(edit->text(), "7");
    EXPECT_EQ(settings.downloadcount, 7);
    // The value is 7 here: the first press reaches 8 and the second has to leave it there.
    QTest::keyClick(edit, Qt::Key_Up);
    QTest::keyClick(edit, Qt::Key_Up); // the top is 8
    EXPECT_EQ(settings.downloadcount, 8);
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(edit->text(), "7");
    // Out of range typing is refused; the bar keeps its value.
    edit->selectAll();
    // 9 lies just above the range and the 0 typed below just under it. The bar and the model must
    // both stay at 7, the last accepted value.
    QTest::keyClicks(edit, "9");
    EXPECT_EQ(form.ProcessCountBar->value(), 7);
    edit->selectAll();
    QTest::keyClicks(edit, "0");
    EXPECT_EQ(form.ProcessCountBar->value(), 7);
    EXPECT_EQ(settings.downloadcount, 7);
}

TEST(SettingsForm, ResetAsksThenRestoresAndWrites) {
    Fixture f;
    // Stays in force until after the confirmed reset, because the reset takes the default thread
    // count from the processor count. With 4 processors the list must return to "4", which is
    // stored as row 3.
    TSettings::SetProcessorCountOverride(4);
    TSettings settings;
    TSettingsForm form(settings, f.infoDat, "Vantri");
    form.NumberOfThreadsList->setCurrentIndex(0);
    form.ThreadChkBtn->setChecked(true);
    form.CheckUpdatesChckBtn->setChecked(false);
    form.LangIdList->setCurrentIndex(7);
    form.DefScaleEdit->setText("40");
    form.SubposBar->setValue(3);
    form.PostEncodeActionList->setCurrentIndex(3);
    form.AutoScaleList->setCurrentIndex(1); // not part of a reset
    form.x264Btn->setChecked(false);        // not part of a reset

    // Refusing comes first: the question is asked once, the edits stay in the controls and no file
    // appears. Only then is the same reset confirmed through the button.
    f.services.ui.answers = {TAnswer::No};
    form.ResetClick();
    ASSERT_EQ(f.services.ui.questions.size(), 1);
    EXPECT_EQ(f.services.ui.questions[0].caption, "Reset");
    EXPECT_EQ(f.services.ui.questions[0].text, "Reset all settings to their default values?");
    EXPECT_EQ(form.LangIdList->currentIndex(), 7);
    EXPECT_FALSE(QFile::exists(f.infoDat));

    f.services.ui.answers = {TAnswer::Yes};
    form.ResetBtn->click();
    TSettings::SetProcessorCountOverride(0);
    EXPECT_EQ(form.NumberOfThreadsList->currentText(), "4");
    EXPECT_FALSE(form.ThreadChkBtn->isChecked());
    EXPECT_TRUE(form.CheckUpdatesChckBtn->isChecked());
    EXPECT_EQ(form.LangIdList->currentIndex(), 0);
    EXPECT_EQ(form.FontList->currentIndex(), 0);
    EXPECT_EQ(form.DefScaleEdit->text(), "15");
    EXPECT_EQ(form.SubposBar->value(), 100);
    EXPECT_EQ(form.PostEncodeActionList->currentText(), "Nothing");
    EXPECT_EQ(form.AutoScaleList->currentIndex(), 1);
    EXPECT_FALSE(form.x264Btn->isChecked());
    // The form is still open here, so the file can only come from the reset and not from the save
    // on closing.
    const TIniFile ini(f.infoDat); // written right after the reset
    EXPECT_EQ(ini.ReadInteger("Options", "ProcessNumber", -1), 3);
    EXPECT_EQ(ini.ReadInteger("Options", "LangID", -1), 0);
    // The fallback is true, so a false result proves that the key was written and that the reset
    // left the unticked box alone.
    EXPECT_FALSE(ini.ReadBool("Options", "x264", true));
}

TEST(SettingsForm, SmallButtons) {
    Fixture f;
    TSettings::SetProcessorCountOverride(5);
    TSettings settings;
    int cleared = 0;
    // The settings object only forwards the request to this handler, so a counter is enough to see
    // that one click makes one call.
    settings.ClearTempFolderHandler = [&cleared] { ++cleared; };
    // A different program name from the other tests, which shows that the message text below is
    // built from the constructor's argument.
    TSettingsForm form(settings, f.infoDat, "Testa");
    // Row 11 reads "12", well away from the 5 that the button must restore. The override has to
    // last until after that click.
    form.NumberOfThreadsList->setCurrentIndex(11);
    form.ResetThreadBtn->click();
    EXPECT_EQ(form.NumberOfThreadsList->currentText(), "5");
    TSettings::SetProcessorCountOverride(0);
    form.ClearTempFolderBtn->click();
    EXPECT_EQ(cleared, 1);
    form.ThreadInfoClick();
    ASSERT_EQ(f.services.ui.messages.size(), 1);
    EXPECT_EQ(f.services.ui.messages[0].caption, "Info");
    EXPECT_EQ(f.services.ui.messages[0].text,
              "If you select this, Testa will try to use your PC's all CPU power.");
    // The scale edit takes numbers only; a half-typed value does not reach the model.
    form.DefScaleEdit->setText("");
    // The field is empty but the model keeps 15, the last complete number, so an unfinished edit
    // cannot be saved as an empty scale.
    EXPECT_EQ(settings.DefScale, "15");
}

// The windows as the program creates them: the Edit menu opens Settings on the
// page last shown while the main window waits; closing saves to the program's
// info.dat and asks for the option summary; "Do not use trimming" turns Trim off.
TEST(SettingsForm, WiredIntoTheMainWindow) {
    // Fixture is not used here: the main window takes its info.dat path from the frame's own
    // folders, which is the path checked further down.
    testutil::ScopedUserFolders folders;
    testutil::ScopedServices services;
    // Has to be set before the main window is built. The inner block ends before the switch is
    // turned back, so no window from this test is left by then.
    TMainForm::SetTrayDisabled(true);
    {
        TTestApp core(QStringLiteral("VantriSettings"));
        TBranding branding;
        branding.Name = "VantriSettings";
        branding.HelpHomePageLink = "https://example.org/";
        TMainForm main(core.frame, core.converter, branding);
        auto about = TAboutForm::CreateFor(branding, main);
        auto settingsForm = TSettingsForm::CreateFor(main);
        ASSERT_EQ(TSettingsForm::Current(), settingsForm.get());
        EXPECT_TRUE(main.SettingsAction->isEnabled());
        EXPECT_TRUE(main.AboutAction->isEnabled());
        int summaries = 0;
        QObject::connect(&core.frame, &TAppFrame::refreshOptionSummaryRequested,
                         [&] { ++summaries; });

        // Chosen before the window is opened, so that the later check shows that opening through
        // the menu keeps the page instead of going back to the first.
        settingsForm->PageControl->setCurrentIndex(TSettingsForm::EncodingPage);
        main.SettingsAction->trigger();
        EXPECT_TRUE(settingsForm->isVisible());
        EXPECT_EQ(settingsForm->windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(settingsForm->PageControl->currentIndex(), TSettingsForm::EncodingPage);
        // Switched on by hand first; if the action were disabled already, the check after ticking
        // the box would prove nothing.
        main.TrimAction->setEnabled(true);
        settingsForm->DontTrimBtn->setChecked(true);
        EXPECT_FALSE(main.TrimAction->isEnabled());
        settingsForm->close();
        EXPECT_EQ(summaries, 1);
        EXPECT_TRUE(TIniFile(core.frame.Folders().InfoDat()).ReadBool("options", "trim", false));
        // Destroyed explicitly while the main window still exists, to check that Current() drops
        // to null and does not keep a dangling pointer.
        settingsForm.reset();
        EXPECT_EQ(TSettingsForm::Current(), nullptr);
        // The window worked on the settings instance shared by the whole process, so the trimming
        // choice is undone for the tests that follow.
        TSettings::Instance().SetTrim(false);
    }
    TMainForm::SetTrayDisabled(false);
}

TEST(AboutForm, ShowsBrandingAndOpensHomepage) {
    testutil::ScopedServices services;
    TBranding b;
    b.Name = "Vantri";
    b.Version = "1.2.3";
    b.Copyright = "Vantri developers";
    b.HelpHomePageLink = "https://example.org/home";
    TAboutForm about(b);
    EXPECT_EQ(about.windowTitle(), "About");
    EXPECT_TRUE(about.isModal());
    EXPECT_EQ(about.NameLabel->text(), "Vantri");
    EXPECT_EQ(about.VersionLabel->text(), "Version 1.2.3");
    EXPECT_EQ(about.CopyrightLabel->text(),
              QString("Copyright \u00A9 %1 Vantri developers").arg(QDate::currentDate().year()));
    EXPECT_FALSE(about.IconImage->pixmap().isNull());
    EXPECT_EQ(about.VisitHomepageBtn->text(), "Visit Homepage");
    about.VisitHomepageBtn->click();
    // The desktop service records the link instead of starting a browser, so the exact address can
    // be compared.
    EXPECT_EQ(services.desktop.opened, QStringList({"https://example.org/home"}));

    b.HelpHomePageLink.clear();
    // Applies the changed branding to the window that already exists: with no homepage link there
    // is nothing to open, so the button must be disabled.
    about.ApplyBranding(b);
    EXPECT_FALSE(about.VisitHomepageBtn->isEnabled());
}

// True when the middle of the button is clearly blue (the highlighted style).
bool LooksHighlighted(QPushButton &button) {
    button.resize(120, 32);
    // The button is never shown, and Qt normally applies style sheets when a widget is first
    // polished, so this is forced before the picture is taken.
    button.ensurePolished();
    const QImage image = button.grab().toImage();
    // At a scale of one this is the pixel at 20, 16 of a 120 by 32 button: halfway down but left
    // of the centred caption, so the letters do not affect the colour.
    const QColor c = image.pixelColor(image.width() / 6, image.height() / 2);
    // Grey and white have nearly equal red and blue and fall short of the margin of 60; only a
    // distinct blue passes.
    return c.blue() > c.red() + 60;
}

TEST(Skin, RunButtonsFollowTheSkin) {
    TBranding b;
    // Goes through the first three built-in skins; only the one at index 2 gives the run buttons
    // the highlighted look.
    for (int i = 0; i < 3; ++i) {
        b.Skin = TBranding::BuiltInSkins().at(i);
        Skin::ApplySkin(b);
        for (const QString &name : Skin::RunButtonNames()) {
            QPushButton run("Start");
            run.setObjectName(name); // created after the skin was applied
            EXPECT_EQ(LooksHighlighted(run), i == 2) << name.toStdString() << " skin " << i;
        }
        // The counter-check: a button whose name is not a run button's must stay plain under the
        // same skins, or the style would be reaching every button.
        QPushButton other("Add");
        other.setObjectName("AddBtn");
        EXPECT_FALSE(LooksHighlighted(other));

        // Has no object name, so a rule chosen by name cannot reach it; its look has to come from
        // the direct call.
        QPushButton single("Start");
        Skin::ApplyRunButtonStyle(&single, b);
        EXPECT_EQ(LooksHighlighted(single), i == 2);
    }
    b.Skin.clear();
    Skin::ApplySkin(b); // back to ordinary buttons for the other tests
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
}

} // namespace

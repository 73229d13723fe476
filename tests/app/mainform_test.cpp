// The main window shell: branding of the tabs, the tray, the window position,
// the deferred goup start, the closing sequence and rendering to PNG.
#include "app/branding.h"
#include "app/desktop.h"
#include "app/services.h"
#include "conversionpanel.h"
#include "convertertab.h"
#include "effectform.h"
#include "encode/optionlists.h"
#include "logform.h"
#include "mainform.h"
#include "media/mediaadder.h"
#include "qtuserinterface.h"
#include "run/conversionrun.h"
#include "run/jobslot.h"
#include "screenshots.h"
#include "settings/settings.h"
#include "testapp.h"
#include "testutil.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

using testutil::ScopedServices;
using testutil::ScopedUserFolders;

namespace {

// Several tests spell this name out in the texts they expect, such as "Open VantriTest" and the
// exit question, so a change here needs the same change there.
const QString kTitle = QStringLiteral("VantriTest");

// Sets the home page link and no other help link, so tests can check one enabled and one disabled
// Help item. The caption order gives the tab indexes: 0 converter, 1 downloader, 2 ripper.
TBranding brandingWithTabs() {
    TBranding b;
    b.Name = kTitle;
    b.TabCaption = {QStringLiteral("Video/Audio Converter"), QStringLiteral("Video Downloader"),
                    QStringLiteral("DVD Ripper")};
    b.HelpHomePageLink = QStringLiteral("https://example.org/");
    return b;
}

// Holds the install folder override for one scope. The destructor sets an empty override and not
// the earlier one, so do not nest two of these.
struct InstallOverride {
    explicit InstallOverride(const QString &dir) { TToolPaths::SetInstallDirOverride(dir); }
    ~InstallOverride() { TToolPaths::SetInstallDirOverride(QString()); }
};

// Gives each test its own user folders, replaced services and application core. Forms are locals
// of the test body, so they are gone before TearDown runs, while the core they refer to still
// exists.
class MainFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The flag is static and would carry over from one test to the next, so it is reset both
        // here and in TearDown.
        TMainForm::SetTrayDisabled(false);
        core = std::make_unique<TTestApp>(kTitle);
        // Tests create files directly in this folder and expect pos.dat there, so it has to exist
        // before a form closes.
        QDir().mkpath(core->frame.Folders().AppData);
    }
    void TearDown() override {
        // Delivers events still queued after the test body, while the core and the replaced
        // services are alive.
        QApplication::processEvents();
        TMainForm::SetTrayDisabled(false);
    }

    // Members are destroyed in reverse order: the core goes first, then the services, then the
    // folders. Keep the core last so that it never outlives what it was built on.
    ScopedUserFolders folders;
    ScopedServices services;
    std::unique_ptr<TTestApp> core;
};

} // namespace

TEST_F(MainFormTest, TabsTakeCaptionsAndVisibilityFromTheBranding) {
    TBranding b = brandingWithTabs();
    b.TabVisible = {true, false, true};
    b.TabCaption[2] = QStringLiteral("Rip a DVD");
    TMainForm form(core->frame, core->converter, b);
    EXPECT_EQ(form.windowTitle(), kTitle);
    // Hiding a tab does not remove it: the count stays 3 and index 2 remains the ripper, so the
    // checks below can use fixed indexes.
    ASSERT_EQ(form.MainTabs->count(), 3);
    EXPECT_EQ(form.MainTabs->tabText(0), "Video/Audio Converter");
    EXPECT_EQ(form.MainTabs->tabText(2), "Rip a DVD");
    EXPECT_TRUE(form.MainTabs->isTabVisible(0));
    EXPECT_FALSE(form.MainTabs->isTabVisible(1));
    EXPECT_TRUE(form.MainTabs->isTabVisible(2));
    // Help items without a link in the branding are not offered.
    EXPECT_TRUE(form.HomepageAction->isEnabled());
    EXPECT_FALSE(form.HelpContentsAction->isEnabled());
    form.HomepageAction->trigger();
    // The replaced desktop records the links in a list instead of opening a browser. The list
    // grows with each request, which is why the button click below expects the same link twice.
    EXPECT_EQ(services.desktop.opened, QStringList{"https://example.org/"});
    // The Homepage button beside the tabs does the same, and is off without a link.
    ASSERT_NE(form.HomepageBtn, nullptr);
    EXPECT_TRUE(form.HomepageBtn->isEnabled());
    form.HomepageBtn->click();
    EXPECT_EQ(services.desktop.opened,
              (QStringList{"https://example.org/", "https://example.org/"}));
    TBranding noLink = b;
    noLink.HelpHomePageLink.clear();
    // A second form on the same core, differing only in the cleared link, shows that the button
    // and the menu item both depend on it.
    TMainForm bare(core->frame, core->converter, noLink);
    EXPECT_FALSE(bare.HomepageBtn->isEnabled());
    EXPECT_FALSE(bare.HomepageAction->isEnabled());
}

// A desktop that cannot open links (no xdg-open) gets a message naming the link and
// the missing opener, from the button and from the Help menu alike.
TEST_F(MainFormTest, HomepageWithoutAnOpenerSaysWhy) {
    TMainForm form(core->frame, core->converter, brandingWithTabs());
    EXPECT_TRUE(services.ui.messages.isEmpty());
    form.HomepageBtn->click(); // an opener: nothing to say
    EXPECT_TRUE(services.ui.messages.isEmpty());
    // From here on the replaced desktop reports failure. The click before this line was the
    // successful case and left the message list empty.
    services.desktop.openUrlResult = false;
    form.HomepageBtn->click();
    form.HomepageAction->trigger();
    // One message for the click and one for the menu item; the assertion also guards the indexing
    // below.
    ASSERT_EQ(services.ui.messages.size(), 2);
    EXPECT_EQ(services.ui.messages[0].caption, "Error");
    EXPECT_TRUE(services.ui.messages[0].text.contains("https://example.org/"));
    EXPECT_TRUE(services.ui.messages[0].text.contains("xdg-utils"));
}

// The desktop's own opener reports a missing xdg-open as a failure.
TEST(DesktopTest, OpenUrlFailsWithoutXdgOpen) {
    // An empty folder as the whole PATH means no xdg-open can be found, whatever is installed on
    // the machine.
    QTemporaryDir empty;
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", empty.path().toLocal8Bit());
    TDesktop desktop;
    const bool opened = desktop.openUrl(QStringLiteral("https://example.org/"));
    // PATH belongs to the whole process, so it is put back before the check and later tests find
    // their tools again.
    qputenv("PATH", path);
    EXPECT_FALSE(opened);
}

TEST_F(MainFormTest, EffectsButtonOpensTheFiltersWindowForTheWholeList) {
    // The override comes before the application object, so that object is built with the real
    // install folder in effect. The fixture's core was already built in SetUp, hence the separate
    // app.
    InstallOverride over(testutil::installDir());
    TTestApp app(kTitle);
    const QString dir = folders.root() + "/clips";
    QDir().mkpath(dir);
    // Two copies of one clip under different names, because the preview list is checked by file
    // name and order.
    const QStringList clips = {dir + "/first.mp3", dir + "/second.mp3"};
    for (const QString &clip : clips)
        ASSERT_TRUE(QFile::copy(testutil::clipAudioOnly(), clip));
    // Waits until both clips are in the media list, so the form starts on a filled list and the
    // filters window has two entries to show.
    ASSERT_EQ(testutil::addAndWait(app.converter.Adder(),
                                   [&] { return app.converter.Adder().AddFiles(clips); }),
              2);
    TMainForm form(app.frame, app.converter, brandingWithTabs());
    form.show();
    TEffectForm *filters = form.ConversionPanel->FiltersForm();
    ASSERT_NE(filters, nullptr);
    ASSERT_NE(form.ConverterTab->EffectsBtn, nullptr);
    EXPECT_EQ(form.ConverterTab->EffectsBtn->text(), "Effects");
    form.ConverterTab->EffectsBtn->click();
    EXPECT_TRUE(filters->isVisible());
    // The main window is disabled for as long as the filters window is open, and closing that
    // window has to enable it again.
    EXPECT_FALSE(form.isEnabled());
    ASSERT_EQ(filters->PreviewList->count(), 2);
    EXPECT_EQ(filters->PreviewList->itemText(0), "first.mp3");
    EXPECT_EQ(filters->PreviewList->itemText(1), "second.mp3");
    EXPECT_EQ(filters->PreviewList->currentIndex(), 0);
    filters->close();
    EXPECT_TRUE(form.isEnabled());
    form.close();
}

TEST_F(MainFormTest, LogsButtonShowsTheLogWindow) {
    TMainForm form(core->frame, core->converter, brandingWithTabs());
    // Connects the log window to this form. It is declared after the form and therefore destroyed
    // before it.
    const std::unique_ptr<TLogForm> logs = TLogForm::CreateFor(form);
    ASSERT_NE(form.LogsBtn, nullptr);
    EXPECT_FALSE(logs->isVisible());
    form.LogsBtn->click();
    EXPECT_TRUE(logs->isVisible());
    EXPECT_EQ(logs->windowTitle(), "Encoder Logs");
}

TEST_F(MainFormTest, MainMenuHasTheFourMenusAndCanBeLocked) {
    TMainForm form(core->frame, core->converter, brandingWithTabs());
    QStringList titles;
    // Removes the mnemonic marker, so a title such as "&File" compares as "File".
    for (QAction *a : form.menuBar()->actions())
        titles << a->text().remove('&');
    EXPECT_EQ(titles, QStringList({"File", "Edit", "Tools", "Help"}));
    // Locking works on the top-level menu actions, so each one is checked, and unlocking has to
    // bring all of them back.
    form.SetMainMenuEnabled(false);
    for (QAction *a : form.menuBar()->actions())
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    form.SetMainMenuEnabled(true);
    for (QAction *a : form.menuBar()->actions())
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
}

TEST_F(MainFormTest, TrayExitAsksAndOnlyYesClosesWithTheClosingSequence) {
    TMainForm form(core->frame, core->converter, brandingWithTabs());
    form.show();
    // The signal marks the start of the closing sequence, so its count tells how often the
    // sequence ran.
    QSignalSpy closing(&core->frame, &TAppFrame::closeQueryRequested);
    EXPECT_EQ(form.TrayOpenAction->text(), "Open VantriTest");

    // Queues the reply for the next question, so the replaced user interface answers without a
    // dialog. No must leave the window visible and the sequence untouched.
    services.ui.answers = {TAnswer::No};
    form.TrayExitAction->trigger();
    ASSERT_EQ(services.ui.questions.size(), 1);
    EXPECT_EQ(services.ui.questions[0].caption, "Warning");
    EXPECT_EQ(services.ui.questions[0].text, "Are you sure you want to exit VantriTest");
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(closing.count(), 0);

    services.ui.answers = {TAnswer::Yes};
    form.TrayExitAction->trigger();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(closing.count(), 1);
    // A second close does not run the sequence again.
    form.close();
    // The window is already closed here, so the count must stay at 1 and not reach 2.
    EXPECT_EQ(closing.count(), 1);
}

TEST_F(MainFormTest, WithoutATraySendToTrayMinimizesAndNoticesStillReachTheUser) {
    // Must come before the form is constructed: the test expects no tray icon to exist from the
    // start.
    TMainForm::SetTrayDisabled(true);
    TMainForm form(core->frame, core->converter, brandingWithTabs());
    form.show();
    EXPECT_EQ(form.TrayIcon, nullptr);
    form.SendToTray();
    EXPECT_TRUE(form.isMinimized());
    // The false result tells the caller that the notice was not shown, so another way of reaching
    // the user is needed.
    EXPECT_FALSE(form.ShowTrayNotice("Done", "All files converted", TMsgKind::Information));
    form.RestoreFromTray();
    EXPECT_FALSE(form.isMinimized());

    // The windowed user falls back to a message that does not block.
    TQtUserInterface ui;
    ui.setMainForm(&form);
    // Counted just before the notice, so that exactly one more top-level window afterwards is the
    // fallback message. Reaching the next line at all shows that the call did not wait for the
    // user.
    const int before = QApplication::topLevelWidgets().size();
    ui.trayNotice("Done", "All files converted", TMsgKind::Information);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), before + 1);
    // Closes the message found by its title, so it does not stay open for the following tests.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->windowTitle() == "Done")
            w->close();
}

TEST_F(MainFormTest, WindowPositionIsKeptInPosDat) {
    QSize chosen;
    {
        TMainForm form(core->frame, core->converter, brandingWithTabs());
        form.show();
        // A size of our own, whatever the contents need at least.
        chosen = form.minimumSizeHint().expandedTo(QSize(700, 500)) + QSize(31, 17);
        form.resize(chosen);
        // Lets the resize take effect before the close stores the size.
        QApplication::processEvents();
        form.close();
    }
    ASSERT_TRUE(QFileInfo::exists(core->frame.Folders().AppData + "pos.dat"));
    TMainForm again(core->frame, core->converter, brandingWithTabs());
    // Checked without showing the form, so the saved size has to be applied during construction.
    EXPECT_EQ(again.size(), chosen);
}

TEST_F(MainFormTest, FileExitSkipsTheClosingSequence) {
    TMainForm form(core->frame, core->converter, brandingWithTabs());
    form.show();
    QSignalSpy closing(&core->frame, &TAppFrame::closeQueryRequested);
    // This file stands for data of a run. It must still be there after File, Exit, as must the
    // count of 0 for the closing signal.
    const QString keep = core->frame.Folders().AppData + "run.tmp";
    QFile f(keep);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    form.ExitAction->trigger();
    // A further close after Exit must not start the sequence either.
    form.close();
    EXPECT_EQ(closing.count(), 0);
    EXPECT_TRUE(QFileInfo::exists(keep));
    // The position is saved even on this path, although the closing sequence is skipped.
    EXPECT_TRUE(QFileInfo::exists(core->frame.Folders().AppData + "pos.dat"));
}

TEST_F(MainFormTest, GoupIsStartedOnceAfterTheFirstShowingOnlyWhenPresent) {
    // The install folder starts empty, so the first form finds no goup and must start nothing.
    QTemporaryDir install;
    InstallOverride over(install.path());
    {
        TMainForm form(core->frame, core->converter, brandingWithTabs());
        form.show();
        // Two rounds, because handling the first events can queue more, and a deferred start may
        // be among those.
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_TRUE(services.desktop.started.isEmpty());
    }
    QFile goup(install.path() + "/goup");
    ASSERT_TRUE(goup.open(QIODevice::WriteOnly));
    // An empty file is enough: only its presence matters, since the replaced desktop records the
    // start and runs nothing.
    goup.close();
    TMainForm form(core->frame, core->converter, brandingWithTabs());
    QSignalSpy shown(&form, &TMainForm::firstShown);
    form.show();
    // The signal is emitted within show itself, before the event loop runs, whereas the start of
    // goup has to wait for the loop.
    EXPECT_EQ(shown.count(), 1);
    EXPECT_TRUE(services.desktop.started.isEmpty()); // not before the event loop runs
    QApplication::processEvents();
    QApplication::processEvents();
    // Hiding and showing again must not count as a first showing, so the signal stays at 1 and the
    // list of started programs at one entry.
    form.hide();
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(shown.count(), 1);
    // The recorded entry is the path followed by a space, so the space in the expected text is
    // part of the comparison.
    EXPECT_EQ(services.desktop.started, QStringList{install.path() + "/goup "});
}

TEST_F(MainFormTest, FirstShowingHandsTheCommandLineToTheCore) {
    // The upper-case extension checks that a list file is recognised whatever the case of its
    // ending.
    const QString list = folders.root() + "/batch.TXT";
    QFile f(list);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("/media/a.mp4\n");
    f.close();
    // Laid out like a real command line: the program name first, then the list file, then the
    // switch to start at once.
    core->frame.SetCommandLine({"vantri", list, "RunAsap"});
    TMainForm form(core->frame, core->converter, brandingWithTabs());
    // Both spies are set before the showing, because the requests are emitted during show and
    // would otherwise be missed.
    QSignalSpy lists(&core->frame, &TAppFrame::addFileListFileRequested);
    QSignalSpy starts(&core->frame, &TAppFrame::startConversionRequested);
    form.show();
    ASSERT_EQ(lists.count(), 1);
    EXPECT_EQ(lists.at(0).at(0).toString(), list);
    EXPECT_EQ(starts.count(), 1);
}

TEST_F(MainFormTest, WindowsRenderToPngWhetherShownOrNot) {
    QTemporaryDir out;
    TMainForm form(core->frame, core->converter, brandingWithTabs());
    // The size is at least the layout's minimum, so the picture can be compared with exactly this
    // size.
    const QSize chosen = form.minimumSizeHint().expandedTo(QSize(760, 560));
    form.resize(chosen);
    // Hidden: laid out and painted without being shown.
    const QString hidden = out.path() + "/hidden.png";
    ASSERT_TRUE(TScreenshots::grabWidget(&form, hidden));
    EXPECT_FALSE(form.isVisible());
    const QImage image(hidden);
    EXPECT_EQ(image.size(), chosen);
    // Not a blank picture: the tabs and menu draw something.
    QSet<QRgb> colours;
    // Every seventh pixel in both directions is enough: a 760 x 560 picture gives 109 x 80 = 8720
    // samples. A blank one would give a single colour.
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 3);

    form.show();
    // Writes one file per window into the folder and returns the paths; the main window's file
    // name is fixed as mainform.png.
    const QStringList written = TScreenshots::grabAllWindows(out.path() + "/all");
    EXPECT_TRUE(written.contains(out.path() + "/all/mainform.png"))
        << written.join(' ').toStdString();
}

TEST(DialogFilterTest, PipeFiltersBecomeQtFilters) {
    // Names and patterns alternate between the pipes, and semicolons between patterns become
    // spaces: "Videos|*.mp4;*.mkv" turns into "Videos (*.mp4 *.mkv)". Text already in Qt form and
    // empty text pass through unchanged.
    const QList<QPair<QString, QString>> cases = {
        {"Text Files|*.txt|All Files|*.*", "Text Files (*.txt);;All Files (*.*)"},
        {"Videos|*.mp4;*.mkv", "Videos (*.mp4 *.mkv)"},
        {"Images (*.png);;All (*)", "Images (*.png);;All (*)"},
        {"", ""},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(TQtUserInterface::DialogFilter(in), out) << in.toStdString();
}

TEST_F(MainFormTest, ListFileOnTheCommandLineFillsTheMediaListOnlyWhenItIsATextFile) {
    InstallOverride over(testutil::installDir());
    const QString clip = testutil::clipVideoAudio();
    const QString list = folders.root() + "/batch.TXT";
    QFile f(list);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(clip.toUtf8() + "\n");
    f.close();

    struct Case {
        QString arg1;
        int items;
    };
    // The same clip is given once through a list file and once directly. Only the list file may
    // add it, so the direct path expects 0 items.
    for (const Case &c : {Case{list, 1}, Case{clip, 0}}) {
        SCOPED_TRACE(c.arg1.toStdString());
        // A new application for each case, so the second starts with an empty media list.
        TTestApp app(kTitle);
        ASSERT_TRUE(app.frame.Startup()) << services.ui.messages.value(0).text.toStdString();
        app.frame.SetCommandLine({"vantri", c.arg1});
        TMainForm form(app.frame, app.converter, brandingWithTabs());
        // Set before show, because the adding may already finish during the showing. That is also
        // why the wait below first looks at the count.
        QSignalSpy added(form.ConverterTab, &TConverterTab::addingFinished);
        form.show();
        // The adding goes on after the showing; a list file ends with one adding.
        if (c.items > 0)
            ASSERT_TRUE(added.count() > 0 || added.wait(60000));
        EXPECT_EQ(app.converter.MediaList().count(), c.items);
        form.close();
    }
}

namespace {
// Clicks the given button of the next message box once it is open (looking for it
// every 50 ms, for at most 10 s).
void clickLater(QMessageBox::StandardButton button, QString *seenTitle, QString *seenText,
                int triesLeft = 200) {
    // Each try arms the next one, so the function returns at once and the caller's event loop does
    // the work. The two strings are held as plain pointers and must outlive the tries; callers
    // keep them alive by waiting 15 s, longer than the tries last.
    QTimer::singleShot(50, [=] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // No modal window yet, or one that is not a message box, counts as not open and is tried
        // again.
        if (!box) {
            if (triesLeft > 0)
                clickLater(button, seenTitle, seenText, triesLeft - 1);
            return;
        }
        *seenTitle = box->windowTitle();
        *seenText = box->text();
        // Escape is a flag in this enum and not a button of the box, so it is sent as a key press.
        // The texts are stored before either action, since the box closes with it.
        if (button == QMessageBox::Escape)
            QTest::keyClick(box, Qt::Key_Escape);
        else
            box->button(button)->click();
    });
}
} // namespace

TEST(QtUserInterfaceTest, MessageBoxesAnswerWithTheButtonPressed) {
    struct Case {
        TButtons buttons;
        QMessageBox::StandardButton press;
        TAnswer expected;
    };
    // Escape takes the most cautious answer on offer: No where there is no Cancel button, Cancel
    // where there is one.
    const QList<Case> cases = {
        {TButtons::YesNo, QMessageBox::Yes, TAnswer::Yes},
        {TButtons::YesNo, QMessageBox::No, TAnswer::No},
        {TButtons::YesNo, QMessageBox::Escape, TAnswer::No},
        {TButtons::OkCancel, QMessageBox::Cancel, TAnswer::Cancel},
        {TButtons::OkCancel, QMessageBox::Ok, TAnswer::Ok},
        {TButtons::YesNoCancel, QMessageBox::Escape, TAnswer::Cancel},
        {TButtons::YesNoCancel, QMessageBox::No, TAnswer::No},
    };
    TQtUserInterface ui;
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.press));
        QString title, text;
        // Stays empty until the callback runs, so "no answer yet" differs from every real answer.
        std::optional<TAnswer> answer;
        // The question is open when ask returns; the answer comes with the click.
        ui.ask(nullptr, "Confirm", "Go on?", c.buttons, TMsgKind::Question,
               [&](TAnswer a) { answer = a; });
        EXPECT_FALSE(answer.has_value());
        // The click is only scheduled here; it happens while waitFor below runs the event loop.
        clickLater(c.press, &title, &text);
        ASSERT_TRUE(testutil::waitFor([&] { return answer.has_value(); }, 15000));
        EXPECT_EQ(*answer, c.expected);
        EXPECT_EQ(title, "Confirm");
        EXPECT_EQ(text, "Go on?");
    }
    // An asker that is gone by the time of the answer gets none.
    {
        bool called = false;
        auto *asker = new QObject;
        ui.ask(asker, "Confirm", "Go on?", TButtons::YesNo, TMsgKind::Question,
               [&](TAnswer) { called = true; });
        // The asker is deleted while the box is still open, so the later click on Yes has nobody
        // to answer to.
        delete asker;
        QString title, text;
        clickLater(QMessageBox::Yes, &title, &text);
        // The title is stored just before the click, so the extra 50 ms below give a wrongly made
        // callback time to show up.
        ASSERT_TRUE(testutil::waitFor([&] { return title == "Confirm"; }, 15000));
        QTest::qWait(50);
        EXPECT_FALSE(called);
    }
    // A plain message returns at once and stays until it is acknowledged.
    QString title, text;
    ui.showMessage("Fatal Error", "Cannot find FFMpeg!", TMsgKind::Error);
    // The box is looked up right after the call, which shows both that showMessage returned and
    // that the message is already open.
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    clickLater(QMessageBox::Ok, &title, &text);
    ASSERT_TRUE(testutil::waitFor([&] { return !title.isEmpty(); }, 15000));
    EXPECT_EQ(title, "Fatal Error");
    EXPECT_EQ(text, "Cannot find FFMpeg!");
    // The click is followed by the box going away, so no modal window is left to block later
    // tests.
    EXPECT_TRUE(
        testutil::waitFor([] { return QApplication::activeModalWidget() == nullptr; }, 5000));
}

TEST_F(MainFormTest, TabsSwitchTheConverterControlsAndStartRequestsARun) {
    TMainForm form(core->frame, core->converter, brandingWithTabs());
    form.show();
    // Both buttons are found by their object names, so renaming the objects makes the asserts
    // below fail.
    auto *start = form.findChild<QPushButton *>(QStringLiteral("StartBtn"));
    auto *browse = form.findChild<QPushButton *>(QStringLiteral("SelectBtn"));
    ASSERT_NE(start, nullptr);
    ASSERT_NE(browse, nullptr);
    EXPECT_TRUE(start->isVisible());
    EXPECT_TRUE(browse->isEnabled());

    // The downloader saves into the output folder: Browse stays usable there.
    form.MainTabs->setCurrentIndex(1);
    EXPECT_FALSE(start->isVisible());
    EXPECT_TRUE(browse->isEnabled());
    form.MainTabs->setCurrentIndex(2);
    EXPECT_FALSE(start->isVisible());
    EXPECT_FALSE(browse->isEnabled());
    form.MainTabs->setCurrentIndex(0);
    EXPECT_TRUE(start->isVisible());
    EXPECT_TRUE(browse->isEnabled());

    // Only the request signal is checked. The click must produce exactly one, whatever the core
    // then does with an empty list.
    QSignalSpy requested(&core->frame, &TAppFrame::startConversionRequested);
    start->click();
    EXPECT_EQ(requested.count(), 1);
}

// "Export for GNU parallel..." sits in the Tools menu beside the script folder and
// exports the list for the configured hosts, converting nothing; without hosts it
// says so and asks for no file.
TEST_F(MainFormTest, ParallelExportItemExportsTheListForTheHosts) {
    TToolPaths::SetInstallDirOverride(testutil::installDir());
    auto app = std::make_unique<TTestApp>(kTitle);
    app->frame.Startup();
    TMainForm form(app->frame, app->converter, brandingWithTabs());
    QAction *item = form.findChild<QAction *>(QStringLiteral("ParallelExportAction"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), "Export for GNU parallel...");
    const QList<QAction *> tools = form.ToolsMenu->actions();
    // Gives -1 if the item is not in the Tools menu, which the next check catches before the
    // neighbour is looked up.
    const qsizetype at = tools.indexOf(item);
    ASSERT_GE(at, 0);
    EXPECT_EQ(tools.value(at + 1)->text(), "Open script folder");
    EXPECT_TRUE(item->isEnabled());

    TSettings &s = TSettings::Instance();
    // The settings object is shared by the whole process, so the host list is remembered here and
    // put back straight after the second export, ahead of the checks.
    const QString savedHosts = s.remotehosts;
    s.remotehosts.clear();
    // One prepared reply for the save dialog. It must still be in the queue after the first try,
    // which shows that no file was asked for without hosts.
    services.ui.saveAnswers = {folders.root() + QStringLiteral("/queue.jobs")};
    item->trigger();
    ASSERT_EQ(services.ui.messages.size(), 1);
    EXPECT_EQ(services.ui.messages[0].caption, "Export for GNU parallel");
    EXPECT_TRUE(services.ui.messages[0].text.startsWith("No remote hosts are set"));
    EXPECT_EQ(services.ui.saveAnswers.size(), 1);

    const QString out = folders.root() + QStringLiteral("/out");
    QDir().mkpath(out);
    ConversionOptions &o = app->converter.Options();
    o.Encoder = OptionLists::enFFmpeg;
    o.VideoCodec = OptionLists::vcMpeg4;
    o.AudioCodec = OptionLists::acMp2;
    o.Container = OptionLists::ctMKV;
    o.OutputFolder = out;
    o.UseSourceFolder = false;
    ASSERT_EQ(testutil::addAndWait(
                  app->converter.Adder(),
                  [&] { return app->converter.Adder().AddFiles({testutil::clipSmall()}); }),
              1);
    // One host line and one path mapping line. The message must report 1 host, so the mapping is
    // not counted as one.
    s.remotehosts = QStringLiteral("2/ssh -p 2222 me@beta\n/media = /mnt/media\n");
    item->trigger();
    s.remotehosts = savedHosts;
    ASSERT_EQ(services.ui.messages.size(), 2);
    // This time the prepared reply has been used up, so the save dialog was asked for.
    EXPECT_TRUE(services.ui.saveAnswers.isEmpty());
    const QString jobs = folders.root() + QStringLiteral("/queue.jobs");
    EXPECT_TRUE(services.ui.messages[1].text.startsWith("1 jobs for 1 hosts written to " + jobs))
        << services.ui.messages[1].text.toStdString();
    QFile hosts(folders.root() + QStringLiteral("/queue.hosts"));
    ASSERT_TRUE(hosts.open(QIODevice::ReadOnly));
    // The host line is not copied as it stands: "2/ssh -p 2222 ..." is written with the batch mode
    // option directly after ssh, while the leading "2/" is kept.
    EXPECT_TRUE(hosts.readAll().startsWith("2/ssh -o BatchMode=yes"));
    EXPECT_GT(QFileInfo(jobs).size(), 0);
    // An output folder without files, together with no running conversion, shows that the export
    // started nothing.
    EXPECT_FALSE(QDirIterator(out, QDir::Files, QDirIterator::Subdirectories).hasNext());
    EXPECT_FALSE(app->converter.Run().IsRunning());
    TToolPaths::SetInstallDirOverride(QString());
}

// Closing the main window while a run converts: the closing sequence stops the
// tools, none outlives the window by more than a moment, the unfinished outputs are
// deleted ("Delete unfinished files" is on) and the settings file is whole.
TEST_F(MainFormTest, ClosingDuringARunEndsTheToolsAndDeletesUnfinishedOutputs) {
    TToolPaths::SetInstallDirOverride(testutil::installDir());
    auto app = std::make_unique<TTestApp>(kTitle);
    app->frame.Startup();
    // The window first: its first showing reads the saved choices.
    auto form = std::make_unique<TMainForm>(app->frame, app->converter, brandingWithTabs());
    form->show();
    // Gives the first showing time to finish reading the saved choices, which would otherwise
    // replace the options set below.
    QTest::qWait(200);
    // Sixty seconds at 25 frames per second make 1500 frames, enough for the conversion to be
    // still going when the window closes.
    const QString clip = testutil::makeMedia(
        QStringLiteral("long_640x480_60s.mp4"),
        {"-f", "lavfi", "-i", "testsrc=size=640x480:rate=25:duration=60", "-f", "lavfi", "-i",
         "sine=frequency=300:duration=60", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
         "yuv420p", "-c:a", "aac", "-shortest"});
    const QString media = folders.root() + QStringLiteral("/media");
    QDir().mkpath(media);
    QStringList files;
    // Links give two list entries with different names without copying the clip.
    for (int i = 0; i < 2; ++i) {
        files << media + QStringLiteral("/long%1.mp4").arg(i);
        ASSERT_TRUE(QFile::link(clip, files.last()));
    }
    const QString out = folders.root() + QStringLiteral("/out");
    QDir().mkpath(out);
    ConversionOptions &o = app->converter.Options();
    o.Encoder = OptionLists::enFFmpeg;
    o.VideoCodec = OptionLists::vcMpeg4;
    o.AudioCodec = OptionLists::acMp2;
    o.Container = OptionLists::ctMKV;
    o.OutputFolder = out;
    o.UseSourceFolder = false;
    TSettings &s = TSettings::Instance();
    s.ProcessNumber = 1; // two processes
    s.Unfinished = true;
    ASSERT_EQ(testutil::addAndWait(app->converter.Adder(),
                                   [&] { return app->converter.Adder().AddFiles(files); }),
              2);

    ASSERT_TRUE(app->converter.Run().Start());
    QList<qint64> pids;
    // Waits until a tool has a process id and an output file exists. Closing earlier would leave
    // nothing to end and nothing to delete.
    ASSERT_TRUE(testutil::waitFor(
        [&] {
            // Cleared on every poll, so the list holds the processes of the last look and not
            // those of tools that have already ended.
            pids.clear();
            for (TJobSlot *slot : app->converter.Encoders())
                if (slot->ProcessId() != 0)
                    pids << slot->ProcessId();
            QDirIterator written(out, QDir::Files, QDirIterator::Subdirectories);
            return !pids.isEmpty() && written.hasNext();
        },
        120000))
        << app->converter.Run().IsRunning() << " "
        << (services.ui.messages.isEmpty() ? std::string()
                                           : services.ui.messages.last().text.toStdString());

    QElapsedTimer clock;
    clock.start();
    form->close();
    // Polls until every process noted above is gone. The 10 s are the limit that is checked; the
    // time printed below is for information.
    EXPECT_TRUE(testutil::waitFor(
        [&] {
            for (qint64 pid : pids)
                if (testutil::processAlive(pid))
                    return false;
            return true;
        },
        10000));
    std::printf("[ closing ] tools ended %lld ms after the close\n",
                static_cast<long long>(clock.elapsed()));
    QStringList outputs;
    // Polled separately, because the files may be deleted only after the tools have ended. The
    // list is rebuilt each time, so a failure names the files that are left.
    EXPECT_TRUE(testutil::waitFor(
        [&] {
            outputs.clear();
            QDirIterator written(out, QDir::Files, QDirIterator::Subdirectories);
            while (written.hasNext())
                outputs << written.next();
            return outputs.isEmpty();
        },
        10000))
        << outputs.join(' ').toStdString();
    QFile ini(app->frame.Folders().InfoDat());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(ini.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("[Options]"), Qt::CaseInsensitive));
    // Each non-empty line has to be a section heading or contain an equals sign. A line cut off
    // before its equals sign would fail here.
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        EXPECT_TRUE(line.startsWith(QLatin1Char('[')) || line.contains(QLatin1Char('=')))
            << line.toStdString();
    // The form holds references to the frame and the converter, so it has to go before the
    // application object.
    form.reset();
    app.reset();
    TToolPaths::SetInstallDirOverride(QString());
}

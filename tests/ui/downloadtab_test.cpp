// The "Video Downloader" tab over the local site: adding through the controls, the
// wait window, rows and their choosers, the batch window, locking during a run, and
// the tab rendered to a PNG, and the log window following a run's command lines.
#include "app/branding.h"
#include "app/services.h"
#include "app/toolpaths.h"
#include "conversionpanel.h"
#include "convertertab.h"
#include "download/batchaddform.h"
#include "download/downloadlist.h"
#include "download/downloadtab.h"
#include "download/downloaduiitem.h"
#include "download/videoaddingform.h"
#include "localsite.h"
#include "logform.h"
#include "logs/logfiles.h"
#include "logs/logs.h"
#include "mainform.h"
#include "settings/settings.h"
#include "testapp.h"
#include "testutil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTabWidget>

#include <gtest/gtest.h>

using namespace testutil;

namespace {

// Builds an item as if its page had already been read, so rows can be tested without adding a
// link. Formats and FormatIntegers run in parallel: FormatIndex 1 means the MP4 entry and "137".
// SubIndex 0 is the entry for no subtitles. Tests that really download replace both format lists
// with a single entry and set the index to 0.
TDownloadItem SampleItem(const QString &link, const QString &image) {
    TDownloadItem item;
    item.Link = link;
    item.Formats = {"M4A, AUDIO, ONLY, DASH, AUDIO", "MP4, 320X240, DASH, VIDEO, 175K"};
    item.FormatIntegers = {"140", "137"};
    item.FormatIndex = 1;
    item.Subtitles = {"Do not download subtitles", "EN", "FR"};
    item.SubIndex = 0;
    item.OutputFileName = "NA - Sample clip";
    item.ImagePath = image;
    return item;
}

// Gives each test a new core and main window, with the downloader tab in front, over one local
// site shared by the suite. Output goes below the test's own folders. Settings, tray switch,
// install folder and log are global and outlive a test, so SetUp() and TearDown() have to prepare
// and restore them.
class DownloadTabTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_site = std::make_unique<LocalSite>(); }
    static void TearDownTestSuite() { s_site.reset(); }

    void SetUp() override {
        // A failed ASSERT in SetUp() skips the test body, yet TearDown() still runs, perhaps with
        // no tab or window made; this is why it checks the tab pointer first.
        ASSERT_TRUE(s_site->ok());
        TToolPaths::SetInstallDirOverride(installDir());
        // Set before the main window is built, like the install folder before the core, so that
        // construction already sees them.
        TMainForm::SetTrayDisabled(true);
        core = std::make_unique<TTestApp>(QStringLiteral("Vantri"));
        core->frame.Startup();
        TBranding branding;
        branding.Name = QStringLiteral("Vantri");
        form = std::make_unique<TMainForm>(core->frame, core->converter, branding);
        form->resize(1100, 700);
        form->show();
        // The cast gives null if the page is of another type, and the next line then stops the
        // test before the pointer is used.
        tab = qobject_cast<TDownloadTab *>(form->DownloaderTab);
        ASSERT_NE(tab, nullptr);
        form->MainTabs->setCurrentWidget(tab);
        TSettings::Instance().noimg = true;
        TSettings::Instance().watchhost = s_site->host();
        core->converter.Options().OutputFolder = folders.root() + "/out";
        // Cleared last, so logHas() and the log checks see what the test caused and not the lines
        // of the start.
        Services::logs().MainLog.clear();
    }
    void TearDown() override {
        if (tab) {
            // Run and adding are stopped first, then given up to 10 seconds to wind down, because
            // their processes report to the window and core destroyed below. The wait's result is
            // not checked, so teardown goes on after that time in either case.
            tab->Run().StopRun();
            tab->List().Abort();
            waitFor([this] { return !tab->Run().AnyProcessRunning() && !tab->List().IsBusy(); },
                    10000);
        }
        // The window was built on references to the core's frame and converter, so it has to go
        // before the core.
        form.reset();
        core.reset();
        TSettings::Instance().noimg = false;
        TMainForm::SetTrayDisabled(false);
        TToolPaths::SetInstallDirOverride(QString());
    }

    bool logHas(const QString &text) const {
        return Services::logs().MainLog.join("\n").contains(text);
    }

    ScopedUserFolders folders;
    ScopedServices services;
    std::unique_ptr<TTestApp> core;
    std::unique_ptr<TMainForm> form;
    // Belongs to the form and is valid only as long as the form is.
    TDownloadTab *tab = nullptr;
    static inline std::unique_ptr<LocalSite> s_site;
};

} // namespace

TEST_F(DownloadTabTest, RowsRenderAndTheirChoosersActOnTheirOwnItem) {
    // Has the media helper make a one-frame test picture; without an image file the row would have
    // no preview to check.
    const QString thumb =
        makeMedia("tab_thumb.jpg", {"-f", "lavfi", "-i", "testsrc=size=200x113", "-frames:v", "1"});
    // The three items differ in their links alone (v0, v1, v2), so the link tells which item a row
    // stands for after the removal.
    for (int i = 0; i < 3; ++i)
        tab->List().Append(SampleItem(s_site->url(QString("v%1.html").arg(i)), thumb));
    ASSERT_EQ(tab->Rows().size(), 3);
    // Valid until its row is removed; after the Remove click below, rows are fetched again through
    // Rows().
    TDownloadUIItem *row = tab->Rows()[0];
    EXPECT_EQ(row->LinkLabel->text(), s_site->url("v0.html"));
    EXPECT_EQ(row->FileNameLabel->text(), "NA - Sample clip");
    // Readable names; the table's description stays with each entry.
    EXPECT_EQ(row->FormatList->currentText(), "MP4 320x240, DASH video, 175 kbit/s");
    EXPECT_EQ(row->FormatList->currentData().toString(), "MP4, 320X240, DASH, VIDEO, 175K");
    EXPECT_EQ(row->SubtitleList->currentText(), "Do not download subtitles");
    EXPECT_EQ(row->ProgressLabel->text(), "Waiting...");
    ASSERT_FALSE(row->PrevievImg->pixmap().isNull());

    const QString shots = QString(VANTRI_TEST_MEDIA_DIR) + "/screens";
    QDir().mkpath(shots);
    tab->PassBtn->setChecked(true);
    // Lets pending layout and paint events run, so the picture shows the finished rows.
    QCoreApplication::processEvents();
    const QPixmap picture = form->grab();
    ASSERT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(shots + "/downloadtab.png"));

    // Remove the first row: the others move up and keep acting on their own items.
    tab->Rows()[0]->DeleteButton->click();
    ASSERT_EQ(tab->List().Count(), 2);
    ASSERT_EQ(tab->Rows().size(), 2);
    // With v0 gone, v1 is at 0 and v2 at 1, and the rows have to be renumbered to match. A row
    // that kept its old number would write its chooser's change to the wrong item or past the end
    // of the list.
    EXPECT_EQ(tab->Rows()[0]->Index(), 0);
    EXPECT_EQ(tab->Rows()[1]->Index(), 1);
    tab->Rows()[1]->FormatList->setCurrentIndex(0);
    tab->Rows()[1]->SubtitleList->setCurrentIndex(2);
    EXPECT_EQ(tab->List().Item(1).FormatIndex, 0);
    EXPECT_EQ(tab->List().Item(1).SubIndex, 2);
    // The neighbour must keep its own choice: only the item at 1 was edited.
    EXPECT_EQ(tab->List().Item(0).FormatIndex, 1);
    EXPECT_EQ(tab->List().Item(1).Link, s_site->url("v2.html"));
    tab->ClearLinksBtn->click();
    EXPECT_EQ(tab->List().Count(), 0);
    EXPECT_TRUE(tab->Rows().isEmpty());
}

// A long link is cut to fit: each row's bar and Remove stay in sight; the chooser of
// what happens after the run has its label.
TEST_F(DownloadTabTest, LongLinksAreCutAndTheRowStaysInSight) {
    // At 600 characters and more, the link fits neither window width used below.
    const QString longLink = s_site->url("v.html?list=") + QString(600, QLatin1Char('x'));
    tab->List().Append(SampleItem(longLink, QString()));
    tab->List().Append(SampleItem(s_site->url("short.html"), QString()));
    QCoreApplication::processEvents();
    ASSERT_EQ(tab->Rows().size(), 2);
    QWidget *viewport = tab->VideoDownloaderList->viewport();
    for (TDownloadUIItem *row : tab->Rows()) {
        // Maps the button into the viewport's coordinates. A long link that stretched the row
        // would push the button past the viewport's edge, and contains() needs the whole rectangle
        // inside.
        const QRect button(row->DeleteButton->mapTo(viewport, QPoint(0, 0)),
                           row->DeleteButton->size());
        EXPECT_TRUE(viewport->rect().contains(button))
            << button.x() << "," << button.width() << " in " << viewport->width();
        EXPECT_GT(row->ProgressBar->width(), 60);
    }
    TDownloadUIItem *row = tab->Rows()[0];
    // Just the label is shortened: the row still returns the full link, and the tooltip shows it.
    EXPECT_EQ(row->Link(), longLink);
    EXPECT_LT(row->LinkLabel->text().size(), longLink.size());
    EXPECT_TRUE(row->LinkLabel->text().contains(QChar(0x2026))); // cut in the middle
    EXPECT_EQ(row->LinkLabel->toolTip(), longLink);
    EXPECT_EQ(tab->Rows()[1]->LinkLabel->text(), s_site->url("short.html"));
    // Widening the window shows more of it.
    const int before = int(row->LinkLabel->text().size());
    form->resize(1500, 700);
    // The new width reaches the label through layout events, which have to run before its text is
    // cut afresh.
    QCoreApplication::processEvents();
    EXPECT_GT(row->LinkLabel->text().size(), before);

    ASSERT_NE(tab->PostEncodeLabel, nullptr);
    EXPECT_EQ(tab->PostEncodeLabel->text(), "Post-encode action:");
    // The buddy ties the label to its chooser, so a keyboard shortcut in the label would move the
    // focus there.
    EXPECT_EQ(tab->PostEncodeLabel->buddy(), tab->PostEncodeList2);
    EXPECT_TRUE(tab->PostEncodeLabel->isVisible());
}

TEST_F(DownloadTabTest, AddingShowsTheWaitWindowAndAddsTheRow) {
    // The blanks around the link must be trimmed: the row below shows the bare address.
    tab->LinkEdit->setText("  " + s_site->url("page.html") + "  ");
    tab->AddSingleLinkBtn->click();
    EXPECT_TRUE(tab->VideoAddingForm->isVisible());
    // The lock covers the window's File menu too and must be lifted when the adding ends.
    EXPECT_FALSE(form->FileMenu->menuAction()->isEnabled());
    ASSERT_TRUE(waitFor([this] { return !tab->List().IsBusy(); }, 120000));
    EXPECT_FALSE(tab->VideoAddingForm->isVisible());
    EXPECT_TRUE(form->FileMenu->menuAction()->isEnabled());
    ASSERT_EQ(tab->Rows().size(), 1);
    EXPECT_EQ(tab->Rows()[0]->LinkLabel->text(), s_site->url("page.html"));
    EXPECT_EQ(tab->Rows()[0]->SubtitleList->count(), 3);
    // "Add a link" keeps a secure scheme as typed.
    services.ui.textAnswers = {"HTTPS://127.0.0.1:1/secure.html"};
    tab->AddLinkMenuClick();
    ASSERT_TRUE(waitFor([this] { return !tab->List().IsBusy(); }, 120000));
    EXPECT_TRUE(logHas("Unable to add HTTPS://127.0.0.1:1/secure.html."));
    EXPECT_EQ(tab->Rows().size(), 1);
}

TEST_F(DownloadTabTest, AbortButtonStopsAddingAtOnce) {
    tab->LinkEdit->setText(s_site->url("page.html"));
    tab->AddSingleLinkBtn->click();
    // Without an adding in progress the abort below would prove nothing.
    ASSERT_TRUE(tab->List().IsBusy());
    tab->VideoAddingForm->AbortVideoAddBtn->click();
    // Three seconds against the 120 allowed for a normal adding: the abort must not wait for the
    // page to be read.
    ASSERT_TRUE(waitFor([this] { return !tab->List().IsBusy(); }, 3000));
    EXPECT_TRUE(tab->Rows().isEmpty());
    EXPECT_FALSE(tab->VideoAddingForm->isVisible());
}

TEST_F(DownloadTabTest, BatchWindowRefusesAnEmptyBox) {
    // An empty box gives a message and leaves the window open, so the user can go on typing; it
    // closes once there is a link to add.
    tab->BatchAddForm->ShowFor(TBatchAddForm::playlist);
    tab->BatchAddForm->OkBtn->click();
    ASSERT_EQ(services.ui.messages.size(), 1);
    EXPECT_EQ(services.ui.messages[0].text, "You need to add links to proceed.");
    EXPECT_TRUE(tab->BatchAddForm->isVisible());
    // The blank lines at the end are not links.
    tab->BatchAddForm->LinksList->setPlainText(s_site->url("feed.xml") + "\n\n");
    tab->BatchAddForm->OkBtn->click();
    EXPECT_FALSE(tab->BatchAddForm->isVisible());
    ASSERT_TRUE(waitFor([this] { return !tab->List().IsBusy(); }, 240000));
    // One feed address becomes three rows, one for each video it lists, in the feed's order.
    ASSERT_EQ(tab->Rows().size(), 3);
    EXPECT_EQ(tab->List().Item(0).Link, s_site->url("clip.mp4"));
}

TEST_F(DownloadTabTest, RunLocksTheWindowUntilItEnds) {
    TDownloadItem item = SampleItem(s_site->url("clip.mp4"), QString());
    // The sample's formats are replaced by one that suits the plain file on the local site. The
    // index has to drop to 0 with them, since 1 would lie past the end of the shorter list.
    item.Formats = {"MP4, UNKNOWN"};
    item.FormatIntegers = {"mp4"};
    item.FormatIndex = 0;
    tab->List().Append(item);
    // With the conversion off, the run ends when the download does.
    tab->ConvertDownloadedBtn->setChecked(false);
    tab->StartDownloadBtn->click();
    // The locks are checked straight after the click, before the event loop runs again and the run
    // can end.
    ASSERT_TRUE(tab->Run().IsRunning());
    EXPECT_FALSE(tab->StartDownloadBtn->isEnabled());
    EXPECT_TRUE(tab->StopDownloadBtn->isEnabled());
    EXPECT_FALSE(tab->Rows()[0]->DeleteButton->isEnabled());
    EXPECT_FALSE(form->ConverterTab->isEnabled());
    EXPECT_FALSE(form->FileMenu->menuAction()->isEnabled());
    ASSERT_TRUE(waitFor([this] { return !tab->Run().IsRunning(); }, 120000));
    EXPECT_TRUE(tab->StartDownloadBtn->isEnabled());
    EXPECT_FALSE(tab->StopDownloadBtn->isEnabled());
    EXPECT_TRUE(form->ConverterTab->isEnabled());
    EXPECT_TRUE(tab->Rows()[0]->DeleteButton->isEnabled());
    // The path is the output folder, "Downloaded", then the item's file name with the format's
    // extension. QFileInfo::size() is 0 for a missing file, so this also checks that the file
    // exists.
    EXPECT_TRUE(QFileInfo(folders.root() + "/out/Downloaded/NA - Sample clip.mp4").size() > 0);
    // Nothing of the run stays: row texts and bars, the total, the caption.
    EXPECT_EQ(tab->Rows()[0]->ProgressLabel->text(), "");
    EXPECT_EQ(tab->Rows()[0]->ProgressBar->value(), 0);
    EXPECT_EQ(tab->VideoDownloaderProgressLabel->text(), "Progress: 0/0");
    EXPECT_EQ(tab->TotalBar->value(), 0);
    EXPECT_EQ(form->windowTitle(), "Vantri");
}

// The output folder is the downloader's too: Browse and Open work while it is idle
// and are out of reach while it downloads.
TEST_F(DownloadTabTest, OutputFolderButtonsAreUsableWhileIdleOnly) {
    TConversionPanel *panel = form->ConversionPanel;
    // Leaves the tab and returns to it, so the panel's buttons are in the state that a change of
    // tabs gives them.
    form->MainTabs->setCurrentWidget(form->ConverterTab);
    form->MainTabs->setCurrentWidget(tab);
    EXPECT_TRUE(panel->SelectBtn->isEnabled());
    EXPECT_TRUE(panel->OpenOutDirBtn->isEnabled());
    EXPECT_TRUE(panel->DirectoryEdit->isEnabled());
    // The panel is not opened up as a whole: this button stays off for the downloader.
    EXPECT_FALSE(panel->EnableSubBtn->isEnabled());

    // The slow address keeps the download going long enough to look at it halfway.
    TDownloadItem item = SampleItem(s_site->url("slow/clip.mp4"), QString());
    item.Formats = {"MP4, UNKNOWN"};
    item.FormatIntegers = {"mp4"};
    item.FormatIndex = 0;
    tab->List().Append(item);
    tab->ConvertDownloadedBtn->setChecked(false);
    tab->StartDownloadBtn->click();
    ASSERT_TRUE(tab->Run().IsRunning());
    EXPECT_FALSE(panel->SelectBtn->isEnabled());
    EXPECT_FALSE(panel->OpenOutDirBtn->isEnabled());
    EXPECT_FALSE(panel->DirectoryEdit->isEnabled());

    // The total moves within the one slow file: caption, bar and percentage.
    ASSERT_TRUE(waitFor(
        [this] {
            // Strictly between 0 and 100, so the file has started and not ended. The total is in
            // thousandths and so is above 0 before a whole percent is reached.
            const int row = tab->Rows()[0]->ProgressBar->value();
            return row > 0 && row < 100 && tab->OverallPerMille() > 0;
        },
        120000))
        << tab->Rows()[0]->ProgressLabel->text().toStdString();
    ASSERT_TRUE(waitFor([this] { return tab->TotalBar->value() > 0; }, 10000));
    // The label counts finished jobs, so it still reads 0/1 while the bar has moved within the
    // first one.
    EXPECT_EQ(tab->VideoDownloaderProgressLabel->text(), "Progress: 0/1");
    // "42% - 0:00:12 left - Vantri" once the pace is known.
    EXPECT_TRUE(QRegularExpression("^\\d+% - (\\d+:\\d\\d:\\d\\d left - )?Vantri$")
                    .match(form->windowTitle())
                    .hasMatch())
        << form->windowTitle().toStdString();
    EXPECT_FALSE(form->windowTitle().startsWith("0% - ")) << form->windowTitle().toStdString();
    // The running download's own pace gives the time left: caption and bar text.
    ASSERT_TRUE(waitFor([this] { return form->windowTitle().contains(" left - Vantri"); }, 30000))
        << form->windowTitle().toStdString();
    EXPECT_TRUE(tab->TotalBar->format().contains("0/1 jobs, "))
        << tab->TotalBar->format().toStdString();
    // Pause beside Stop: the bar says so, the button continues.
    ASSERT_TRUE(tab->PauseDownloadBtn->isEnabled());
    EXPECT_EQ(tab->PauseDownloadBtn->text(), "Pause");
    // One button does both: its text tells what the next click will do, and the second click must
    // bring back the first state.
    tab->PauseDownloadBtn->click();
    EXPECT_TRUE(tab->Run().IsPaused());
    EXPECT_EQ(tab->PauseDownloadBtn->text(), "Resume");
    EXPECT_TRUE(tab->TotalBar->format().startsWith("Paused: "))
        << tab->TotalBar->format().toStdString();
    tab->PauseDownloadBtn->click();
    EXPECT_FALSE(tab->Run().IsPaused());
    EXPECT_EQ(tab->PauseDownloadBtn->text(), "Pause");

    tab->Run().StopRun();
    // Waits for the processes and not for IsRunning(), so the checks below see the state after the
    // download has really ended.
    ASSERT_TRUE(waitFor([this] { return !tab->Run().AnyProcessRunning(); }, 10000));
    EXPECT_TRUE(panel->SelectBtn->isEnabled());
    EXPECT_TRUE(panel->OpenOutDirBtn->isEnabled());
    EXPECT_EQ(form->windowTitle(), "Vantri");
    EXPECT_FALSE(tab->PauseDownloadBtn->isEnabled());
}

// Links that cannot be added are named with their reasons in one message.
TEST_F(DownloadTabTest, RefusedLinksAreNamedInOneMessage) {
    tab->BatchAddForm->ShowFor(TBatchAddForm::singlelink);
    // Four refusals of different kinds: a page missing from the site, a file address, a link with
    // a blank in it and a line shaped like a command-line option. The last newline adds no fifth
    // entry, so the message must count 4.
    tab->BatchAddForm->LinksList->setPlainText(s_site->url("nothing-here.html") +
                                               "\nfile:///etc/passwd\nhttp://127.0.0.1/a b.html\n" +
                                               "--exec=touch /tmp/vantri-owned\n");
    tab->BatchAddForm->OkBtn->click();
    ASSERT_TRUE(waitFor([this] { return !tab->List().IsBusy(); }, 120000));
    EXPECT_FALSE(tab->VideoAddingForm->isVisible());
    EXPECT_TRUE(tab->Rows().isEmpty());
    ASSERT_EQ(services.ui.messages.size(), 1);
    const QString text = services.ui.messages[0].text;
    EXPECT_EQ(services.ui.messages[0].caption, "Error");
    EXPECT_TRUE(text.startsWith("4 links were not added:")) << text.toStdString();
    for (const QString &link :
         {s_site->url("nothing-here.html"), QString("file:///etc/passwd"),
          QString("http://127.0.0.1/a b.html"), QString("--exec=touch /tmp/vantri-owned")})
        EXPECT_TRUE(text.contains(link)) << link.toStdString();
    EXPECT_TRUE(text.contains("Couldn't find any formats"));
    EXPECT_TRUE(text.contains("Not a web link"));
    // The option-like line must be treated as text: had it been carried out, this file would
    // exist.
    EXPECT_FALSE(QFileInfo::exists("/tmp/vantri-owned"));

    // A single link that works says nothing.
    services.ui.messages.clear();
    tab->LinkEdit->setText(s_site->url("page.html"));
    tab->AddSingleLinkBtn->click();
    ASSERT_TRUE(waitFor([this] { return !tab->List().IsBusy(); }, 120000));
    EXPECT_EQ(tab->Rows().size(), 1);
    EXPECT_TRUE(services.ui.messages.isEmpty());
}

// A playlist in the link box writes the empty line before "Found N videos." only when
// the log window's downloader page already holds lines; the menu always writes it.
TEST_F(DownloadTabTest, LinkBoxPlaylistSpacesTheFoundLineByTheDownloaderPage) {
    std::unique_ptr<TLogForm> logs = TLogForm::CreateFor(*form);
    const QString feed = s_site->url("feed.xml");
    // Reads the playlist until its count is logged; whether an empty line stands
    // before that count (after the earlier line).
    const auto spacedFound = [&](const std::function<void()> &add) -> bool {
        // Starts from a log of one known line, so there is a line before the count to look at.
        // With the page empty the log then reads: earlier line, count, empty line. With lines on
        // the page an empty line comes before the count as well, and the result is true.
        Services::logs().MainLog.clear();
        Services::logs().AddToLog(0, QStringLiteral("an earlier line"));
        add();
        // EXPECT and not ASSERT, because a failed ASSERT returns without a value and this lambda
        // returns bool.
        EXPECT_TRUE(waitFor([this] { return logHas("] Found 3 videos."); }, 120000));
        // The count is all that matters here, so the three videos need not be read.
        tab->List().Abort();
        EXPECT_TRUE(waitFor([this] { return !tab->List().IsBusy(); }, 30000));
        const QStringList &log = Services::logs().MainLog;
        // The bounds leave out the first and last lines, so both neighbours of a match exist.
        for (qsizetype i = 1; i + 1 < log.size(); ++i)
            if (log[i].endsWith(QLatin1String("] Found 3 videos."))) {
                EXPECT_EQ(log[i + 1], QString()); // the empty line after it is always there
                EXPECT_TRUE(log[i - 1].isEmpty() || log[i - 1].endsWith("an earlier line"))
                    << log[i - 1].toStdString();
                return log[i - 1].isEmpty();
            }
        // Reached when no count line was found; it prints the whole log and returns false so that
        // the caller can go on.
        ADD_FAILURE() << log.join('\n').toStdString();
        return false;
    };
    const auto linkBox = [&] {
        // Entry 1 makes the link box read the address as a playlist.
        tab->LinkTypeList->setCurrentIndex(1);
        tab->LinkEdit->setText(feed);
        tab->AddSingleLinkBtn->click();
    };

    ASSERT_TRUE(logs->DownloadMemo->toPlainText().isEmpty());
    EXPECT_FALSE(spacedFound(linkBox)); // the page is empty

    // Puts a line on the downloader page without a run; one line is enough to change the spacing.
    logs->DownloadCommandLinesChanged({QStringLiteral("Command lines1:")});
    EXPECT_TRUE(spacedFound(linkBox));
    EXPECT_EQ(tab->LinkEdit->text(), feed); // the box keeps its text

    // Cleared again: the link box leaves the line out, the menu writes it all the same.
    logs->PageControl->setCurrentIndex(TLogForm::DownloaderPage);
    logs->ClearSelectedClick();
    EXPECT_FALSE(spacedFound(linkBox));
    services.ui.textAnswers = {feed};
    EXPECT_TRUE(spacedFound([this] { tab->AddPlaylistMenuClick(); }));
}

TEST_F(DownloadTabTest, LogWindowShowsTheRunsCommandLinesLive) {
    std::unique_ptr<TLogForm> logs = TLogForm::CreateFor(*form);
    logs->ShowLogs();
    logs->PageControl->setCurrentIndex(TLogForm::DownloaderPage);
    // Another log is chosen on purpose: starting the run has to switch the list back to the
    // command lines by itself.
    logs->DownloadList->setCurrentIndex(2); // a slot's log is chosen
    EXPECT_TRUE(logs->DownloadMemo->toPlainText().isEmpty());

    TDownloadItem item = SampleItem(s_site->url("clip.mp4"), QString());
    item.Formats = {"MP4, UNKNOWN"};
    item.FormatIntegers = {"mp4"};
    item.FormatIndex = 0;
    tab->List().Append(item);
    tab->UserEdit->setText("someone");
    tab->PassEdit->setText("s3cret-Pass");
    // The conversion is on, so that a second command line is added while the run is going.
    tab->ConvertDownloadedBtn->setChecked(true);
    tab->StartDownloadBtn->click();
    ASSERT_TRUE(tab->Run().IsRunning());

    // At the start: every slot's heading and the download, password hidden.
    EXPECT_EQ(logs->DownloadList->currentText(), "Command lines");
    // Read straight after the click, so these lines must be there without waiting for the
    // download.
    QString shown = logs->DownloadMemo->toPlainText();
    EXPECT_TRUE(shown.startsWith("Command lines1:\n")) << shown.toStdString();
    // One download, yet the heading of slot 8 is there too: slots without a job still get their
    // heading.
    EXPECT_TRUE(shown.contains("Command lines8:")) << shown.toStdString();
    // The mask is eight characters long while the password has eleven.
    EXPECT_TRUE(shown.contains(" -u someone -p ******** -o ")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("-v -c -w " + s_site->url("clip.mp4"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains("s3cret-Pass"));

    // The conversion made when the download ends shows up while the window is open.
    ASSERT_TRUE(waitFor(
        [&] {
            return logs->DownloadMemo->toPlainText().contains("[Converting]") ||
                   logs->DownloadMemo->toPlainText().contains("Converted/");
        },
        120000))
        << logs->DownloadMemo->toPlainText().toStdString();
    // The window and cmd.txt may both grow until the run ends, so they are compared only after it.
    ASSERT_TRUE(waitFor([this] { return !tab->Run().IsRunning(); }, 180000));
    shown = logs->DownloadMemo->toPlainText();
    EXPECT_FALSE(shown.contains("s3cret-Pass"));
    // The window shows what cmd.txt holds, line for line after each heading.
    const QStringList cmd = LogFiles::ReadLines(core->frame.Folders().Log + "cmd.txt");
    ASSERT_FALSE(cmd.isEmpty());
    EXPECT_FALSE(cmd.join("\n").contains("s3cret-Pass"));
    // The two sides head their slots with different words, "Download process" in the file and
    // "Command lines" in the window. With the headings dropped, the remaining lines must agree in
    // content and order, empty ones included.
    QStringList cmdCommands, shownCommands;
    for (const QString &line : cmd)
        if (!line.startsWith("Download process"))
            cmdCommands << line;
    for (const QString &line : shown.split('\n'))
        if (!line.startsWith("Command lines"))
            shownCommands << line;
    EXPECT_EQ(shownCommands, cmdCommands);
    // The main log is a separate place from the command lines and must not hold the password
    // either.
    for (const QString &line : Services::logs().MainLog)
        EXPECT_FALSE(line.contains("s3cret-Pass"));
}

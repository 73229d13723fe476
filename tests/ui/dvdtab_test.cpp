// The DVD Ripper tab over a generated DVD-Video folder: reading without blocking,
// the choosers and the proposed name, adding jobs to the list, and a picture of
// the tab.
#include "../dvd/dvdfixture.h"
#include "dvd/dvdreader.h"
#include "dvd/dvdrun.h"
#include "dvd/dvdtab.h"
#include "encode/optionlists.h"
#include "testutil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace OptionLists;

namespace {

// Returns the entries in row order, so one comparison with a list checks their count, order and
// wording together.
QStringList Items(const QComboBox *box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// The member order matters. The tab is built from run, reader and options, so it is declared after
// them and destroyed before them. It is a pointer because it may only be built once SetUp has
// filled options and given run its environment.
struct TabFixture : ::testing::Test {
    testutil::ScopedServices services;
    QTemporaryDir tmp;
    TDVDRun run;
    TDVDReader reader{testutil::installedMPlayer()};
    ConversionOptions options;
    std::unique_ptr<TDVDTab> tab;
    QString folder;

    void SetUp() override {
        options.OutputFolder = tmp.path();
        options.SizeIndex = 2;
        options.Width = "176";
        options.Height = "144";
        TDVDEnvironment env;
        env.AppDataFolder = tmp.path() + "/";
        env.TempFolder = tmp.path() + "/";
        run.SetEnvironment(env);
        tab = std::make_unique<TDVDTab>(run, reader, options);
        tab->resize(760, 560);
        // Without show() the checks on DVDLoadPnl could not work: isVisible() is false for a child
        // whose parent window is not shown.
        tab->show();
        folder = dvdfixture::Folder("two-titles");
    }

    // Runs one whole read and waits up to two minutes for readingFinished, whatever its result.
    // The connection is made before the click so that an early signal is not missed. It is cut
    // before the assertion, which returns on failure: the lambda writes to the local done, and a
    // later read would otherwise write to a variable that is gone. A failed assertion leaves only
    // this helper, so the calling test goes on.
    void ReadFolder(const QString &path) {
        bool done = false;
        const QMetaObject::Connection link =
            QObject::connect(tab.get(), &TDVDTab::readingFinished, [&](bool) { done = true; });
        tab->DVDFolderEdit->setText(path);
        tab->ReadDVDBtn->click();
        const bool finished = testutil::waitFor([&] { return done; }, 120000);
        QObject::disconnect(link);
        ASSERT_TRUE(finished);
    }
};

TEST_F(TabFixture, ReadingFillsTheChoosersAndProposesTheName) {
    bool done = false, busySeen = false;
    QObject::connect(tab.get(), &TDVDTab::readingFinished, [&](bool) { done = true; });
    tab->DVDFolderEdit->setText(folder);
    tab->ReadDVDBtn->click();
    // The window is not blocked: events run, the busy panel shows, a second read waits.
    busySeen = tab->DVDLoadPnl->isVisible() && !tab->ReadDVDBtn->isEnabled();
    ASSERT_TRUE(testutil::waitFor([&] { return done; }, 120000));
    // busySeen was taken right after the click, before waitFor ran any events. Taken after the
    // wait it would be false, as the panel is hidden again and the button enabled.
    EXPECT_TRUE(busySeen);
    EXPECT_FALSE(tab->DVDLoadPnl->isVisible());
    EXPECT_TRUE(tab->ReadDVDBtn->isEnabled());

    EXPECT_EQ(Items(tab->TitlesList),
              QStringList({"Title 1, Duration: 00:00:06.0", "Title 2, Duration: 00:00:03.0"}));
    // The leading number is the audio id used for the rip: JobsAreListedAndTheTabRenders picks the
    // second entry and expects -aid 129.
    EXPECT_EQ(Items(tab->DVDAudioTracksList),
              QStringList({"128, AC3 (STEREO), EN", "129, AC3 (STEREO), FR"}));
    EXPECT_EQ(Items(tab->DVDSubtitleTracksList), QStringList({"0, EN"}));
    // Each chapter by its start, in one form.
    EXPECT_EQ(Items(tab->StartChaperList),
              QStringList({"1, 00:00:00.000", "2, 00:00:01.920", "3, 00:00:03.840"}));
    EXPECT_EQ(Items(tab->EndChapterList), Items(tab->StartChaperList));
    EXPECT_EQ(tab->StartChaperList->currentIndex(), 0);
    // A fresh read selects the whole title. The name counts chapters from 1, so start index 0 and
    // end index 2 give chapters1-3.
    EXPECT_EQ(tab->EndChapterList->currentIndex(), 2);
    EXPECT_EQ(tab->OutputFileNameEdit->text(), "two-titles_title1_chapters1-3");

    // Start after end moves the end; end before start moves the start.
    tab->StartChaperList->setCurrentIndex(2);
    // This relies on setCurrentIndex not running the change handlers. If it did, end index 1 would
    // pull the start from 2 to 1, and the call below would leave the end at 1. As it is,
    // StartChaperListChange finds start 2 after end 1 and moves the end to 2, hence chapters3-3.
    tab->EndChapterList->setCurrentIndex(1);
    tab->StartChaperListChange();
    EXPECT_EQ(tab->EndChapterList->currentIndex(), 2);
    EXPECT_EQ(tab->OutputFileNameEdit->text(), "two-titles_title1_chapters3-3");
    // The mirror case: the end goes to 0 while the start is still 2, so the start follows to 0 and
    // the name becomes chapters1-1.
    tab->EndChapterList->setCurrentIndex(0);
    tab->EndChapterListChange();
    EXPECT_EQ(tab->StartChaperList->currentIndex(), 0);
    EXPECT_EQ(tab->OutputFileNameEdit->text(), "two-titles_title1_chapters1-1");

    // Another title replaces the lists and the name, also one the user typed.
    tab->OutputFileNameEdit->setText("typed");
    tab->DVDNextTitleBtn->click();
    EXPECT_EQ(tab->TitlesList->currentIndex(), 1);
    EXPECT_EQ(Items(tab->DVDAudioTracksList), QStringList({"128, AC3 (STEREO), DE"}));
    // Title 2 has no subtitles, so an entry here would be left over from title 1.
    EXPECT_EQ(tab->DVDSubtitleTracksList->count(), 0);
    EXPECT_EQ(Items(tab->StartChaperList), QStringList({"1, 00:00:00.000"}));
    EXPECT_EQ(tab->OutputFileNameEdit->text(), "two-titles_title2_chapters1-1");
    tab->DVDNextTitleBtn->click(); // already the last
    EXPECT_EQ(tab->TitlesList->currentIndex(), 1);
    tab->DVDPreTitleBtn->click();
    EXPECT_EQ(tab->TitlesList->currentIndex(), 0);

    tab->DisableAudioBtn->setChecked(true);
    EXPECT_FALSE(tab->DVDAudioTracksList->isEnabled());
    tab->DisableAudioBtn->setChecked(false);
    EXPECT_TRUE(tab->DVDAudioTracksList->isEnabled());
    EXPECT_TRUE(services.ui.messages.isEmpty());
}

// Each bad folder is tried after a good read, and the count of three chapters proves there was
// something to clear. Without that, the empty lists would prove nothing.
TEST_F(TabFixture, BadFoldersGiveAMessageAndNoTitles) {
    // Nothing of the disc read before stays: titles, streams, chapters, name.
    const auto nothingOfADisc = [this] {
        EXPECT_EQ(tab->TitlesList->count(), 0);
        EXPECT_EQ(tab->DVDAudioTracksList->count(), 0);
        EXPECT_EQ(tab->StartChaperList->count(), 0);
        EXPECT_EQ(tab->EndChapterList->count(), 0);
        EXPECT_TRUE(tab->OutputFileNameEdit->text().isEmpty());
    };
    ReadFolder(folder);
    ASSERT_EQ(tab->StartChaperList->count(), 3);
    // A missing folder is refused within the click itself, so the message is checked at once and
    // ReadFolder, which waits for the signal, is not used.
    tab->DVDFolderEdit->setText(tmp.path() + "/missing");
    tab->ReadDVDBtn->click();
    ASSERT_EQ(services.ui.messages.size(), 1);
    EXPECT_EQ(services.ui.messages[0].text, "Selected DVD folder doesn't exist.");
    EXPECT_EQ(services.ui.messages[0].caption, "Error");
    nothingOfADisc();

    services.ui.messages.clear();
    ReadFolder(folder);
    ASSERT_EQ(tab->StartChaperList->count(), 3);
    // An existing folder has to be examined first, so this goes through ReadFolder. That also
    // shows that readingFinished is emitted when a read fails.
    ReadFolder(tmp.path()); // exists, but holds no DVD
    ASSERT_EQ(services.ui.messages.size(), 1);
    EXPECT_TRUE(services.ui.messages[0].text.contains("is not a DVD-Video folder"));
    nothingOfADisc();
    services.ui.messages.clear();
    tab->DVDAddtoBatchBtnClick();
    ASSERT_EQ(services.ui.messages.size(), 1);
    EXPECT_EQ(services.ui.messages[0].text, "Please select a title.");
    EXPECT_EQ(run.JobCount(), 0);
}

TEST_F(TabFixture, JobsAreListedAndTheTabRenders) {
    ReadFolder(folder);
    // These are set after the tab was built, so the .avi names below need the tab to look at
    // options when a job is added.
    options.VideoCodec = vcXvid;
    options.AudioCodec = acMp3;
    options.Container = ctAVI;
    // Index 1 is track 129, and start index 1 is chapter 2. The end stays on the last chapter,
    // which gives chapters2-3.
    tab->DVDAudioTracksList->setCurrentIndex(1);
    tab->StartChaperList->setCurrentIndex(1);
    tab->StartChaperListChange();
    tab->DVDAddtoBatchBtnClick();
    tab->DVDAddtoBatchBtnClick(); // the same name again: kept apart
    EXPECT_TRUE(services.ui.messages.isEmpty());
    ASSERT_EQ(tab->DVDJobList->topLevelItemCount(), 2);
    EXPECT_EQ(tab->DVDJobList->topLevelItem(0)->text(1), "Waiting");
    EXPECT_TRUE(tab->DVDJobList->topLevelItem(0)->text(0).endsWith(
        "Title 1, Duration: 00:00:06.0 to \"two-titles_title1_chapters2-3.avi\""));
    // Nothing has been encoded yet, so the _1 comes from the clash with the waiting job and not
    // from a file on disk.
    EXPECT_TRUE(tab->DVDJobList->topLevelItem(1)->text(0).endsWith(
        "to \"two-titles_title1_chapters2-3_1.avi\""));
    EXPECT_TRUE(run.Job(0).Job.Steps[0].Arguments.Text().contains(" -aid 129 "));
    // The closing space is part of the check: "-chapter 2-3" would not match. A range that reaches
    // the last chapter is passed by its start alone.
    EXPECT_TRUE(run.Job(0).Job.Steps[0].Arguments.Text().contains(" -chapter 2 "));

    // Remove the first: the second takes its row.
    tab->DVDJobList->topLevelItem(0)->setSelected(true);
    tab->DVDBatchRemoveBtn->click();
    ASSERT_EQ(tab->DVDJobList->topLevelItemCount(), 1);
    // Item is the job's row in the list. The remaining job was in row 1 and has to be renumbered,
    // or its state would be shown in the wrong row.
    EXPECT_EQ(run.Job(0).Job.Item, 0);

    const QString dir = QStringLiteral(VANTRI_TEST_MEDIA_DIR) + "/screens";
    // QPixmap::save does not create folders and would return false without this.
    QDir().mkpath(dir);
    tab->DVDPages->setCurrentIndex(0);
    EXPECT_TRUE(tab->grab().save(dir + "/dvdtab.png"));
    tab->DVDPages->setCurrentIndex(1);
    EXPECT_TRUE(tab->grab().save(dir + "/dvdtab_jobs.png"));

    services.ui.answers = {TAnswer::No};
    tab->DVDBatchClearBtn->click();
    EXPECT_EQ(run.JobCount(), 1);
    services.ui.answers = {TAnswer::Yes};
    tab->DVDBatchClearBtn->click();
    EXPECT_EQ(run.JobCount(), 0);
    EXPECT_EQ(tab->DVDJobList->topLevelItemCount(), 0);
    // Clears what the two questions may have left, so that the count below covers the start
    // attempt alone.
    services.ui.messages.clear();
    EXPECT_FALSE(tab->DVDBatchStartBtnClick());
    ASSERT_EQ(services.ui.messages.size(), 1);
    EXPECT_EQ(services.ui.messages[0].text, "Please create DVD jobs first.");
}

TEST_F(TabFixture, StartDisablesTheTabUntilTheRunEnds) {
    ReadFolder(folder);
    // Changes a copy of the current environment, which keeps the folders from SetUp and adds the
    // encoder path. The other tests encode nothing and do without it.
    TDVDEnvironment env = run.Environment();
    env.MencoderPath = testutil::installDir() + "/MEncoder/mencoder";
    run.SetEnvironment(env);
    run.SetSettingsProvider([this] {
        TDVDRunSettings s;
        s.Title = "Vantri";
        s.OutputFolder = tmp.path();
        return s;
    });
    QList<bool> othersEnabled;
    tab->OnOtherControlsEnabled = [&](bool on) { othersEnabled << on; };
    QList<int> overall;
    tab->OnOverallProgress = [&](int percent) { overall << percent; };
    options.VideoCodec = vcMpeg4;
    options.AudioCodec = acMp3;
    options.Container = ctAVI;
    // Title 2 lasts 3 seconds against 6 for title 1, so there is less to encode.
    tab->DVDNextTitleBtn->click();
    tab->DVDAddtoBatchBtnClick();
    ASSERT_EQ(run.JobCount(), 1);
    bool finished = false;
    QObject::connect(&run, &TDVDRun::completed, [&](bool) { finished = true; });
    // The checks from here to waitFor describe a rip in progress, so nothing that waits for the
    // run to end may be put between them.
    tab->DVDBatchStartBtn->click();
    EXPECT_EQ(tab->DVDPages->currentIndex(), 1);
    EXPECT_FALSE(tab->DVDBatchStartBtn->isEnabled());
    EXPECT_TRUE(tab->DVDBatchStopBtn->isEnabled());
    EXPECT_FALSE(tab->DVDStopBtn->isEnabled()); // the page's own Stop is never enabled
    EXPECT_FALSE(tab->ReadDVDBtn->isEnabled());
    EXPECT_FALSE(tab->DVDBatchRemoveBtn->isEnabled());
    // Pause beside Stop holds the rip and says so; a second click continues it.
    ASSERT_TRUE(tab->DVDPauseBtn->isEnabled());
    tab->DVDPauseBtn->click();
    EXPECT_TRUE(run.IsPaused());
    EXPECT_EQ(tab->DVDPauseBtn->text(), "Resume");
    tab->DVDPauseBtn->click();
    EXPECT_FALSE(run.IsPaused());
    EXPECT_EQ(tab->DVDPauseBtn->text(), "Pause");
    ASSERT_TRUE(testutil::waitFor([&] { return finished; }, 300000));
    EXPECT_FALSE(tab->DVDPauseBtn->isEnabled());
    EXPECT_TRUE(tab->DVDBatchStartBtn->isEnabled());
    EXPECT_FALSE(tab->DVDBatchStopBtn->isEnabled());
    EXPECT_TRUE(tab->ReadDVDBtn->isEnabled());
    EXPECT_EQ(tab->DVDProgressBar->value(), 0);
    EXPECT_EQ(tab->DVDTotalProgressBar->value(), 0);
    EXPECT_TRUE(tab->DVDInfoLabel->text().isEmpty());
    // Exactly one off and one on: pausing and resuming must not switch the other controls.
    EXPECT_EQ(othersEnabled, (QList<bool>{false, true}));
    // The caption followed the total during the run and got its title back at the end.
    ASSERT_GE(overall.size(), 2);
    EXPECT_EQ(overall.last(), -1);
    // The range leaves out the closing -1, so at least one real percentage must have been
    // reported. With 0, 40, 100, -1 the result is 100. The size check above keeps the range from
    // being empty.
    EXPECT_GE(*std::max_element(overall.begin(), overall.end() - 1), 0);
    EXPECT_EQ(tab->DVDJobList->topLevelItem(0)->text(1), "100");
    // QFileInfo gives size 0 for a missing file, so this checks both that the output exists and
    // that it has content.
    EXPECT_GT(QFileInfo(run.Job(0).OutputFile).size(), 0);
}

} // namespace

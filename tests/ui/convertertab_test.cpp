/*
 * Drives the converter's file list tab through its commands and checks its rows against the media
 * list behind them. Files go in through queued dialog answers, drop events or a command line; the
 * core's media adder probes them over several turns of the event loop, and they end up as items in
 * the list and rows in the tab. The tests therefore wait for addingFinished or for an item count
 * before they look at rows. Selecting a row fills the track choosers from its item, and a change
 * there is written back to that item. The clips are copied into a temporary directory per test, so
 * names and order are known beforehand.
 */
#include "addform.h"
#include "app/services.h"
#include "convertertab.h"
#include "external/mediainfo.h"
#include "infoform.h"
#include "logs/logs.h"
#include "media/mediaadder.h"
#include "media/medialist.h"
#include "testapp.h"
#include "testutil.h"
#include "trackchoosers.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Creates the target's folder first, because QFile::copy() makes no directories. It does not
// overwrite either, so a test must give each copy a new path. A failed copy is reported but the
// path is still returned, and the test carries on with it.
QString copyClip(const QString &from, const QString &to) {
    QDir().mkpath(QFileInfo(to).absolutePath());
    EXPECT_TRUE(QFile::copy(from, to)) << to.toStdString();
    return to;
}

QStringList comboItems(const QComboBox *box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items.append(box->itemText(i));
    return items;
}

class ConverterTabTest : public ::testing::Test {
protected:
    ConverterTabTest() {
        // The override comes before the library load and the core, so both run with the test's
        // install folder in force.
        TToolPaths::SetInstallDirOverride(testutil::installDir());
        TMediaInfoLib::load();
        core = std::make_unique<TTestApp>("Vantri");
        // With no parent widget, the unique_ptr is the tab's sole owner.
        tab = std::make_unique<TConverterTab>(core->frame, core->converter, nullptr);
        tab->resize(760, 420);
        tab->show();
    }
    ~ConverterTabTest() override {
        // The tab goes first because it was built on references to the core's frame and converter.
        // The install folder is given back last, when neither can use it any more.
        tab.reset();
        core.reset();
        TToolPaths::SetInstallDirOverride(QString());
    }
    TMediaList &list() { return core->converter.MediaList(); }
    // Checks each row's text against the item at the same index, so comparing the result with an
    // expected list tests the rows and the items at once. The loop is bounded by the item count;
    // the number of rows is checked on its own after Remove All.
    QStringList rowNames() {
        QStringList names;
        for (int i = 0; i < list().count(); ++i) {
            EXPECT_EQ(tab->FileList->model()->index(i, 0).data().toString(),
                      QFileInfo(list().item(i).FilePath).fileName());
            names.append(QFileInfo(list().item(i).FilePath).fileName());
        }
        return names;
    }

    // Takes the place of dialogs and the desktop: answers are queued before the command that asks,
    // and questions, messages and opened folders are read back afterwards.
    testutil::ScopedServices services;
    // Removed with its contents when the members are destroyed, which is after the destructor body
    // has released the tab and the core.
    QTemporaryDir dir;
    // Runs an adding command and waits for the adding to end.
    void addAndWait(const std::function<void()> &command) {
        // The spy is attached before the command runs, so an adding that ends inside the command
        // is counted. In that case wait() must be skipped, as it would sit waiting for a further
        // signal. A failed ASSERT here leaves only this helper, not the calling test.
        QSignalSpy ended(tab.get(), &TConverterTab::addingFinished);
        command();
        ASSERT_TRUE(ended.count() > 0 || ended.wait(120000));
    }

    std::unique_ptr<TTestApp> core;
    std::unique_ptr<TConverterTab> tab;
};

TEST_F(ConverterTabTest, AddFileDialogAndChoosers) {
    const QString mkv = copyClip(testutil::clipTwoTracksMkv(), dir.path() + "/film.mkv");
    const QString mp3 = copyClip(testutil::clipAudioOnly(), dir.path() + "/song.mp3");
    // One answer holding two paths: a single dialog returns both files, so one click adds both.
    services.ui.openFilesAnswers.append({mkv, mp3});
    EXPECT_EQ(tab->FileList->toolTip(), "List of files (0 files)");
    addAndWait([&] { tab->AddFileClick(); });
    EXPECT_EQ(rowNames(), (QStringList{"film.mkv", "song.mp3"}));
    EXPECT_EQ(tab->FileList->toolTip(), "List of files (2 files)");
    EXPECT_EQ(core->converter.Choices().LastDir, dir.path());
    EXPECT_FALSE(tab->AddForm->isVisible());

    // The first added file is selected, its choosers filled, in readable words; the
    // probe's own text is the tooltip.
    EXPECT_EQ(tab->SelectedRows(), QList<int>{0});
    TTrackChoosers *c = tab->Choosers;
    ASSERT_EQ(c->AudioTracksList->count(), 2);
    EXPECT_EQ(c->AudioTracksList->itemText(0), "1. English, AAC (LC), mono");
    EXPECT_EQ(c->AudioTracksList->itemText(1), "2. French, AAC (LC), mono");
    EXPECT_TRUE(
        c->AudioTracksList->itemData(0, Qt::ToolTipRole).toString().startsWith("ENG, AAC (LC)"));
    EXPECT_EQ(c->AudioTracksList->currentIndex(), 0);
    EXPECT_EQ(c->SubtitleTypesList->currentText(), "Embedded");
    EXPECT_EQ(c->SubtitleTracksList->count(), 1);

    // Choosing the French track and switching to subtitle files edit the item.
    c->AudioTracksList->setCurrentIndex(1);
    // The handler is called by hand after each index change, so the result does not depend on
    // which combo box signal the tab listens to.
    c->AudioTracksListChange();
    EXPECT_EQ(list().item(0).AudioIndex, 1);
    // AudioIndex is the position in the chooser, counted from 0, while SelectedAudio is the number
    // that leads the entry's text: "2. French..." at position 1 gives 1 and "2".
    EXPECT_EQ(list().item(0).SelectedAudio(), "2");
    c->SubtitleTypesList->setCurrentIndex(1);
    c->SubtitleTypesListChange();
    EXPECT_EQ(list().item(0).SelectedSubtitleType, TSubtitleType::subfile);
    EXPECT_EQ(c->SubtitleTracksList->count(), 0);
    // The chooser is empty now, so its current index is -1 and that is what the item has to store.
    c->SubtitleTracksListChange();
    EXPECT_EQ(list().item(0).SubtitleIndex, -1);

    // The MP3 row: one track; the first row's choices stay when coming back.
    tab->SelectRows({1});
    EXPECT_EQ(comboItems(c->AudioTracksList).size(), 1);
    EXPECT_TRUE(c->AudioTracksList->itemText(0).startsWith("0. Unknown language, MP3"))
        << c->AudioTracksList->itemText(0).toStdString();
    tab->SelectRows({0});
    // The chooser is filled anew on each selection, so position 1 can only come back from what was
    // stored in the item.
    EXPECT_EQ(c->AudioTracksList->currentIndex(), 1);
    EXPECT_EQ(c->SubtitleTypesList->currentText(), "Subtitle Files");

    // "1. No audio" means no audio.
    c->AudioTracksList->addItem("1. No audio");
    // Positions 0 and 1 are the real tracks, so the added entry is at 2. Its number is the same as
    // the English track's; the text has to decide, and the item gets -1 rather than 2.
    c->AudioTracksList->setCurrentIndex(2);
    c->AudioTracksListChange();
    EXPECT_EQ(list().item(0).AudioIndex, -1);

    tab->SelectNoneClick();
    EXPECT_EQ(c->AudioTracksList->count(), 0);
    EXPECT_EQ(c->SubtitleTracksList->count(), 0);
}

TEST_F(ConverterTabTest, ListCommandsKeepRowsAndItemsTogether) {
    QStringList files;
    // Four copies of one clip, so the rows differ by name alone.
    for (const char *name : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"})
        files.append(copyClip(testutil::clipAudioOnly(), dir.path() + "/" + name));
    services.ui.openFilesAnswers.append(files);
    addAndWait([&] { tab->AddFileClick(); });
    ASSERT_EQ(rowNames(), (QStringList{"a.mp3", "b.mp3", "c.mp3", "d.mp3"}));

    tab->SelectRows({0, 2});
    // Rows 0 and 2 each change places with the row below: a with b, c with d. The selection
    // follows the files to rows 1 and 3, so that Up straight afterwards restores the first order.
    tab->DownClick();
    EXPECT_EQ(rowNames(), (QStringList{"b.mp3", "a.mp3", "d.mp3", "c.mp3"}));
    EXPECT_EQ(tab->SelectedRows(), (QList<int>{1, 3}));
    tab->UpClick();
    EXPECT_EQ(rowNames(), (QStringList{"a.mp3", "b.mp3", "c.mp3", "d.mp3"}));
    EXPECT_EQ(tab->SelectedRows(), (QList<int>{0, 2}));

    // The keys reach the commands from anywhere inside the tab.
    const struct {
        QAction *action;
        QKeySequence key;
    } keys[] = {{tab->AddFileAction, QKeySequence("Ctrl+F")},
                {tab->AddFolderAction, QKeySequence("Ctrl+G")},
                {tab->AddFolderTreeAction, QKeySequence("Ctrl+H")},
                {tab->RemoveAction, QKeySequence("Del")},
                {tab->RemoveAllAction, QKeySequence("Shift+Del")},
                {tab->UpAction, QKeySequence("Ctrl+Up")},
                {tab->DownAction, QKeySequence("Ctrl+Down")},
                {tab->SelectAllAction, QKeySequence("Ctrl+A")},
                {tab->SelectNoneAction, QKeySequence("Ctrl+N")},
                {tab->OpenDirectoryAction, QKeySequence("Ctrl+O")},
                {tab->PropertiesAction, QKeySequence("Ctrl+I")},
                {tab->PreviewAction, QKeySequence("Ctrl+P")}};
    for (const auto &k : keys) {
        EXPECT_EQ(k.action->shortcut(), k.key) << k.action->text().toStdString();
        // A shortcut works only when its action has been added to a widget, so the key alone is
        // not enough.
        EXPECT_TRUE(tab->actions().contains(k.action)) << k.action->text().toStdString();
    }
    // The selection is still rows 0 and 2, so the actions must give the same orders as the direct
    // calls above.
    tab->DownAction->trigger();
    EXPECT_EQ(rowNames(), (QStringList{"b.mp3", "a.mp3", "d.mp3", "c.mp3"}));
    tab->UpAction->trigger();
    EXPECT_EQ(rowNames(), (QStringList{"a.mp3", "b.mp3", "c.mp3", "d.mp3"}));

    // Of four rows, 0 and 2 were selected, so reversing selects 1 and 3; removing those takes out
    // b and d.
    tab->ReverseSelectionClick();
    EXPECT_EQ(tab->SelectedRows(), (QList<int>{1, 3}));
    tab->RemoveClick();
    EXPECT_EQ(rowNames(), (QStringList{"a.mp3", "c.mp3"}));

    tab->OpenDirectoryClick(); // nothing selected after the removal
    tab->SelectAllClick();
    EXPECT_EQ(tab->SelectedRows(), (QList<int>{0, 1}));
    tab->OpenDirectoryClick();
    // Two calls but one opening: the first had no selection, and the two rows of the second lie in
    // the same folder.
    EXPECT_EQ(services.desktop.opened.size(), 1);

    // The answers are used in order: No must leave both files in place, Yes must empty the list,
    // the rows and the choosers.
    services.ui.answers = {TAnswer::No, TAnswer::Yes};
    tab->RemoveAllClick();
    EXPECT_EQ(list().count(), 2);
    ASSERT_EQ(services.ui.questions.size(), 1);
    EXPECT_EQ(services.ui.questions[0].caption, "Remove All");
    EXPECT_EQ(services.ui.questions[0].text, "Remove all from file list?");
    EXPECT_EQ(tab->FileList->toolTip(), "List of files (2 files)");
    tab->RemoveAllClick();
    EXPECT_EQ(list().count(), 0);
    EXPECT_EQ(tab->FileList->model()->rowCount(), 0);
    EXPECT_EQ(tab->FileList->toolTip(), "List of files (0 files)");
    EXPECT_EQ(tab->Choosers->AudioTracksList->count(), 0);
}

TEST_F(ConverterTabTest, DropsFolderAndListFile) {
    const QString song = copyClip(testutil::clipAudioOnly(), dir.path() + "/drop me.mp3");
    // The folder has a video file's name, so it has to be skipped for being a folder and not for
    // its extension. Together with the empty text file it surrounds the one clip that should
    // become a row.
    QDir().mkpath(dir.path() + "/folder.mp4");
    QFile notes(dir.path() + "/notes.txt");
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.close();

    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(dir.path() + "/folder.mp4"),
                  QUrl::fromLocalFile(notes.fileName()), QUrl::fromLocalFile(song)});
    // The events are built by hand and keep only a pointer to the mime data, which must therefore
    // outlive them.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tab.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tab.get(), &drop);
    ASSERT_TRUE(testutil::waitFor([&] { return list().count() == 1; }, 30000));
    EXPECT_EQ(rowNames(), QStringList{"drop me.mp3"});

    // Only a folder: nothing is added.
    QMimeData folderOnly;
    // This folder holds a clip, so a drop that walked into it would raise the count above 1.
    folderOnly.setUrls({QUrl::fromLocalFile(dir.path())});
    QDragEnterEvent enter2(QPoint(10, 10), Qt::CopyAction, &folderOnly, Qt::LeftButton,
                           Qt::NoModifier);
    QCoreApplication::sendEvent(tab.get(), &enter2);
    QDropEvent drop2(QPointF(10, 10), Qt::CopyAction, &folderOnly, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tab.get(), &drop2);
    // There is no end of adding to wait for here; one pass over the pending events gives a wrongly
    // started adding its chance to show.
    QCoreApplication::processEvents();
    EXPECT_EQ(list().count(), 1);
    EXPECT_TRUE(drop2.isAccepted()); // the drop was seen, and skipped

    // The command line's list file reaches the tab through the core.
    QFile listFile(dir.path() + "/list.txt");
    ASSERT_TRUE(listFile.open(QIODevice::WriteOnly));
    listFile.write((song + "\n" + song + "\n").toUtf8());
    // Closing writes the buffered lines to disk before the tab's side reads the file.
    listFile.close();
    addAndWait([&] { core->frame.HandleCommandLine({"vantri", listFile.fileName()}); });
    // One dropped file plus the same song listed twice makes 3.
    EXPECT_EQ(list().count(), 3); // duplicates are allowed
}

TEST_F(ConverterTabTest, TheCommandLinesListBegunBeforeTheWindowsIsShownNotAddedTwice) {
    // The program starts probing its command line's list before it builds the
    // windows; the first showing then shows that adding instead of a second one.
    const QString song = copyClip(testutil::clipAudioOnly(), dir.path() + "/early.mp3");
    QFile listFile(dir.path() + "/early.txt");
    ASSERT_TRUE(listFile.open(QIODevice::WriteOnly));
    listFile.write((song + "\n" + song + "\n").toUtf8());
    listFile.close();
    const QStringList args{"vantri", listFile.fileName()};
    ASSERT_EQ(TAppFrame::ListFileArgument(args), QFileInfo(listFile).absoluteFilePath());
    TMediaAdder &adder = core->converter.Adder();
    // The same order as at program start: the list is queued, the frame is told that this was
    // done, then the probes start. The frame has to know before it handles the command line, or it
    // would add the list a second time.
    ASSERT_TRUE(adder.AddFileListFile(TAppFrame::ListFileArgument(args)));
    core->frame.SetListFileAddingStarted();
    adder.StartProbesNow();
    EXPECT_TRUE(adder.IsAdding());

    addAndWait([&] {
        core->frame.HandleCommandLine(args);
        // Checked inside the command, before the event loop runs again and the adding can end and
        // hide the window.
        EXPECT_TRUE(tab->AddForm->isVisible());
    });
    // Two lines in the list give two items; a second adding of the list would have made four.
    EXPECT_EQ(list().count(), 2);
    EXPECT_FALSE(tab->AddForm->isVisible());
    // The mark holds for that one list: the same list given again is added again.
    addAndWait([&] { core->frame.HandleCommandLine(args); });
    EXPECT_EQ(list().count(), 4);
}

TEST_F(ConverterTabTest, DropOnTheWindowAroundTheTab) {
    const QString song = copyClip(testutil::clipAudioOnly(), dir.path() + "/around.mp3");
    QWidget window;
    // The window owns this second tab and lives on the stack, so both are gone before the fixture
    // destroys the core they use.
    auto *inner = new TConverterTab(core->frame, core->converter, &window);
    Q_UNUSED(inner);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(song)});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The events go to the window and not to the tab, which has to notice drops aimed at the
    // widget around it.
    QCoreApplication::sendEvent(&window, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &drop);
    ASSERT_TRUE(testutil::waitFor([&] { return list().count() == 1; }, 30000));
    // The names are read from the fixture's own tab: both tabs work on one converter, so its rows
    // must follow the file dropped next to the other.
    EXPECT_EQ(rowNames(), QStringList{"around.mp3"});
}

TEST_F(ConverterTabTest, AbortButtonStopsAFolderTree) {
    const QString root = dir.path() + "/tree";
    // Twelve clips spread over three subfolders, for example i = 7 becomes s1/c7.mp4.
    for (int i = 0; i < 12; ++i)
        copyClip(testutil::clipVideoAudio(), QString("%1/s%2/c%3.mp4").arg(root).arg(i % 3).arg(i));
    services.ui.folderAnswers.append(root);
    int started = 0;
    QString shown;
    QObject::connect(&core->converter.Adder(), &TMediaAdder::fileStarted, [&] {
        if (++started == 3) {
            // The zero timer puts the click off until control is back in the event loop, so the
            // abort does not happen inside the adder's own signal. Waiting for the third file
            // makes sure the adding is well under way.
            QTimer::singleShot(0, [&] {
                shown = tab->AddForm->FileLabel->text();
                EXPECT_TRUE(tab->AddForm->isVisible());
                tab->AddForm->AbortBtn->click();
            });
        }
    });
    addAndWait([&] { tab->AddFolderTreeClick(); });
    EXPECT_TRUE(shown.endsWith(".mp4")) << shown.toStdString();
    EXPECT_LT(list().count(), 12);
    EXPECT_FALSE(tab->AddForm->isVisible());
    // For a folder command the remembered directory is the chosen root, not the subfolder of a
    // file found in it.
    EXPECT_EQ(core->converter.Choices().LastDir, root);
    // Files finished before the abort stay in the list and must be complete, with their end
    // position filled in.
    for (int i = 0; i < list().count(); ++i)
        EXPECT_EQ(list().item(i).EndPosition, 3);
}

TEST_F(ConverterTabTest, PropertiesShowAndSaveTheReport) {
    services.ui.openFilesAnswers.append(
        {copyClip(testutil::clipVideoAudio(), dir.path() + "/clip.mp4")});
    addAndWait([&] { tab->AddFileClick(); });
    tab->SelectRows({0});
    tab->PropertiesClick();
    TInfoForm *info = tab->InfoForm;
    EXPECT_TRUE(info->isVisible());
    EXPECT_EQ(info->windowTitle(), "Properties");
    QTableWidget *rows = info->InfoList;
    // The report is a table of names and values; a section heading such as "General" is a row with
    // an empty value.
    ASSERT_GT(rows->rowCount(), 10);
    EXPECT_EQ(rows->item(0, 0)->text(), "General");
    EXPECT_EQ(rows->item(0, 1)->text(), "");
    bool sawWidth = false;
    // The loop does not stop at the first match, so each row named Width is checked. The flag
    // catches a report that has none, which would otherwise pass.
    for (int r = 0; r < rows->rowCount(); ++r) {
        if (rows->item(r, 0)->text().trimmed() == "Width") {
            sawWidth = true;
            EXPECT_TRUE(rows->item(r, 1)->text().contains("320"));
            EXPECT_TRUE(rows->item(r, 1)->text().startsWith(" ")); // untrimmed
        }
    }
    EXPECT_TRUE(sawWidth);

    const QString target = dir.path() + "/report.txt";
    services.ui.saveAnswers.append(target);
    info->SaveBtn->click();
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("General"));

    // The pictures are for looking at: nothing compares them, and a failed save does not fail the
    // test.
    const QString shots = QString(VANTRI_SOURCE_DIR) + "/build/screens";
    QDir().mkpath(shots);
    info->grab().save(shots + "/properties.png");
    tab->grab().save(shots + "/convertertab.png");
    // Filled and shown directly, with no adding in progress, to get a picture with a long name. It
    // is hidden again so that it does not stay open.
    tab->AddForm->ShowFile(dir.path() + "/a rather long file name for the adding window.mp4");
    tab->AddForm->show();
    tab->AddForm->grab().save(shots + "/addform.png");
    tab->AddForm->hide();

    info->CloseBtn->click();
    EXPECT_FALSE(info->isVisible());
    // Closing also empties the table, so the next report starts from no rows.
    EXPECT_EQ(rows->rowCount(), 0);
}

} // namespace

TEST_F(ConverterTabTest, OpenedFilesWaitForTheAddingInProgressAndComeInOrder) {
    // Files opened from the file manager (or handed over by a later start) while a
    // list file is still being added are added after it, none lost.
    const QString first = copyClip(testutil::clipAudioOnly(), dir.path() + "/listed.mp3");
    const QString second = copyClip(testutil::clipSmall(), dir.path() + "/opened one.mp4");
    const QString third = copyClip(testutil::clipAudioOnly(), dir.path() + "/opened two.mp3");
    QFile listFile(dir.path() + "/list.txt");
    ASSERT_TRUE(listFile.open(QIODevice::WriteOnly));
    listFile.write((first + "\n").toUtf8());
    listFile.close();
    // One spy covers the whole test, since the addings overlap and addAndWait() would return after
    // the first.
    QSignalSpy ended(tab.get(), &TConverterTab::addingFinished);
    core->frame.HandleCommandLine({"vantri", listFile.fileName()});
    // The two calls below prove something only if they arrive while the list is still being added.
    ASSERT_TRUE(core->converter.Adder().IsAdding());
    core->frame.HandleCommandLine({"vantri", second});
    // The extra word after the path must not become a row of its own.
    core->frame.HandleCommandLine({"vantri", third, "runasap2"});
    ASSERT_TRUE(testutil::waitFor([&] { return list().count() == 3; }, 120000));
    EXPECT_EQ(rowNames(), (QStringList{"listed.mp3", "opened one.mp4", "opened two.mp3"}));
    // Three command lines but two endings: the list file is one adding, and both files opened
    // meanwhile are taken together in the next.
    EXPECT_TRUE(testutil::waitFor([&] { return ended.count() == 2; }, 30000));
    EXPECT_FALSE(core->converter.Adder().IsAdding());
}

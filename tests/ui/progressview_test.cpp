// The conversion progress view during a real run: what the user sees, rendered to
// PNG, and the switch back to the main view.
#include "addform.h"
#include "app/branding.h"
#include "app/services.h"
#include "convertertab.h"
#include "encode/optionlists.h"
#include "mainform.h"
#include "media/mediaadder.h"
#include "progressview.h"
#include "run/conversionrun.h"
#include "run/jobslot.h"
#include "settings/settings.h"
#include "testapp.h"
#include "testutil.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTextStream>
#include <QTreeView>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace testutil;
using namespace OptionLists;

namespace {

QString LongClip() {
    // Long enough that its conversion is still running when the test stops it,
    // even on a fast, idle machine.
    return makeMedia(QStringLiteral("long_320x240_600s.mp4"),
                     {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=600", "-f",
                      "lavfi", "-i", "sine=frequency=300:duration=600", "-c:v", "libx264",
                      "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
}

QString Cell(QTreeView *view, int row, int column) {
    return view->model()->index(row, column).data().toString();
}

class ProgressViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        TToolPaths::SetInstallDirOverride(installDir());
        TMainForm::SetTrayDisabled(true);
        core = std::make_unique<TTestApp>(QStringLiteral("Vantri"));
        core->frame.Startup();
        TBranding branding;
        branding.Name = QStringLiteral("Vantri");
        form = std::make_unique<TMainForm>(core->frame, core->converter, branding);
        view = TProgressView::Install(*form);
        ASSERT_NE(view, nullptr);
        form->resize(900, 600);
        // The first showing loads the saved choices; the test's come after it.
        form->show();
        ConversionOptions &o = core->converter.Options();
        o.Encoder = enFFmpeg;
        o.VideoCodec = vcMpeg4;
        o.AudioCodec = acMp2;
        o.Container = ctMKV;
        o.OutputFolder = folders.root() + QStringLiteral("/out");
        QDir().mkpath(o.OutputFolder);
        TSettings::Instance().ProcessNumber = 1;
        TSettings::Instance().SetPostEncodeAction(0);
    }
    void TearDown() override {
        core->StopRunAndWait();
        form.reset();
        core.reset();
        TMainForm::SetTrayDisabled(false);
        TToolPaths::SetInstallDirOverride(QString());
    }

    ScopedUserFolders folders;
    ScopedServices services;
    std::unique_ptr<TTestApp> core;
    std::unique_ptr<TMainForm> form;
    TProgressView *view = nullptr;
};

TEST_F(ProgressViewTest, ShowsTheRunAndGoesBackWhenItIsStopped) {
    const QString list = folders.root() + QStringLiteral("/list.txt");
    {
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QTextStream(&f) << clipAudioOnly() << '\n'
                        << LongClip() << '\n'
                        << clipVideoAudio() << '\n';
    }
    ASSERT_EQ(testutil::addAndWait(core->converter.Adder(),
                                   [&] { return core->converter.Adder().AddFileListFile(list); }),
              3);
    EXPECT_EQ(form->ViewStack->currentWidget(), form->MainView);

    ASSERT_TRUE(view->StartBtnClick());
    EXPECT_EQ(form->ViewStack->currentWidget(), view);
    // The adding window that showed the assembly is gone and the window works again.
    EXPECT_TRUE(form->isEnabled());
    EXPECT_FALSE(form->ConverterTab->AddForm->isVisible());
    for (QAction *a : form->menuBar()->actions())
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    EXPECT_EQ(view->PostEncodeList->count(), 6);
    EXPECT_EQ(view->PostEncodeList->itemText(4), "Log Off");
    EXPECT_EQ(view->PostEncodeList->itemText(5), "Restart");

    // Slot 0 finishes the audio clip and goes on with the clip of slot 0's second
    // item; slot 1 works on the long clip.
    ASSERT_TRUE(waitFor([&] { return view->ProgressLabel->text() == "1/3"; }, 60000));
    ASSERT_TRUE(waitFor([&] { return view->ProgressList->model()->rowCount() == 3; }, 60000));
    ASSERT_TRUE(waitFor([&] { return view->TimeLabel->text() != "00:00:00"; }, 60000));
    QTreeView *list3 = view->ProgressList;
    EXPECT_EQ(list3->model()->headerData(0, Qt::Horizontal).toString(), "File name");
    EXPECT_EQ(list3->model()->headerData(1, Qt::Horizontal).toString(), "State");
    EXPECT_EQ(list3->model()->headerData(2, Qt::Horizontal).toString(), "Progress (%)");
    EXPECT_EQ(Cell(list3, 0, 0), "clip_a.mp3");
    EXPECT_EQ(Cell(list3, 0, 1), "Done");
    EXPECT_EQ(Cell(list3, 0, 2), "100");
    EXPECT_EQ(Cell(list3, 1, 0), "long_320x240_600s.mp4");
    EXPECT_EQ(Cell(list3, 1, 1), " Encoding");
    EXPECT_FALSE(list3->model()->index(1, 0).data(Qt::DecorationRole).isNull());
    EXPECT_EQ(view->TotalProgress->maximum(), 1000); // thousandths of the run
    EXPECT_GE(view->TotalProgress->value(), 333);
    // The run's summary shows the chosen codecs.
    ASSERT_EQ(view->SummaryView->topLevelItemCount(), 3);
    EXPECT_EQ(view->SummaryView->topLevelItem(0)->text(0), "Video");
    EXPECT_TRUE(view->SummaryView->topLevelItem(0)->isExpanded());
    EXPECT_EQ(view->SummaryView->topLevelItem(0)->child(0)->text(0), "Codec: Mpeg 4");

    // The percentage of the long clip moves once its tool has printed a few lines.
    ASSERT_TRUE(waitFor([&] { return Cell(list3, 1, 2).toInt() > 0; }, 30000));
    // The total follows it: the caption, the tray text and the bar pass the finished
    // jobs' share while the long clip runs.
    const auto titlePercent = [&] {
        const QString title = form->windowTitle();
        const int cut = title.indexOf(QStringLiteral("% - "));
        return cut > 0 ? title.left(cut).toInt() : -1;
    };
    const auto finishedShare = [&] {
        return view->ProgressLabel->text().section('/', 0, 0).toInt() * 100 / 3;
    };
    ASSERT_TRUE(waitFor([&] { return titlePercent() > finishedShare(); }, 60000))
        << form->windowTitle().toStdString() << " " << view->ProgressLabel->text().toStdString();
    // "42% - 0:00:12 left - Vantri" once the pace is known.
    EXPECT_TRUE(QRegularExpression("^\\d+% - (\\d+:\\d\\d:\\d\\d left - )?Vantri$")
                    .match(form->windowTitle())
                    .hasMatch())
        << form->windowTitle().toStdString();
    EXPECT_TRUE(form->windowTitle().contains(" left - Vantri")) << "a job has finished";
    EXPECT_GT(view->TotalProgress->value(), finishedShare() * 10);
    const QImage shot = form->grab().toImage();
    const QString png = QStringLiteral(VANTRI_TEST_MEDIA_DIR "/../progressview.png");
    ASSERT_TRUE(shot.save(png));
    EXPECT_GE(shot.width(), 800);

    services.ui.answers = {TAnswer::Yes};
    view->StopBtn->click();
    EXPECT_EQ(services.ui.questions.size(), 1);
    EXPECT_EQ(form->ViewStack->currentWidget(), form->MainView);
    EXPECT_EQ(view->ProgressLabel->text(), "0/0");
    EXPECT_EQ(view->TotalProgress->value(), 0);
    for (QAction *a : form->menuBar()->actions())
        EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    ASSERT_TRUE(waitFor([&] { return Cell(list3, 1, 1) == "Stopped"; }, 15000))
        << Cell(list3, 1, 1).toStdString() << " rows " << list3->model()->rowCount();
}

} // namespace

// The player windows inside the program's main window: the small player follows the
// list's selection, Trim and Preview open from the main window's commands and
// disable it while they show, and closing the program ends every MPlayer and keeps
// the small player's volume.
#include "../player/playerclip.h"
#include "app/branding.h"
#include "app/toolpaths.h"
#include "convertertab.h"
#include "mainform.h"
#include "media/medialist.h"
#include "player/clickbar.h"
#include "player/player.h"
#include "player/playerwindows.h"
#include "player/previewform.h"
#include "player/rangeeditorform.h"
#include "player/smallplayer.h"
#include "settings/inifile.h"
#include "testapp.h"
#include "testutil.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QTest>
#include <QToolButton>

#include <csignal>
#include <gtest/gtest.h>

namespace {
bool alive(qint64 pid) {
    return pid > 0 && ::kill(pid_t(pid), 0) == 0;
}

TEST(PlayerWiring, MainWindowDrivesThePlayersAndClosingEndsThem) {
    testutil::ScopedUserFolders folders;
    testutil::ScopedServices services;
    TToolPaths::SetInstallDirOverride(testutil::installDir());
    {
        TTestApp core(QStringLiteral("VantriTest"));
        QDir().mkpath(core.frame.Folders().AppData);
        TBranding branding;
        branding.Name = QStringLiteral("VantriTest");
        TMainForm form(core.frame, core.converter, branding);
        TPlayerWindows *players = TPlayerWindows::Install(form);
        ASSERT_NE(players, nullptr);
        form.show();
        auto item = std::make_unique<TFileInfoItem>();
        item->FilePath = playerclip::redClip();
        item->ConstDuration = 8;
        item->EndPosition = 8;
        core.converter.MediaList().append(std::move(item), QStringLiteral("00:00:08"));
        core.converter.Options().SizeIndex = 0;
        form.ConverterTab->SelectRows({0});

        // The small player plays the selected item; another selection stops it.
        TSmallPlayer *small = players->SmallPlayer();
        ASSERT_TRUE(form.PlayerPanel->isAncestorOf(small));
        QTest::mouseClick(small->PlayBtn, Qt::LeftButton);
        ASSERT_TRUE(small->MainPlayer->IsRunning());
        const qint64 smallPid = small->MainPlayer->ProcessId();
        form.ConverterTab->SelectRows({});
        EXPECT_EQ(small->MainPlayer->MplayerStatus(), psStopped);
        EXPECT_TRUE(testutil::waitFor([&] { return !alive(smallPid); }, 5000));

        // Trim from the Tools menu.
        form.ConverterTab->SelectRows({0});
        ASSERT_TRUE(form.TrimAction->isEnabled());
        form.TrimAction->trigger();
        EXPECT_TRUE(players->Trim()->isVisible());
        EXPECT_FALSE(form.isEnabled());
        players->Trim()->close();
        EXPECT_TRUE(form.isEnabled());

        // The converter's toolbar has Preview, Delays and Trim; Trim follows the
        // menu item, which the Settings may disable.
        TConverterTab *tab = form.ConverterTab;
        for (QToolButton *b : {tab->PreviewBtn, tab->DelaysBtn, tab->TrimBtn}) {
            EXPECT_TRUE(b->isVisible()) << b->objectName().toStdString();
            EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        }
        EXPECT_EQ(tab->PreviewBtn->text(), "Preview");
        EXPECT_EQ(tab->DelaysBtn->text(), "Delays");
        EXPECT_EQ(tab->TrimBtn->text(), "Trim");
        QTest::mouseClick(tab->TrimBtn, Qt::LeftButton);
        EXPECT_TRUE(players->Trim()->isVisible());
        players->Trim()->close();
        form.TrimAction->setEnabled(false);
        EXPECT_FALSE(tab->TrimBtn->isEnabled());
        form.TrimAction->setEnabled(true);
        QTest::mouseClick(tab->DelaysBtn, Qt::LeftButton);
        ASSERT_TRUE(players->Preview()->isVisible());
        EXPECT_FALSE(form.isEnabled());
        players->Preview()->close();
        ASSERT_TRUE(testutil::waitFor([&] { return form.isEnabled(); }, 10000));

        // Preview from the list's command; the program closes while it plays.
        form.ConverterTab->PreviewAction->trigger();
        TPreviewForm *preview = players->Preview();
        ASSERT_TRUE(preview->isVisible());
        EXPECT_FALSE(form.isEnabled());
        ASSERT_TRUE(testutil::waitFor([&] { return preview->Player->IsRunning(); }, 10000));
        const qint64 previewPid = preview->Player->ProcessId();
        small->VolumeBar->setValue(42);
        form.close();
        EXPECT_FALSE(preview->isVisible());
        EXPECT_TRUE(services.ui.questions.isEmpty()); // ending asks nothing
        EXPECT_TRUE(testutil::waitFor([&] { return !alive(previewPid); }, 5000));
        EXPECT_EQ(TIniFile(core.frame.Folders().InfoDat()).ReadInteger("Options", "Player", 0), 42);
    }
    TToolPaths::SetInstallDirOverride(QString());
}
} // namespace

#pragma once

// Shared set-up of the player window tests: a media list with the red test clip,
// conversion choices that play it as it is, a stand-in main window, and the
// context the player windows are made with.
#include "../player/playerclip.h"
#include "encode/conversionoptions.h"
#include "media/medialist.h"
#include "player/playercontext.h"
#include "testutil.h"

#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <csignal>
#include <gtest/gtest.h>
#include <memory>

class PlayerWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        clip = playerclip::redClip();
        list = std::make_unique<TMediaList>();
        addItem(clip, 8);
        options.SizeIndex = 0; // "Original"
        options.AspectIndex = 0;
        main.resize(300, 200);
        context.List = list.get();
        context.Options = &options;
        context.MPlayerPath = testutil::installedMPlayer();
        context.InfoDatPath = dir.filePath("info.dat");
        context.LinkFolder = dir.filePath("links");
        context.MainWindow = &main;
        context.SelectedRow = [this] { return selected; };
    }

    TFileInfoItem &addItem(const QString &path, int duration) {
        auto item = std::make_unique<TFileInfoItem>();
        item->FilePath = path;
        item->ConstDuration = duration;
        item->StartPosition = 0;
        item->EndPosition = duration;
        item->AudioIndex = 0;
        item->AudioMencoderIDs = {0};
        item->AudioIDs = {1};
        TFileInfoItem &ref = *item;
        list->append(std::move(item), QStringLiteral("00:00:08"));
        return ref;
    }

    // A stand-in for MPlayer that builds its font cache until told anything, then
    // plays at 3 s until told again.
    QString fontCacheMPlayer() {
        const QString script = dir.filePath("mplayer-fontcache");
        QFile f(script);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n"
                "echo 'Scanning dir /usr/share/fonts'\n"
                "echo 'Scanning file /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'\n"
                "read line\n"
                "printf 'A:   3.1 V:   3.1 A-V:  0.000 ct:  0.000\\r'\n"
                "read line\n");
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        return script;
    }

    static bool alive(qint64 pid) { return pid > 0 && ::kill(pid_t(pid), 0) == 0; }

    QTemporaryDir dir;
    QString clip;
    std::unique_ptr<TMediaList> list;
    ConversionOptions options;
    QWidget main;
    TPlayerContext context;
    int selected = 0;
    testutil::ScopedServices services;
};

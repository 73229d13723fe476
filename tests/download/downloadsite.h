#pragma once

// Shared fixture of the downloader tests: the local web site, the installed tools
// (the youtube-dl stand-in over the real yt-dlp, FFmpeg, the renaming tool), a
// scripted user and a folder for the run.
#include "app/services.h"
#include "download/downloadlist.h"
#include "download/downloadrun.h"
#include "localsite.h"
#include "logs/logs.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class DownloadSiteTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_site = std::make_unique<testutil::LocalSite>(); }
    static void TearDownTestSuite() { s_site.reset(); }

    void SetUp() override {
        // A fatal failure here keeps the test body from running, so site() is not used without a
        // started site. The pointer is tested first because ok() needs an object.
        ASSERT_TRUE(s_site && s_site->ok()) << "the local site did not start";
        Services::logs().MainLog.clear();
        QDir().mkpath(temp.path() + "/tmp");
    }

    static testutil::LocalSite &site() { return *s_site; }

    TDownloadTools tools() const {
        TDownloadTools t;
        t.YoutubeDlPath = testutil::installDir() + "/youtube-dl/youtube-dl";
        t.FFmpegPath = testutil::installedFFmpeg();
        t.RenamePath = testutil::installDir() + "/renametool";
        t.Mp4BoxPath = testutil::installDir() + "/MP4Box";
        // This has to be the folder SetUp() creates, the same one runSettings() passes on.
        t.TempFolder = temp.path() + "/tmp/";
        return t;
    }

    void prepare(TDownloadList &list, bool noImg = true) const {
        list.SetTools(tools());
        TDownloadListSettings s;
        s.NoImg = noImg;
        s.WatchHost = site().host();
        list.SetSettings(s);
    }

    // Returned by value, so a test adjusts its own copy before Start(), for example DownloadCount
    // = 1 to have the downloads follow one another.
    TDownloadRunSettings runSettings() const {
        TDownloadRunSettings r;
        r.Title = "Vantri";
        r.OutputFolder = temp.path() + "/out";
        r.LogFolder = temp.path() + "/logs/";
        r.InstallDir = testutil::installDir();
        r.Tools = tools();
        r.DownloadCount = 2;
        r.PlaySound = false;
        r.Convert = false;
        r.Environment.TempFolder = temp.path() + "/tmp/";
        r.Environment.AppDataFolder = temp.path() + "/";
        r.Environment.FFmpegPath = testutil::installedFFmpeg();
        return r;
    }

    // Runs one adding operation to its end.
    static bool waitAdding(TDownloadList &list, int timeoutMs = 120000) {
        return testutil::waitFor([&] { return !list.IsBusy(); }, timeoutMs);
    }

    static bool logHas(const QString &text) {
        for (const QString &line : Services::logs().MainLog)
            if (line.contains(text))
                return true;
        return false;
    }

    // The argument lists of every process of the machine, one text each.
    static QStringList processCommandLines() {
        QStringList out;
        for (const QString &pid : QDir("/proc").entryList(QDir::Dirs)) {
            if (pid.isEmpty() || !pid.front().isDigit())
                continue;
            // A process can end between the listing and this open; it is then left out.
            QFile f("/proc/" + pid + "/cmdline");
            if (f.open(QIODevice::ReadOnly)) {
                QByteArray data = f.readAll();
                // The kernel ends each argument with a NUL byte; as spaces they let a text that
                // spans two arguments match. Kernel threads have an empty list and are dropped
                // below.
                data.replace('\0', ' ');
                if (!data.isEmpty())
                    out << QString::fromUtf8(data);
            }
        }
        return out;
    }

    // Processes whose argument list holds text.
    static int processesWith(const QString &text) {
        int n = 0;
        for (const QString &cmd : processCommandLines())
            if (cmd.contains(text) && !cmd.contains("localsite.py"))
                ++n;
        return n;
    }

    testutil::ScopedServices services;
    QTemporaryDir temp;

private:
    static inline std::unique_ptr<testutil::LocalSite> s_site;
};

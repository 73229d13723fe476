// Inspecting links and filling the download list against the local site, with the
// real yt-dlp behind the youtube-dl stand-in.
#include "download/downloadparse.h"
#include "download/videoinfoextractor.h"
#include "downloadsite.h"

#include <QDirIterator>

using DownloadListTest = DownloadSiteTest;

TEST_F(DownloadListTest, InspectorReadsPageWithoutDownloadingTheVideo) {
    TYouTubeVideoInfoExtractor inspector(site().url("page.html"), tools(), TUserPass{}, true);
    bool done = false;
    QObject::connect(&inspector, &TYouTubeVideoInfoExtractor::infoDone, [&] { done = true; });
    inspector.Start();
    ASSERT_TRUE(testutil::waitFor([&] { return done; }, 120000));
    EXPECT_EQ(inspector.FormatInts(), QStringList({"0"}));
    EXPECT_EQ(inspector.FormatList(), QStringList({"MP4, UNKNOWN"}));
    EXPECT_TRUE(inspector.FileName().contains("Test Clip")) << inspector.FileName().toStdString();
    // The site names no uploader: the title alone, no "NA - " in front.
    EXPECT_TRUE(inspector.FileName().startsWith("Test Clip")) << inspector.FileName().toStdString();
    EXPECT_FALSE(inspector.FileName().endsWith(".mp4"));
    EXPECT_EQ(inspector.Subtitles(), QStringList({"Do not download subtitles", "EN", "FR"}));
    // The thumbnail: a JPEG 200 pixels wide, keeping the 16:9 shape.
    ASSERT_FALSE(inspector.ImageName().isEmpty());
    EXPECT_EQ(DownloadParse::ImageTypeOf(inspector.ImageName()), ".jpg");
    int w = 0, h = 0;
    ASSERT_TRUE(DownloadParse::JpegSize(inspector.ImageName(), &w, &h));
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 113);
    // Only the picture landed in the temp folder: the video was never fetched.
    QStringList files;
    QDirIterator it(tools().TempFolder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    EXPECT_EQ(files, QStringList({inspector.ImageName()}));
}

TEST_F(DownloadListTest, PngPosterGivesNoPreview) {
    TYouTubeVideoInfoExtractor inspector(site().url("pngthumb.html"), tools(), TUserPass{}, true);
    bool done = false;
    QObject::connect(&inspector, &TYouTubeVideoInfoExtractor::infoDone, [&] { done = true; });
    inspector.Start();
    ASSERT_TRUE(testutil::waitFor([&] { return done; }, 120000));
    EXPECT_TRUE(inspector.ImageName().isEmpty());
    EXPECT_EQ(inspector.FormatInts(), QStringList({"0"}));
}

TEST_F(DownloadListTest, BadLinksAddNothingAndSayWhy) {
    TDownloadList list;
    prepare(list);
    struct Case {
        QString link;
        QString logged;
    };
    const QList<Case> cases{
        {"http://127.0.0.1:1/unreachable.html", "Couldn't find any formats"},
        {site().url("missing.html"), "Couldn't find any formats"},
        {site().url("novideo.html"), "Couldn't find any formats"},
        {"--exec=touch " + temp.path() + "/pwned", "Not a web link"},
        {site().url("page.html\" --exec=x"), "Not a web link"},
    };
    for (const Case &c : cases) {
        Services::logs().MainLog.clear();
        ASSERT_TRUE(list.AddLink(c.link));
        ASSERT_TRUE(waitAdding(list)) << c.link.toStdString();
        EXPECT_EQ(list.Count(), 0) << c.link.toStdString();
        EXPECT_TRUE(logHas(c.logged)) << c.link.toStdString();
        EXPECT_TRUE(logHas("Unable to add")) << c.link.toStdString();
    }
    EXPECT_FALSE(QFile::exists(temp.path() + "/pwned"));
}

TEST_F(DownloadListTest, SecureLinkKeptAndPreferredFormatChosen) {
    // An https link is passed on as given (the local site speaks plain http, so
    // only the refusal path is seen here); the row of a plain link gets the
    // preferred format, or the last one.
    TDownloadList list;
    prepare(list);
    ASSERT_TRUE(list.AddLink("HTTPS://127.0.0.1:1/secure.html"));
    ASSERT_TRUE(waitAdding(list));
    EXPECT_TRUE(logHas("Unable to add HTTPS://127.0.0.1:1/secure.html."));

    ASSERT_TRUE(list.AddLink(site().url("dash/manifest.mpd")));
    ASSERT_TRUE(waitAdding(list));
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Item(0).FormatIntegers, QStringList({"140", "137"}));
    EXPECT_EQ(list.Item(0).FormatIndex, 1); // preferred "mp4, 1920x1080..." matches none
    EXPECT_EQ(list.Item(0).SubIndex, 0);
}

TEST_F(DownloadListTest, PlaylistFeedBatchAndEmptyFeed) {
    TDownloadList list;
    prepare(list);
    // A feed of this site (not the watch host's): each item by its own link.
    ASSERT_TRUE(list.AddPlaylists({site().url("feed.xml")}, false));
    ASSERT_TRUE(waitAdding(list, 240000));
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Item(0).Link, site().url("clip.mp4"));
    EXPECT_EQ(list.Item(1).Link, site().url("clip2.mp4"));
    EXPECT_EQ(list.Item(2).Link, site().url("clip3.mp4"));
    EXPECT_EQ(list.Item(1).OutputFileName, "clip2"); // the linked file's own title
    EXPECT_TRUE(logHas("Found 3 videos."));
    EXPECT_FALSE(logHas("Skipping"));
    EXPECT_TRUE(services.ui.messages.isEmpty());

    // A page showing several videos: each video by its own link, named by its title.
    ASSERT_TRUE(list.AddPlaylists({site().url("several.html")}, true));
    ASSERT_TRUE(waitAdding(list, 240000));
    ASSERT_EQ(list.Count(), 6);
    EXPECT_EQ(list.Item(3).Link, site().url("clip.mp4"));
    EXPECT_EQ(list.Item(5).Link, site().url("clip3.mp4"));
    EXPECT_EQ(list.Item(5).OutputFileName, "clip3"); // no "NA - " for an unknown uploader
    EXPECT_EQ(list.Item(5).FormatCode(), "mp4");

    // A feed without items: the error box, nothing added.
    ASSERT_TRUE(list.AddPlaylists({site().url("emptyfeed.xml")}, true));
    ASSERT_TRUE(waitAdding(list));
    EXPECT_EQ(list.Count(), 6);
    ASSERT_EQ(services.ui.messages.size(), 1);
    EXPECT_EQ(services.ui.messages[0].text, "Could not get any links from playlist.");
}

TEST_F(DownloadListTest, BatchLinesBlankAndDuplicates) {
    TDownloadList list;
    prepare(list);
    QStringList texts;
    QObject::connect(&list, &TDownloadList::infoTextChanged, [&](const QString &t) { texts << t; });
    const QString link = site().url("page.html");
    ASSERT_TRUE(list.AddLinks({link, "", "   ", link}));
    ASSERT_TRUE(waitAdding(list));
    EXPECT_EQ(list.Count(), 2); // the same link twice gives two rows
    EXPECT_TRUE(texts.contains("Adding videos to the list...(1/4)"));
    EXPECT_TRUE(texts.contains("Adding videos to the list...(4/4)"));
    // A text ending with a line break ("link\n") holds one line, not two.
    texts.clear();
    ASSERT_TRUE(list.AddLinks(QString(link + "\n").split('\n')));
    ASSERT_TRUE(waitAdding(list));
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(texts.filter("Adding videos to the list").join("|"),
              "Adding videos to the list...(1/1)");
    // Removing the first row leaves the second in its place.
    list.SetFormatIndex(1, 0);
    list.Remove(0);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Item(0).FormatIndex, 0);
}

TEST_F(DownloadListTest, AbortKillsTheInspectionAndThePlaylistWait) {
    for (const bool playlist : {false, true}) {
        TDownloadList list;
        prepare(list, false);
        const QString marker = site().url(playlist ? "feed.xml" : "page.html");
        if (playlist)
            ASSERT_TRUE(list.AddPlaylists({marker}, true)); // the batch playlist wait
        else
            ASSERT_TRUE(list.AddLink(marker));
        ASSERT_TRUE(testutil::waitFor([&] { return processesWith(marker) > 0; }, 30000));
        list.Abort();
        ASSERT_TRUE(waitAdding(list, 5000));
        EXPECT_TRUE(list.Aborted());
        EXPECT_EQ(list.Count(), 0);
        EXPECT_TRUE(testutil::waitFor([&] { return processesWith(marker) == 0; }, 5000))
            << (playlist ? "playlist" : "link");
    }
}

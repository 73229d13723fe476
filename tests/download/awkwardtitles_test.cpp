// Awkward video titles in the downloader, with the real youtube-dl and the local site:
// every file lands directly in the download folder (also for titles holding "../",
// "/" or "${HOME}"), under a name the file system takes, and no other file is
// touched. The whole table goes in as the names rows carry (the tool's own clean-up
// bypassed, in parts that ctest runs side by side); a few pages go the whole way,
// their titles read by the inspector.
#include "awkwardnames.h"
#include "download/downloadorigins.h"
#include "downloadsite.h"

#include <QDirIterator>
#include <QFileInfo>

namespace {

// The titles: the common awkward names, and some that try to leave the folder or
// name another one.
QStringList Titles() {
    return awkward::HandledNames() +
           QStringList{QStringLiteral("../escape"),   QStringLiteral("../../../etc/passwd"),
                       QStringLiteral("a/b/../../c"), QStringLiteral("/"),
                       QStringLiteral(".."),          QStringLiteral("~/x $PWD"),
                       awkward::QuotedName()};
}

constexpr int kParts = 2;

class AwkwardTitles : public DownloadSiteTest {
protected:
    QString folder() const { return temp.path() + "/out/Downloaded"; }

    // A file of the user's with the name the row with this title wants.
    void KeepUsersFile(const TDownloadList &list, const QStringList &titles) {
        QDir().mkpath(folder());
        for (int i = 0; i < list.Count(); ++i) {
            if (titles[i] != QLatin1String("existing.mp4"))
                continue;
            precious = folder() + '/' + list.Item(i).OutputFileName + ".mp4";
            QFile keep(precious);
            ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
            keep.write("the user's own file");
        }
    }

    // Runs the list and checks that each row's file, and nothing else, is in the
    // download folder.
    void DownloadAndCheck(TDownloadList &list) {
        TDownloadRun run(list);
        bool done = false, allFound = false;
        QObject::connect(&run, &TDownloadRun::completed, [&](bool ok) {
            done = true;
            allFound = ok;
        });
        ASSERT_TRUE(run.Start(runSettings()));
        ASSERT_TRUE(testutil::waitFor([&] { return done; }, 300000));
        EXPECT_TRUE(allFound) << Services::logs().MainLog.join('\n').right(3000).toStdString();

        QStringList files = run.FilesToCheck();
        ASSERT_EQ(files.size(), list.Count());
        for (const QString &path : files) {
            const QFileInfo file(path);
            SCOPED_TRACE(awkward::Label(file.fileName()));
            EXPECT_EQ(file.absolutePath(), folder());
            EXPECT_LE(QFile::encodeName(file.fileName()).size(), awkward::kNameMax);
            EXPECT_GT(file.size(), 0);
            EXPECT_EQ(testutil::probe(path).videoStreams, 1);
        }
        if (!precious.isEmpty())
            files << precious;
        // Beside the files: the record of which link each one came from.
        files << folder() + QLatin1Char('/') + TDownloadOrigins::RecordName();
        files.sort();
        EXPECT_EQ(awkward::FilesBelow(folder()), files);
        if (!precious.isEmpty()) {
            QFile keep(precious);
            ASSERT_TRUE(keep.open(QIODevice::ReadOnly));
            EXPECT_EQ(keep.readAll(), QByteArray("the user's own file"));
        }
        // Nothing anywhere else but the program's temporary and log folders.
        for (const QString &f : awkward::FilesBelow(temp.path()))
            EXPECT_TRUE(f.startsWith(folder() + '/') || f.startsWith(temp.path() + "/tmp/") ||
                        f.startsWith(temp.path() + "/logs/"))
                << f.toStdString();
        EXPECT_FALSE(QFileInfo::exists(site().dir() + "/PWNED"));
        EXPECT_FALSE(QFileInfo::exists(QDir::currentPath() + "/PWNED"));
    }

    QString precious;
};

class AwkwardTitlesPart : public AwkwardTitles, public ::testing::WithParamInterface<int> {};

// Each title as the row's name, exactly as given.
TEST_P(AwkwardTitlesPart, EveryTitleAsTheRowsName) {
    const QStringList titles = awkward::Part(Titles(), GetParam(), kParts);
    TDownloadList list;
    for (const QString &title : titles) {
        TDownloadItem item;
        item.Link = site().url("clip.mp4");
        item.Formats = {"MP4, UNKNOWN"};
        item.FormatIntegers = {"mp4"};
        item.FormatIndex = 0;
        item.Subtitles = {"Do not download subtitles"};
        item.SubIndex = 0;
        item.OutputFileName = title;
        list.Append(item);
    }
    KeepUsersFile(list, titles);
    DownloadAndCheck(list);
}

INSTANTIATE_TEST_SUITE_P(Part, AwkwardTitlesPart, ::testing::Range(0, kParts));

// Pages whose titles try to leave the folder or be read by a shell, inspected and
// downloaded the way the Add button does it.
TEST_F(AwkwardTitles, PageTitlesReadByTheInspector) {
    const QStringList titles{QStringLiteral("../escape"),
                             QStringLiteral("a/b/../../c"),
                             QStringLiteral("${HOME}x $(touch PWNED)"),
                             QStringLiteral("new\nline"),
                             awkward::QuotedName(),
                             QString(240, QLatin1Char('L'))};
    QStringList links;
    for (int i = 0; i < titles.size(); ++i) {
        const QString page = QStringLiteral("awkward%1.html").arg(i);
        site().write(page, "<html><head><title>" + titles[i].toHtmlEscaped().toUtf8() +
                               "</title></head><body>\n<video><source src=\"clip.mp4\" "
                               "type=\"video/mp4\"></video>\n</body></html>\n");
        links << site().url(page);
    }
    TDownloadList list;
    prepare(list);
    ASSERT_TRUE(list.AddLinks(links));
    ASSERT_TRUE(waitAdding(list, 300000));
    ASSERT_EQ(list.Count(), titles.size()) << Services::logs().MainLog.join('\n').toStdString();
    DownloadAndCheck(list);
}

} // namespace

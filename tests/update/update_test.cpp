// The start-up version check against a small HTTP server on 127.0.0.1, and the
// downloader's self-update with the installation's youtube-dl.
#include "testutil.h"
#include "update/downloaderupdate.h"
#include "update/startupupdatecheck.h"
#include "update/updatechecker.h"
#include "update/versionfile.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QPointer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace testutil;

// The body must be decimal digits with at most one line ending, and the number must be above 1.
// Leading zeros count for nothing: "002" is 2 and passes, "01" is 1 and does not. Signs, spaces
// and a second line, even an empty one, turn it down.
TEST(VersionFile, OnlyOneLineAboveOneAnnouncesANewVersion) {
    const struct {
        QByteArray body;
        bool newer;
    } cases[] = {{"2", true},     {"2\n", true},    {"2\r\n", true},
                 {"10", true},    {"002", true},    {"99999999999999", true},
                 {"1", false},    {"0", false},     {"01", false},
                 {"2\n3", false}, {"2\n\n", false}, {"\n2", false},
                 {"2.0", false},  {"", false},      {"\n", false},
                 {" 2", false},   {"2 ", false},    {"-2", false},
                 {"+2", false},   {"two", false},   {"<html>2</html>", false}};
    for (const auto &c : cases)
        EXPECT_EQ(VersionFile::AnnouncesNewVersion(c.body), c.newer) << c.body.toStdString();
}

// Exactly one slash joins the two parts, whether or not the home page ends in one. Without a home
// page the result is empty rather than a bare file name, and an empty address is one the checker
// refuses to start on.
TEST(VersionFile, AddressFromTheHomePageAndTitle) {
    EXPECT_EQ(VersionFile::Address("https://example.org", "Example"),
              "https://example.org/Example_Version.txt");
    EXPECT_EQ(VersionFile::Address("https://example.org/", "Example"),
              "https://example.org/Example_Version.txt");
    EXPECT_EQ(VersionFile::Address("", "Example"), "");
}

namespace {

// Answers by the first part of the request path:
//   /body/<x>/...  200 with the text of the table below
//   /missing/...   404 whose body reads "2"
//   /slow/...      accepts and never answers
//   /close/...     closes the connection at once
//   /moved/...     302 to /body/two/...
class VersionServer : public QObject {
public:
    // Keyed by the first path part. "big" is 200000 digits and nothing else, so its length, not a
    // wrong character, is what has to turn it down.
    QMap<QString, QByteArray> bodies{{"two", "2"},         {"one", "1"},
                                     {"twolines", "2\n7"}, {"decimal", "2.0"},
                                     {"empty", ""},        {"big", QByteArray(200000, '2')}};
    // Counts accepted connections rather than requests, so a client that connects and sends
    // nothing is noticed too.
    int connections = 0;
    QStringList hosts; // the Host header of each request
    // Sockets left without a reply. QPointer turns null when a socket is deleted, so a test can
    // look at one later without touching freed memory.
    QList<QPointer<QTcpSocket>> held;

    VersionServer() {
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = server.nextPendingConnection()) {
                ++connections;
                connect(s, &QTcpSocket::readyRead, this, [this, s] { Answer(s); });
            }
        });
    }
    // Returns no trailing slash: callers either pass it to VersionFile::Address or append the file
    // name with a slash themselves.
    QString Base(const QString &kind) const {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(server.serverPort()).arg(kind);
    }

private:
    // For "GET /two/Vantri_Version.txt HTTP/1.1" the second word is the path, and its first
    // non-empty part, "two", selects the reply. value() yields an empty string where a part is
    // missing, so a malformed request falls through to the plain 404.
    void Answer(QTcpSocket *s) {
        const QByteArray request = s->readAll();
        for (const QByteArray &line : request.split('\n'))
            if (line.toLower().startsWith("host:"))
                hosts << QString::fromLatin1(line.mid(5).trimmed());
        const QList<QByteArray> words = request.split(' ');
        const QStringList path = QString::fromLatin1(words.value(1)).split('/', Qt::SkipEmptyParts);
        const QString kind = path.value(0);
        if (kind == "slow") {
            // The connection stays open with no answer, which lets tests try the time limit and
            // the destruction of a checker in mid-fetch.
            held << s;
            return;
        }
        if (kind == "close") {
            s->abort();
            // Deleted later, not at once, because this runs inside the socket's own readyRead
            // signal.
            s->deleteLater();
            return;
        }
        QByteArray head, body;
        if (kind == "missing") {
            head = "HTTP/1.1 404 Not Found\r\n";
            // The body alone would announce a new version, so this case shows that the status code
            // is looked at as well.
            body = "2";
        } else if (kind == "moved") {
            // The target has no host, so the client must resolve it against the address it asked.
            // /moved/Vantri_Version.txt leads to /two/Vantri_Version.txt, fetched with a second
            // request.
            head = "HTTP/1.1 302 Found\r\nLocation: /two/" + path.value(1).toLatin1() + "\r\n";
        } else if (bodies.contains(kind)) {
            head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n";
            body = bodies[kind];
        } else {
            head = "HTTP/1.1 404 Not Found\r\n";
        }
        // The length comes from the body actually sent and is 0 for the redirect and for unknown
        // kinds, so the client knows where each reply ends.
        s->write(head + "Content-Length: " + QByteArray::number(body.size()) +
                 "\r\nConnection: close\r\n\r\n" + body);
        s->disconnectFromHost();
    }
    QTcpServer server;
};

} // namespace

// Each kind gets a fresh checker. Failures such as a dropped connection or a 404 must still emit
// checked, with false; otherwise the wait would run out and the test would fail there.
TEST(UpdateChecker, OnlyTheSingleLineTwoAnnouncesANewVersion) {
    VersionServer server;
    const struct {
        const char *kind;
        bool newer;
    } cases[] = {{"two", true},      {"moved", true},   {"one", false},     {"twolines", false},
                 {"decimal", false}, {"empty", false},  {"missing", false}, {"close", false},
                 {"big", false},     {"nothing", false}};
    for (const auto &c : cases) {
        TUpdateChecker checker;
        QSignalSpy spy(&checker, &TUpdateChecker::checked);
        ASSERT_TRUE(checker.Start(VersionFile::Address(server.Base(c.kind), "Vantri"))) << c.kind;
        ASSERT_TRUE(spy.wait(20000)) << c.kind;
        EXPECT_EQ(spy.value(0).value(0).toBool(), c.newer) << c.kind;
        EXPECT_FALSE(checker.IsRunning());
    }
}

TEST(UpdateChecker, AHostNameIsLookedUpAndKeptForTheRequest) {
    VersionServer server;
    TUpdateChecker checker;
    QSignalSpy spy(&checker, &TUpdateChecker::checked);
    QString address = server.Base("two") + "/Vantri_Version.txt";
    // Swapping the number for a name forces a lookup before the connection. The request must still
    // carry the name in its Host header, which the server recorded.
    address.replace("127.0.0.1", "localhost");
    ASSERT_TRUE(checker.Start(address));
    EXPECT_TRUE(checker.IsRunning());
    ASSERT_TRUE(spy.wait(20000));
    EXPECT_TRUE(spy.value(0).value(0).toBool());
    EXPECT_TRUE(server.hosts.value(0).startsWith("localhost:"))
        << server.hosts.join(",").toStdString();
    // A name nobody knows ends the check quietly.
    ASSERT_TRUE(checker.Start("http://no-such-host.invalid/Vantri_Version.txt"));
    ASSERT_TRUE(spy.wait(30000));
    // Index 1, as the spy still holds the signal from the first check.
    EXPECT_FALSE(spy.value(1).value(0).toBool());
}

TEST(UpdateChecker, AServerThatNeverAnswersIsGivenUp) {
    VersionServer server;
    TUpdateChecker checker;
    // Set before Start, and far below the 30 seconds the spy waits, so it is the checker's own
    // limit that ends the fetch.
    checker.SetTimeLimitMs(1000);
    QSignalSpy spy(&checker, &TUpdateChecker::checked);
    ASSERT_TRUE(checker.Start(server.Base("slow") + "/Vantri_Version.txt"));
    ASSERT_TRUE(spy.wait(30000));
    EXPECT_FALSE(spy.value(0).value(0).toBool());
    EXPECT_FALSE(checker.IsRunning());
}

TEST(UpdateChecker, DestroyingItAbandonsTheFetch) {
    VersionServer server;
    auto checker = std::make_unique<TUpdateChecker>();
    ASSERT_TRUE(checker->Start(server.Base("slow") + "/Vantri_Version.txt"));
    // Waits until the server has the request in hand; destroying the checker earlier might only
    // test a connection that was never made.
    ASSERT_TRUE(waitFor([&] { return !server.held.isEmpty(); }, 20000));
    // The server's end of the connection is watched. It may be deleted or merely disconnected once
    // the checker is gone, and either counts as dropped.
    QPointer<QTcpSocket> socket = server.held.first();
    checker.reset();
    // The connection is dropped: nothing is left waiting on it.
    EXPECT_TRUE(waitFor(
        [&] { return !socket || socket->state() == QAbstractSocket::UnconnectedState; }, 20000));
}

// Covers an empty address, two schemes other than HTTP, text that is no link and a link without a
// host. Refusal shows at once in the return value, so no event loop is needed.
TEST(UpdateChecker, RefusesAddressesItCannotFetch) {
    TUpdateChecker checker;
    for (const char *address :
         {"", "file:///etc/passwd", "ftp://127.0.0.1/x", "not a link", "http:///nohost"})
        EXPECT_FALSE(checker.Start(QString::fromLatin1(address))) << address;
}

// "two" appears with both answers because the done value reports that a newer version was found,
// not what the user replied: it is true for No as well, while the page opens just for Yes.
TEST(StartupUpdateCheck, AsksOnlyForANewerVersionAndOpensTheDownloadPageOnYes) {
    VersionServer server;
    const struct {
        const char *kind;
        bool asked;
        TAnswer answer;
    } cases[] = {{"two", true, TAnswer::Yes},      {"two", true, TAnswer::No},
                 {"one", false, TAnswer::Yes},     {"twolines", false, TAnswer::Yes},
                 {"decimal", false, TAnswer::Yes}, {"empty", false, TAnswer::Yes},
                 {"missing", false, TAnswer::Yes}, {"close", false, TAnswer::Yes}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        // Made anew for each case so that questions and opened links from the previous one are not
        // counted again.
        ScopedServices services;
        // Queued even where no question is expected. Should one be asked by mistake, the Yes would
        // also open the page and both checks below would catch it.
        services.ui.answers << c.answer;
        TStartupUpdateCheck check;
        QSignalSpy done(&check, &TStartupUpdateCheck::done);
        TStartupUpdateCheck::TValues v;
        v.Enabled = true;
        v.HomePageLink = server.Base(c.kind);
        v.CheckForUpdatesLink = "https://vantri.example.org/download/";
        v.Title = "Vantri";
        // Start succeeds for the failing kinds too, since the address is well formed; the failure
        // shows later through done.
        ASSERT_TRUE(check.Start(v));
        ASSERT_TRUE(done.wait(20000));
        EXPECT_EQ(done.value(0).value(0).toBool(), c.asked);
        EXPECT_TRUE(services.ui.messages.isEmpty()); // failures are silent
        if (c.asked) {
            ASSERT_EQ(services.ui.questions.size(), 1);
            EXPECT_EQ(services.ui.questions[0].caption, "New Version");
            EXPECT_EQ(services.ui.questions[0].text,
                      "There is a new version. Would you like to download it?");
            EXPECT_EQ(services.desktop.opened,
                      c.answer == TAnswer::Yes ? QStringList{"https://vantri.example.org/download/"}
                                               : QStringList{});
        } else {
            EXPECT_TRUE(services.ui.questions.isEmpty());
            EXPECT_TRUE(services.desktop.opened.isEmpty());
        }
    }
}

// The two calls fail for different reasons: first a usable address with the check switched off,
// then the check switched on with no address.
TEST(StartupUpdateCheck, MakesNoRequestWhenOffOrWithoutAHomePage) {
    VersionServer server;
    ScopedServices services;
    TStartupUpdateCheck check;
    TStartupUpdateCheck::TValues v;
    v.Enabled = false;
    v.HomePageLink = server.Base("two");
    v.Title = "Vantri";
    EXPECT_FALSE(check.Start(v));
    v.Enabled = true;
    v.HomePageLink.clear();
    EXPECT_FALSE(check.Start(v));
    QSignalSpy done(&check, &TStartupUpdateCheck::done);
    // Half a second is left for a stray connection or signal to turn up before the counts are read
    // as zero.
    EXPECT_FALSE(done.wait(500));
    EXPECT_EQ(server.connections, 0);
    EXPECT_TRUE(services.ui.questions.isEmpty());
}

TEST(DownloaderUpdate, ShowsWhatYoutubeDlSays) {
    TDownloaderUpdate update(installDir() + "/youtube-dl/youtube-dl");
    QStringList lines;
    // Connected before Start so that lines printed early are not lost.
    QObject::connect(&update, &TDownloaderUpdate::lineRead,
                     [&lines](const QString &l) { lines << l; });
    QSignalSpy finished(&update, &TDownloaderUpdate::finished);
    ASSERT_TRUE(update.Start());
    ASSERT_TRUE(finished.wait(120000));
    // No network here: yt-dlp says it cannot get the version information.
    const QString all = lines.join('\n');
    // The first argument is the exit code, and it has to be nonzero because the update cannot
    // succeed here.
    EXPECT_NE(finished.value(0).value(0).toInt(), 0);
    EXPECT_TRUE(all.contains("Unable to obtain version info")) << all.toStdString();
    // The closing line has to come after the program's own output. Just its beginning is compared,
    // as the code at its end may vary.
    EXPECT_TRUE(lines.last().startsWith("youtube-dl ended with exit code")) << all.toStdString();
}

TEST(DownloaderUpdate, AMissingProgramIsSaidSo) {
    TDownloaderUpdate update("/nonexistent/youtube-dl");
    QStringList lines;
    QObject::connect(&update, &TDownloaderUpdate::lineRead,
                     [&lines](const QString &l) { lines << l; });
    // The message has to arrive during Start itself: no event loop runs before the lines are
    // checked, and no finished signal is waited for.
    EXPECT_FALSE(update.Start());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("Cannot find youtube-dl"));
}

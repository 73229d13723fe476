// The youtube-dl stand-in runs yt-dlp in its youtube-dl compatible mode and passes
// every argument on as it was given.
#include "testutil.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

QString youtubeDl() {
    return testutil::installDir() + QStringLiteral("/youtube-dl/youtube-dl");
}

TEST(YoutubeDl, ReportsTheVersion) {
    int code = -1;
    const QString out = testutil::runTool(youtubeDl(), {QStringLiteral("--version")}, &code);
    EXPECT_EQ(code, 0) << out.toStdString();
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^\\d{4}\\.\\d{2}\\.\\d{2}")).match(out).hasMatch())
        << out.toStdString();
}

TEST(YoutubeDl, RunsWithTheSystemInterpreterWhateverTheEnvironment) {
    // Another interpreter's settings in the environment do not reach yt-dlp.
    const QByteArray savedHome = qgetenv("PYTHONHOME");
    const QByteArray savedPath = qgetenv("PYTHONPATH");
    qputenv("PYTHONHOME", "/nonexistent/python");
    qputenv("PYTHONPATH", "/nonexistent/site-packages");
    int code = -1;
    const QString out = testutil::runTool(youtubeDl(), {QStringLiteral("--version")}, &code);
    savedHome.isNull() ? qunsetenv("PYTHONHOME") : qputenv("PYTHONHOME", savedHome);
    savedPath.isNull() ? qunsetenv("PYTHONPATH") : qputenv("PYTHONPATH", savedPath);
    EXPECT_EQ(code, 0) << out.toStdString();
}

TEST(YoutubeDl, PassesArgumentsThroughUnchangedInCompatibleMode) {
    // yt-dlp's verbose mode echoes its command line. Nothing listens on port 9 of
    // the loopback address, so the run ends at once with a download error.
    int code = 0;
    const QString out =
        testutil::runTool(youtubeDl(),
                          {QStringLiteral("-v"), QStringLiteral("--simulate"), QStringLiteral("-o"),
                           QStringLiteral("-odd name %(title)s.%(ext)s"),
                           QStringLiteral("http://127.0.0.1:9/a b.mp4")},
                          &code);
    EXPECT_NE(code, 0);
    EXPECT_TRUE(out.contains(QStringLiteral(
        "Command-line config: ['--compat-options', 'youtube-dl', '-v', '--simulate', '-o', "
        "'-odd name %(title)s.%(ext)s', 'http://127.0.0.1:9/a b.mp4']")))
        << out.toStdString();
}

TEST(YoutubeDl, ErrorsComeBackAsYtDlpReportsThem) {
    int code = 0;
    const QString out = testutil::runTool(youtubeDl(), {QStringLiteral("--no-such-option")}, &code);
    EXPECT_EQ(code, 2);
    EXPECT_TRUE(out.contains(QStringLiteral("no such option"))) << out.toStdString();
}

} // namespace

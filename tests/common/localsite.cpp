#include "localsite.h"

#include "testutil.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QList>
#include <QPair>

#include <gtest/gtest.h>

namespace testutil {

namespace {
// A failed or timed-out run (exit code -1 from runTool) is recorded as a test failure, but
// execution goes on, so the constructor still makes the other files.
void ffmpeg(const QString &dir, const QStringList &args) {
    int code = -1;
    const QString out =
        runTool(installedFFmpeg(), QStringList{"-v", "error", "-y"} + args, &code, 120000);
    Q_UNUSED(dir);
    EXPECT_EQ(code, 0) << out.toStdString();
}

QByteArray page(const QString &poster) {
    return QByteArray("<html><head><title>Test Clip</title></head><body>\n"
                      "<video poster=\"") +
           poster.toUtf8() +
           "\"><source src=\"clip.mp4\" type=\"video/mp4\">"
           "<track kind=\"subtitles\" srclang=\"en\" src=\"en.vtt\">"
           "<track kind=\"subtitles\" srclang=\"fr\" src=\"fr.vtt\"></video>\n</body></html>\n";
}

// Items of (guid, file): each item's enclosure is that file of the site.
QByteArray feed(const QList<QPair<QString, QString>> &items, int port) {
    // Ids and file names go in unescaped, so they must not contain & or <. An empty list gives a
    // well-formed channel without items.
    QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<rss version=\"2.0\"><channel>"
        "<title>Feed</title><link>http://127.0.0.1/</link><description>d</description>\n";
    for (const auto &[id, file] : items)
        xml += "<item><title>" + id.toUtf8() + "</title><guid>" + id.toUtf8() +
               "</guid><enclosure url=\"http://127.0.0.1:" + QByteArray::number(port) + "/" +
               file.toUtf8() + "\" type=\"video/mp4\" length=\"1\"/></item>\n";
    return xml + "</channel></rss>\n";
}
} // namespace

LocalSite::LocalSite() {
    const QString d = m_dir.path();
    ffmpeg(d, {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-f", "lavfi", "-i",
               "sine=frequency=440", "-t", "2", "-c:v", "libx264", "-preset", "ultrafast", "-c:a",
               "aac", "-shortest", d + "/clip.mp4"});
    ffmpeg(d, {"-f", "lavfi", "-i", "testsrc=size=640x360", "-frames:v", "1", d + "/thumb.jpg"});
    ffmpeg(d, {"-f", "lavfi", "-i", "testsrc=size=64x48", "-frames:v", "1", d + "/thumb.png"});
    QDir().mkpath(d + "/dash");
    ffmpeg(d, {"-f",
               "lavfi",
               "-i",
               "testsrc=size=320x240:rate=25",
               "-f",
               "lavfi",
               "-i",
               "sine=frequency=440",
               "-t",
               "2",
               "-map",
               "0:v",
               "-map",
               "1:a",
               "-c:v",
               "libx264",
               "-preset",
               "ultrafast",
               "-c:a",
               "aac",
               "-f",
               "dash",
               "-adaptation_sets",
               "id=0,streams=v id=1,streams=a",
               d + "/dash/manifest.mpd"});
    // The representations carry the ids youtube-dl's DASH rules know.
    QFile mpd(d + "/dash/manifest.mpd");
    if (mpd.open(QIODevice::ReadOnly)) {
        QByteArray text = mpd.readAll();
        mpd.close();
        // The closing quote in the pattern matters: after the first replacement, id="137" does not
        // match id="1".
        text.replace("Representation id=\"0\"", "Representation id=\"137\"");
        text.replace("Representation id=\"1\"", "Representation id=\"140\"");
        write("dash/manifest.mpd", text);
    }
    // The manifest's segment names are templates filled in with the representation id, so the
    // files have to follow the new ids.
    const QDir dash(d + "/dash");
    for (const QString &name : dash.entryList(QDir::Files)) {
        QString renamed = name;
        // chunk-stream0-00001.m4s becomes chunk-stream137-00001.m4s. The dash in stream1- keeps
        // the second replacement off the result of the first, which would otherwise turn stream137
        // into stream14037.
        renamed.replace("stream0", "stream137").replace("stream1-", "stream140-");
        // init-stream1.m4s has a dot after the number, so the replacement above misses it.
        if (renamed == name && name.startsWith("init-stream1."))
            renamed = "init-stream140.m4s";
        if (renamed != name)
            QFile::rename(dash.filePath(name), dash.filePath(renamed));
    }
    // Other clips with titles of their own (and other bytes).
    for (const char *name : {"clip2.mp4", "clip3.mp4"})
        ffmpeg(d, {"-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25", "-f", "lavfi", "-i",
                   "sine=frequency=660", "-t", "2", "-c:v", "libx264", "-preset", "ultrafast",
                   "-c:a", "aac", "-shortest", d + "/" + name});
    write("en.vtt", "WEBVTT\n\n00:00.000 --> 00:01.000\nHello\n");
    write("fr.vtt", "WEBVTT\n\n00:00.000 --> 00:01.000\nBonjour\n");
    write("page.html", page("thumb.jpg"));
    write("pngthumb.html", page("thumb.png"));
    write("several.html",
          "<html><head><title>Several</title></head><body>\n"
          "<video><source src=\"clip.mp4\" type=\"video/mp4\"></video>\n"
          "<video><source src=\"clip2.mp4\" type=\"video/mp4\"></video>\n"
          "<video><source src=\"clip3.mp4\" type=\"video/mp4\"></video>\n</body></html>\n");
    write("novideo.html", "<html><head><title>Nothing</title></head><body><p>No video here.</p>"
                          "</body></html>\n");

    // Kept apart so that error output cannot mix with the port line on standard output.
    m_server.setProcessChannelMode(QProcess::SeparateChannels);
    m_server.start("/usr/bin/python3", {sourceDir() + "/tests/common/localsite.py", d});
    if (!m_server.waitForStarted(10000))
        return;
    // Waits in steps of 200 ms for a whole line, up to 60 s in all, and stops early if the process
    // ends.
    QDeadlineTimer deadline(60000);
    while (!m_server.canReadLine() && !deadline.hasExpired() &&
           m_server.state() == QProcess::Running)
        m_server.waitForReadyRead(200);
    if (!m_server.canReadLine())
        ADD_FAILURE() << "local site did not start: "
                      << m_server.readAllStandardError().toStdString();
    // PORT 8123 gives 8123; text after PORT that is no number gives 0.
    const QByteArray line = m_server.readLine().trimmed();
    if (line.startsWith("PORT "))
        m_port = line.mid(5).toInt();
    write("feed.xml",
          feed({{"vidOne-1", "clip.mp4"}, {"vid_Two2", "clip2.mp4"}, {"bad id;x", "clip3.mp4"}},
               m_port));
    write("emptyfeed.xml", feed({}, m_port));
}

// Closing standard input comes first, leaving the server 3 s to exit by itself before it is
// killed.
LocalSite::~LocalSite() {
    if (m_server.state() != QProcess::NotRunning) {
        m_server.closeWriteChannel();
        if (!m_server.waitForFinished(3000)) {
            m_server.kill();
            m_server.waitForFinished(3000);
        }
    }
}

// The slash is added here, so path comes without one: page.html, dash/manifest.mpd.
QString LocalSite::url(const QString &path) const {
    return host() + "/" + path;
}

QString LocalSite::host() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

// A subfolder in name must already exist: open() does not create it, and then nothing is written.
void LocalSite::write(const QString &name, const QByteArray &data) const {
    QFile file(m_dir.path() + "/" + name);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(data);
}

} // namespace testutil

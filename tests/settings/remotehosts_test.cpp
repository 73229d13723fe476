#include "settings/settings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The hosts list keeps its lines, backslashes and blanks through info.dat, on one line
// of the file, and leaves the other keys alone.
TEST(RemoteHostsSetting, SurvivesInfoDatOnOneLine) {
    QTemporaryDir dir;
    const QString path = dir.filePath("info.dat");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Options]\nProcessNumber=2\n");
    f.close();
    const QString hosts = "# farm\n2/alpha\n/srv/media = /mnt/media\n"
                          "ssh -i \"C:\\\\keys\\\\n.key\" -p 2222 me@beta\n\nlast \\n line";
    TSettings a;
    a.LoadSettingsFile(path);
    EXPECT_TRUE(a.remotehosts.isEmpty());
    a.remotehosts = hosts;
    a.SaveSettingsFile();
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = saved.readAll().split('\n');
    int hostLines = 0;
    for (const QByteArray &line : lines)
        hostLines += line.startsWith("remotehosts=") ? 1 : 0;
    EXPECT_EQ(hostLines, 1);
    TSettings b;
    b.LoadSettingsFile(path);
    EXPECT_EQ(b.remotehosts, hosts);
    EXPECT_EQ(b.ProcessNumber, 2);
}

} // namespace

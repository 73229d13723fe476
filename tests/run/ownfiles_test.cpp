// The files the program writes for itself (settings, profiles, exported scripts,
// log files) are never torn: a writer killed at any instant leaves either the old
// or the new file whole.
#include "encode/profiles.h"
#include "logs/logfiles.h"
#include "run/scriptexport.h"
#include "settings/settings.h"
#include "testutil.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Writer {
    const char *name;
    const char *file;
    // Writes generation gen of the file; big enough that a write takes a while.
    std::function<void(const QString &path, int gen)> write;
    // The generation the file on disk holds whole, or -1 when it is torn.
    std::function<int(const QString &path)> read;
};

QByteArray ReadBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Lines "gen k" for k < count; the generation when every line agrees, else -1.
QStringList GenLines(int gen, int count) {
    QStringList lines;
    for (int k = 0; k < count; ++k)
        lines << QStringLiteral("%1 line %2 of a long enough file").arg(gen).arg(k);
    return lines;
}
int GenOf(const QStringList &lines, int count) {
    if (lines.size() != count)
        return -1;
    const int gen = lines.value(0).section(' ', 0, 0).toInt();
    return lines == GenLines(gen, count) ? gen : -1;
}

std::vector<Writer> Writers() {
    return {
        {"settings", "info.dat",
         [](const QString &path, int gen) {
             TSettings s;
             s.defaud = QString::number(gen) + QString(4000, 'a');
             s.defsub = QString::number(gen);
             s.SaveSettingsFile(path);
         },
         [](const QString &path) {
             TSettings s;
             s.LoadSettingsFile(path);
             return s.defaud == s.defsub + QString(4000, 'a') ? s.defsub.toInt() : -1;
         }},
        {"profile", "[User] Phone.pdo",
         [](const QString &path, int gen) {
             TProfileValues v;
             v.VBitrate = QString::number(gen);
             v.CustomVideo = QString::number(gen) + QString(4000, 'v');
             TProfiles::WriteProfile(path, v);
         },
         [](const QString &path) {
             TProfileValues v;
             if (!TProfiles::ReadProfile(path, v))
                 return -1;
             return v.CustomVideo == v.VBitrate + QString(4000, 'v') ? v.VBitrate.toInt() : -1;
         }},
        {"script", "(FFMpeg)script.sh",
         [](const QString &path, int gen) { WriteScriptFile(path, GenLines(gen, 300)); },
         [](const QString &path) {
             return GenOf(QString::fromUtf8(ReadBytes(path)).split('\n', Qt::SkipEmptyParts),
                          300);
         }},
        {"log", "1log.txt",
         [](const QString &path, int gen) { LogFiles::WriteLines(path, GenLines(gen, 300)); },
         [](const QString &path) { return GenOf(LogFiles::ReadLines(path), 300); }},
    };
}

TEST(OwnFiles, AKilledWriterLeavesTheOldOrTheNewFileWhole) {
    for (const Writer &w : Writers()) {
        SCOPED_TRACE(w.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QString::fromUtf8(w.file));
        w.write(path, 1);
        ASSERT_EQ(w.read(path), 1);
        int last = 1;
        for (int round = 0; round < 8; ++round) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                for (int gen = 2;; ++gen)
                    w.write(path, gen);
            }
            ::usleep(15000 + 7919 * round % 40000);
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            const int gen = w.read(path);
            ASSERT_GE(gen, 1) << "round " << round << ": a torn file";
            last = gen;
        }
        EXPECT_GE(last, 1);
    }
}

} // namespace

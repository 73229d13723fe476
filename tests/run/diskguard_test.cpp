// The disk-space guard: the decision from sizes, and free space read from a real
// small filesystem the test mounts.
#include "run/diskguard.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {
// The 64-bit type carries through the products below: 10'000 * MiB is about 10.5 billion, past the
// range of a 32-bit int.
constexpr qint64 MiB = 1024 * 1024;
}

TEST(DiskGuard, ExpectedSizeAndDecisionTable) {
    EXPECT_EQ(TDiskGuard::ExpectedBytes(5000, 8000, 100), 5000) << "an announced size wins";
    // A rate counts 1000 bits to the kilobit: 8000 * 1000 / 8 is 1,000,000 bytes a second, so 100
    // s give 100,000,000. Without an announced size, a missing rate or duration leaves the size
    // unknown, which is returned as 0.
    EXPECT_EQ(TDiskGuard::ExpectedBytes(0, 8000, 100), 100'000'000) << "8000 kbit/s for 100 s";
    EXPECT_EQ(TDiskGuard::ExpectedBytes(0, 0, 100), 0);
    EXPECT_EQ(TDiskGuard::ExpectedBytes(0, 128, 0), 0);

    const struct {
        const char *what;
        qint64 free, expected, written;
        bool enough;
        qint64 needed;
    } cases[] = {
        {"room to spare", 1000 * MiB, 100 * MiB, 0, true, 164 * MiB},
        {"the margin is part of the need", 150 * MiB, 100 * MiB, 0, false, 164 * MiB},
        {"what is written already is not needed again", 150 * MiB, 100 * MiB, 50 * MiB, true,
         114 * MiB},
        {"a large job's margin is a tenth", 10'000 * MiB, 10'000 * MiB, 0, false, 11'000 * MiB},
        {"unknown size never holds up", 0, 0, 0, true, 0},
        {"unknown free space never holds up", -1, 100 * MiB, 0, true, 164 * MiB},
        {"a job past its estimate still needs the margin", 63 * MiB, 100 * MiB, 200 * MiB, false,
         64 * MiB},
    };
    for (const auto &c : cases) {
        // The need is what is still to be written plus a margin of at least 64 MiB. With 100 MiB
        // expected and 50 written that is 50 + 64 = 114. With 200 written nothing remains, so the
        // margin stands alone at 64 and 63 free is too little.
        const TDiskGuard::TCheck check = TDiskGuard::Decide(c.free, c.expected, c.written);
        EXPECT_EQ(check.Enough, c.enough) << c.what;
        EXPECT_EQ(check.Needed, c.needed) << c.what;
    }
}

TEST(DiskGuard, PauseMessageNamesTheFolderAndTheSpace) {
    TDiskGuard::TCheck check;
    check.Enough = false;
    check.Free = 3 * MiB;
    // 1536 MiB is 1.5 * 1024 MiB, so the message's GB is a binary unit.
    check.Needed = 1536 * MiB;
    EXPECT_EQ(TDiskGuard::PauseMessage("/media/out", check),
              "Paused: not enough free space in /media/out (1.5 GB needed, 3 MB free). The run "
              "goes on by itself when space is freed.");
}

TEST(DiskGuard, ReadsTheFreeSpaceOfASmallFilesystem) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString mountPoint = dir.filePath("small");
    ASSERT_TRUE(QDir().mkpath(mountPoint));
    if (::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, "size=8m") != 0)
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs root): " << strerror(errno);
    // Declared after the temporary directory, so it is destroyed first and the mount is gone
    // before the directory is removed. It also runs when an ASSERT returns early, and MNT_DETACH
    // detaches even a mount that is still busy.
    struct Unmount {
        QByteArray path;
        ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
    } unmount{QFile::encodeName(mountPoint)};

    const qint64 empty = TDiskGuard::FreeBytes(mountPoint);
    EXPECT_EQ(empty, 8 * MiB);
    // A folder that does not exist yet is judged by the filesystem it will be made on.
    EXPECT_EQ(TDiskGuard::FreeBytes(mountPoint + "/not/yet"), empty);
    EXPECT_FALSE(TDiskGuard::Check(mountPoint, 1 * MiB).Enough) << "the margin alone does not fit";
    EXPECT_FALSE(TDiskGuard::Check(mountPoint, 10 * MiB).Enough);

    QFile filler(mountPoint + "/filler");
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    ASSERT_EQ(filler.write(QByteArray(3 * MiB, 'x')), 3 * MiB);
    // Closing flushes what QFile still buffers, so the free space read next counts the whole 3
    // MiB.
    filler.close();
    EXPECT_EQ(TDiskGuard::FreeBytes(mountPoint), 5 * MiB);
    const TDiskGuard::TCheck full = TDiskGuard::Check(mountPoint, 10 * MiB);
    EXPECT_FALSE(full.Enough);
    EXPECT_EQ(full.Free, 5 * MiB);
    // 10 MiB expected plus the 64 MiB margin; the filler lowers the free space but does not count
    // as part of the job already written.
    EXPECT_EQ(full.Needed, 74 * MiB);
    filler.remove();
    EXPECT_EQ(TDiskGuard::FreeBytes(mountPoint), empty) << "freed space is seen at once";
}

// Adding benchmark, run by bench/add_files.sh (disabled in the normal test run):
// adds every clip of $VANTRI_BENCH_DIR through the program's adding code, then
// probes the same clips one file after the other as the plain way does, checks that
// both give the same items, and prints both times and their ratio.
#include "external/mediainfo.h"
#include "media/fileinfoextractor.h"
#include "media/mediaadder.h"
#include "media/mediaitemfactory.h"
#include "media/medialist.h"
#include "testutil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <gtest/gtest.h>

namespace {

TEST(AddBench, DISABLED_ParallelAgainstOneAtATime) {
    const QString folder = qEnvironmentVariable("VANTRI_BENCH_DIR");
    ASSERT_FALSE(folder.isEmpty()) << "set VANTRI_BENCH_DIR";
    const QStringList files = TMediaAdder::FolderFiles(folder);
    ASSERT_FALSE(files.isEmpty());
    TMediaInfoLib::load();
    testutil::ScopedServices services;
    const QString ffmpeg = testutil::installDir() + "/FFmpeg/ffmpeg";
    const QString mplayer = testutil::installDir() + "/MEncoder/mplayer";

    TMediaList parallel;
    TMediaAdder adder(parallel, ffmpeg, mplayer);
    const int wanted = qEnvironmentVariableIntValue("VANTRI_BENCH_PROBES");
    if (wanted > 0)
        adder.SetParallelProbes(wanted);
    const int perRun = qEnvironmentVariableIntValue("VANTRI_BENCH_FILES_PER_PROBE");
    if (perRun > 0)
        adder.SetFilesPerProbe(perRun);
    TMediaList plain;
    TFileInfoExtractor probe(ffmpeg, mplayer);

    // The plain way: one file at a time, both probes of a file at once, waiting for
    // them (checked every 50 ms) before the next file.
    auto oneAtATime = [&](const QStringList &some) {
        for (const QString &file : some) {
            probe.Start(file);
            // The plain wait: look again every 50 ms while events run.
            while (probe.IsBusy()) {
                QEventLoop wait;
                QTimer::singleShot(50, &wait, &QEventLoop::quit);
                wait.exec();
            }
            QString duration;
            QString reason;
            auto item = MakeMediaItem(file, probe.result(), "english;eng;en", "english;eng;en",
                                      &duration, &reason);
            if (item)
                plain.append(std::move(item), duration);
        }
    };

    // The machine is shared, so its load drifts: the two ways take turns on blocks
    // of the clips, each going first every other block, and the times are summed.
    const int block = 25;
    qint64 parallelMs = 0;
    qint64 plainMs = 0;
    int added = 0;
    QElapsedTimer t;
    for (qsizetype from = 0, round = 0; from < files.size(); from += block, ++round) {
        const QStringList some = files.mid(from, block);
        for (int turn = 0; turn < 2; ++turn) {
            t.start();
            if ((turn + round) % 2 == 0) {
                added += testutil::addAndWait(adder, [&] { return adder.AddFiles(some); });
                parallelMs += t.elapsed();
            } else {
                oneAtATime(some);
                plainMs += t.elapsed();
            }
        }
    }

    ASSERT_EQ(added, files.size());
    ASSERT_EQ(plain.count(), parallel.count());
    for (int i = 0; i < plain.count(); ++i) {
        EXPECT_EQ(plain.item(i).FilePath, parallel.item(i).FilePath);
        EXPECT_EQ(plain.item(i).EndPosition, parallel.item(i).EndPosition);
        EXPECT_EQ(plain.item(i).AudioTracks, parallel.item(i).AudioTracks);
        EXPECT_EQ(plain.item(i).AudioMencoderIDs, parallel.item(i).AudioMencoderIDs);
    }
    std::printf("files: %d\nprobes at once: %d, files per probe: %d\nparallel adding: %.2f s\n"
                "one at a time:   %.2f s\nratio: %.2f\n",
                int(files.size()), adder.ParallelProbes(), adder.FilesPerProbe(),
                parallelMs / 1000.0, plainMs / 1000.0,
                plainMs > 0 ? double(parallelMs) / double(plainMs) : 0.0);
}

} // namespace

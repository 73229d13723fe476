// From the Trim window to the converted file: the range saved in the window is what
// both encoders keep, and delays saved in the Preview window reach the item the
// conversion reads.
#include "../encode/realtools_fixture.h"

#include "media/medialist.h"
#include "player/player.h"
#include "player/playercontext.h"
#include "player/previewform.h"
#include "player/rangeeditorform.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace OptionLists;
using namespace realtools;

namespace {
// The trim is done once through the window's buttons, then the resulting positions are given to
// one FFmpeg and one MEncoder conversion of the same clip, whose lengths are measured.
TEST(TrimToConversion, SavedRangeIsTheConvertedLength) {
    testutil::ScopedServices services;
    QTemporaryDir dir;
    TMediaList list;
    const TFileInfoItem probed = ProbeItem(Clip::VideoAudio); // 3 s
    ASSERT_EQ(probed.ConstDuration, 3);
    list.append(std::make_unique<TFileInfoItem>(probed), "00:00:03");
    ConversionOptions options = BaseOptions();
    QWidget main;
    TPlayerContext context;
    context.List = &list;
    // The context holds plain pointers to the list, the options and the main widget, so these
    // locals must outlive each form built on it.
    context.Options = &options;
    context.MPlayerPath = InstallPath("MEncoder/mplayer");
    context.InfoDatPath = dir.filePath("info.dat");
    context.LinkFolder = dir.filePath("links");
    context.MainWindow = &main;
    context.SelectedRow = [] { return 0; };

    {
        TRangeEditorForm trim(context);
        ASSERT_TRUE(trim.EditRangeBtnClick());
        // Each click moves an end by one second: the start goes from 0 to 1 and the end from 3 to
        // 2. Save then writes both to the list item, leaving a range of 1 s.
        QTest::mouseClick(trim.StartForwardBtn, Qt::LeftButton);
        QTest::mouseClick(trim.EndBackBtn, Qt::LeftButton);
        QTest::mouseClick(trim.SaveBtn, Qt::LeftButton);
        trim.close();
    }
    const TFileInfoItem &item = list.item(0);
    ASSERT_EQ(item.StartPosition, 1);
    ASSERT_EQ(item.EndPosition, 2);
    EXPECT_EQ(list.rowText(0, TMediaList::DurationColumn), "00:00:01");

    // The positions are copied out and captured by value, so the cases carry the saved range
    // without referring to the list's item.
    const int start = item.StartPosition, end = item.EndPosition;
    const auto range = [start, end](ConversionOptions &, TFileInfoItem &i) {
        i.StartPosition = start;
        i.EndPosition = end;
    };
    QList<Case> cases;
    cases << Case{"FFmpeg_H264_Mp4",
                  Clip::VideoAudio,
                  [range](ConversionOptions &o, TFileInfoItem &i) {
                      o.Encoder = enFFmpeg;
                      o.VideoCodec = vcH264;
                      o.Container = ctMP4;
                      o.AudioCodec = acAAC;
                      range(o, i);
                  },
                  ".mp4",
                  1,
                  1,
                  1.0};
    cases << Case{"MEncoder_Xvid_Avi",
                  Clip::VideoAudio,
                  [range](ConversionOptions &o, TFileInfoItem &i) {
                      o.Encoder = enMEncoder;
                      o.VideoCodec = vcXvid;
                      o.Container = ctAVI;
                      o.AudioCodec = acMp3;
                      range(o, i);
                  },
                  ".avi",
                  1,
                  1,
                  1.0};
    // Both conversions finish before anything is checked, so a failed check on one does not keep
    // the other from running.
    const QMap<std::string, Outcome> outcomes = RunCases(cases, dir.filePath("runs"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CheckOutcome(c, outcomes.value(c.name));
        // Tighter than the shared check: the whole clip is 3 s.
        const QString file = outcomes.value(c.name).filesToCheck.value(0);
        // The limit lies between the right length and the wrong ones: 1 s is expected, losing just
        // the start or just the end would give 2 s, and losing both 3 s. The margin of 0.6 s
        // leaves room for encoders that do not cut exactly.
        EXPECT_LT(testutil::probe(file).durationSeconds, 1.6);
    }
}
} // namespace

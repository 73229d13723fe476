// The one after-run action of the converter, the downloader and the DVD ripper: the
// stored index, what it reports first, and what it asks of the desktop.
#include "app/services.h"
#include "run/afterrun.h"
#include "testutil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(AfterRun, StoredIndexesKeepTheirMeaning) {
    // info.dat holds the post-encode lists' indexes: their order is the stored format.
    const struct {
        int index;
        TAfterRunAction action;
        bool reports;
    } cases[] = {
        {0, TAfterRunAction::Nothing, true},    {1, TAfterRunAction::Close, false},
        {2, TAfterRunAction::OpenFolder, true}, {3, TAfterRunAction::Shutdown, false},
        {4, TAfterRunAction::LogOff, false},    {5, TAfterRunAction::Restart, false},
        {-1, TAfterRunAction::Nothing, true},   {6, TAfterRunAction::Nothing, true},
        {1000, TAfterRunAction::Nothing, true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(AfterRunActionFromIndex(c.index), c.action) << c.index;
        EXPECT_EQ(AfterRunReports(c.action), c.reports) << c.index;
    }
}

TEST(AfterRun, EachActionAsksTheDesktopForItsOwnThingOnly) {
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const struct {
        TAfterRunAction action;
        TAfterRunTarget target;
        QStringList opened;
        QList<TSystemExit> exits;
        int closed;
        int errors;
    } cases[] = {
        {TAfterRunAction::Nothing, {out.path(), false}, {}, {}, 0, 0},
        {TAfterRunAction::Close, {out.path(), false}, {}, {}, 1, 0},
        {TAfterRunAction::OpenFolder, {out.path(), false}, {out.path()}, {}, 0, 0},
        // Outputs beside their sources: there is no one folder to open.
        {TAfterRunAction::OpenFolder, {out.path(), true}, {}, {}, 0, 0},
        // A folder gone meanwhile is said, not opened.
        {TAfterRunAction::OpenFolder, {out.path() + "/gone", false}, {}, {}, 0, 1},
        {TAfterRunAction::Shutdown, {out.path(), false}, {}, {TSystemExit::Shutdown}, 0, 0},
        {TAfterRunAction::LogOff, {out.path(), false}, {}, {TSystemExit::LogOff}, 0, 0},
        {TAfterRunAction::Restart, {out.path(), false}, {}, {TSystemExit::Restart}, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.action));
        testutil::ScopedServices services;
        int closed = 0;
        RunAfterRunAction(c.action, c.target, [&] { ++closed; });
        EXPECT_EQ(services.desktop.opened, c.opened);
        EXPECT_EQ(services.desktop.exits, c.exits);
        EXPECT_EQ(closed, c.closed);
        ASSERT_EQ(services.ui.messages.size(), c.errors);
        if (c.errors)
            EXPECT_EQ(services.ui.messages.first().text,
                      "Cannot open output folder because it does not exist!");
    }
    // Close without a handler does nothing rather than crash.
    testutil::ScopedServices services;
    RunAfterRunAction(TAfterRunAction::Close, {out.path(), false}, {});
    EXPECT_TRUE(services.desktop.opened.isEmpty());
}

} // namespace

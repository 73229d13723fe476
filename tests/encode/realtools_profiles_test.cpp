// Every built-in profile converts a real clip: the profile is applied to first-start
// options, the start-of-run rules run, the jobs are assembled and run with the real
// tools, and FFmpeg reads back the streams the profile asks for.
#include "realtools_fixture.h"

#include "encode/profiles.h"

using namespace OptionLists;
using namespace realtools;

namespace {

QStringList BuiltInProfiles()
{
    QStringList names;
    TProfiles(testutil::installDir(), QDir::tempPath()).LoadProfiles(names);
    return names;
}

TEST(BuiltInProfiles, EveryProfileConvertsAClip)
{
    const QStringList names = BuiltInProfiles();
    ASSERT_GE(names.size(), 40) << "built-in profiles missing from the installation folder";

    QList<Case> cases;
    for (const QString &name : names) {
        TProfileValues values;
        ASSERT_TRUE(TProfiles::ReadProfile(
            TProfiles(testutil::installDir(), QDir::tempPath()).PathOf(name), values))
            << name.toStdString();
        const int video = values.VCodec == vcNone ? 0 : 1;
        const int audio = values.ACodec == acNone ? 0 : 1;
        cases << Case(
            name.toStdString(), Clip::VideoAudio,
            [name](ConversionOptions &o, TFileInfoItem &) {
                ConversionOptions first;
                first.OutputFolder = o.OutputFolder;
                first.SubFontPath = o.SubFontPath;
                o = first;
                ASSERT_TRUE(TProfiles(testutil::installDir(), QDir::tempPath()).ApplyProfile(name, o));
            },
            QString(), video, audio);
    }
    QTemporaryDir dir;
    const QMap<std::string, Outcome> outcomes = RunCases(cases, dir.path(), 2);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CheckOutcome(c, outcomes.value(c.name));
    }
}

} // namespace

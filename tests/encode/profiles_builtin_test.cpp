// Every shipped profile converts a real one-second clip with the tools of this
// system, applied over the choices a user may already have made.
#include "encode/profiles.h"
#include "realtools_fixture.h"

#include <QTemporaryDir>

using namespace OptionLists;

TEST(BuiltInProfiles, EachConvertsARealClip) {
    testutil::ScopedServices services;
    QTemporaryDir data;
    const TProfiles profiles(testutil::installDir(), data.path());
    QStringList names;
    ASSERT_TRUE(profiles.LoadProfiles(names));
    ASSERT_GE(names.size(), 40);

    QList<realtools::Case> cases;
    for (const QString &name : names) {
        TProfileValues v;
        ASSERT_TRUE(TProfiles::ReadProfile(profiles.PathOf(name), v)) << name.toStdString();
        cases.append(realtools::Case(
            name.toStdString(), realtools::Clip::VideoAudioShort,
            [v](ConversionOptions &o, TFileInfoItem &) {
                TProfiles::ApplyValues(v, o);
                // Whole files: MEncoder 1.5 here hangs at the end when -endpos equals
                // the exact length of the test clip, which is no profile matter.
                o.NoTrim = true;
            },
            QString(), v.VCodec == vcNone ? 0 : 1, v.ACodec == acNone ? 0 : 1, 1.0));
    }
    QTemporaryDir root;
    const auto outcomes = realtools::RunCases(cases, root.path());
    for (const realtools::Case &c : cases) {
        SCOPED_TRACE(c.name);
        realtools::CheckOutcome(c, outcomes.value(c.name));
    }
}

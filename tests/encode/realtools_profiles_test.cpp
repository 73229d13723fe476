// Every built-in profile converts a real one-second clip: the profile is applied to
// first-start options, the start-of-run rules run, the jobs are assembled and run
// with the real tools, and FFmpeg reads back the streams the profile asks for.
#include "realtools_fixture.h"

#include "encode/profiles.h"

using namespace OptionLists;
using namespace realtools;

namespace {

struct ProfileParam {
    std::string id; // the profile name with every character outside [A-Za-z0-9] as "_"
    QString name;
};

// GoogleTest finds this by argument type and prints the readable name instead of the raw bytes of
// the struct.
void PrintTo(const ProfileParam &p, std::ostream *os) {
    *os << p.name.toStdString();
}

// Called anew for the batch, the instantiation and the count check. The ids hold list positions,
// so the order must not change between calls.
std::vector<ProfileParam> BuiltInProfiles() {
    QStringList names;
    TProfiles(testutil::installDir(), QDir::tempPath()).LoadProfiles(names);
    std::vector<ProfileParam> params;
    for (const QString &name : names) {
        std::string id;
        for (const QChar ch : name)
            id += (ch.isLetterOrNumber() && ch.unicode() < 128) ? char(ch.unicode()) : '_';
        // The position keeps ids apart when names collapse: "A-B" and "A B" in places 0 and 1
        // become A_B_0 and A_B_1.
        params.push_back({id + "_" + std::to_string(params.size()), name});
    }
    return params;
}

// Reads the profile here only for the expected stream counts; the setup applies it later.
Case ProfileCase(const ProfileParam &p) {
    TProfileValues values;
    TProfiles::ReadProfile(TProfiles(testutil::installDir(), QDir::tempPath()).PathOf(p.name),
                           values);
    // The lambda outlives the parameter p refers to, so it captures its own copy of the name.
    const QString name = p.name;
    return Case(
        p.id, Clip::VideoAudioShort,
        [name](ConversionOptions &o, TFileInfoItem &) {
            // Starts from fresh options, keeping only the two paths the test run supplied, so
            // nothing else preset can hide what the profile leaves unset.
            ConversionOptions first;
            first.OutputFolder = o.OutputFolder;
            first.SubFontPath = o.SubFontPath;
            o = first;
            ASSERT_TRUE(TProfiles(testutil::installDir(), QDir::tempPath()).ApplyProfile(name, o));
        },
        QString(), values.VCodec == vcNone ? 0 : 1, values.ACodec == acNone ? 0 : 1, 1.0);
}

class BuiltInProfile : public ::testing::TestWithParam<ProfileParam> {
public:
    static void SetUpTestSuite() {
        QList<Case> all;
        for (const ProfileParam &p : BuiltInProfiles())
            all << ProfileCase(p);
        s_dir = new QTemporaryDir;
        s_outcomes = new QMap<std::string, Outcome>(RunCases(SelectedCases(all), s_dir->path(), 2));
    }
    static void TearDownTestSuite() {
        delete s_outcomes;
        delete s_dir;
    }
    static QTemporaryDir *s_dir;
    static QMap<std::string, Outcome> *s_outcomes;
};
QTemporaryDir *BuiltInProfile::s_dir = nullptr;
QMap<std::string, Outcome> *BuiltInProfile::s_outcomes = nullptr;

TEST_P(BuiltInProfile, Converts) {
    CheckOutcome(ProfileCase(GetParam()), s_outcomes->value(GetParam().id));
}

INSTANTIATE_TEST_SUITE_P(Installed, BuiltInProfile, ::testing::ValuesIn(BuiltInProfiles()),
                         [](const auto &info) { return info.param.id; });

// A lower bound, so adding profiles needs no change, while an empty or shortened list fails.
TEST(BuiltInProfiles, InstalledWithTheProgram) {
    EXPECT_GE(BuiltInProfiles().size(), 40u);
}

} // namespace

// The built program keeps the conversion choices across a restart: it reads
// them from info.dat at start (applying the saved profile) and writes them back
// when it closes.
#include "settings/inifile.h"
#include "testutil.h"

#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Starts the program offscreen; it renders its windows and closes itself.
bool RunOnce(const QString &shots) {
    QProcess p;
    // Starts from a copy of this process's environment, so what the test has set there reaches the
    // program too. Only the platform plugin is changed, so no display is needed.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(testutil::installDir() + "/vantri", {"--screenshots", shots});
    // A program that hangs is killed and waited for, so it cannot go on writing info.dat during
    // later steps.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(2000);
        return false;
    }
    // Both checks are needed: a crash is not a normal exit, and a normal exit can still report an
    // error.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString FindInfoDat(const QString &root) {
    // Hidden folders have to be included for the search to enter places such as .config. Folders
    // are returned as well, hence the isFile check below.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::AllDirs | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileInfo().isFile() && it.fileName() == "info.dat")
            return path;
    }
    return QString();
}

} // namespace

TEST(OptionsRestart, ChoicesSurviveARestartOfTheProgram) {
    testutil::ScopedUserFolders folders;
    QTemporaryDir shots;
    ASSERT_TRUE(RunOnce(shots.path()));
    const QString path = FindInfoDat(folders.root());
    ASSERT_FALSE(path.isEmpty()) << "the first run writes info.dat";
    {
        // The inner scope ends the ini object before the program runs again and writes the same
        // file.
        TIniFile ini(path);
        EXPECT_EQ(ini.ReadInteger("Options", "VEncoder", -1), 2) << "first start: Xvid";
        ini.BeginUpdate();
        // No profile is selected, because a saved one is applied at start and would replace the
        // choices written below.
        ini.WriteInteger("Options", "Profile", -1);
        ini.WriteInteger("Options", "VEncoder", 4);
        ini.WriteInteger("Options", "AEncoder", 3);
        ini.WriteInteger("Options", "Container", 4);
        ini.WriteInteger("Options", "Encoder", 1);
        ini.WriteBool("Options", "TwoPass", true);
        // The space in the folder name checks that such a value comes back whole.
        ini.WriteString("Options", "Out", folders.root() + "/out put");
        ini.WriteString("Options", "VBitrateStr", "2500");
        ini.WriteInteger("Options", "VSize", -1);
        ini.WriteString("Options", "Width", "854");
        ini.WriteString("Options", "Height", "480");
        ini.WriteBool("x264", "Enabled", true);
        ini.WriteInteger("x264", "Level", 13);
        ini.WriteInteger("prores", "Quality", 7);
        ini.WriteString("Options", "FCustom2", "-g 50");
        ini.EndUpdate();
    }
    ASSERT_TRUE(RunOnce(shots.path()));
    {
        const TIniFile ini(path);
        // Each default differs from the value written, for example -1 against 4, so a missing key
        // fails instead of passing by accident.
        EXPECT_EQ(ini.ReadInteger("Options", "VEncoder", -1), 4);
        EXPECT_EQ(ini.ReadInteger("Options", "AEncoder", -1), 3);
        EXPECT_EQ(ini.ReadInteger("Options", "Container", -1), 4);
        EXPECT_EQ(ini.ReadInteger("Options", "Encoder", -1), 1);
        EXPECT_TRUE(ini.ReadBool("Options", "TwoPass", false));
        EXPECT_EQ(ini.ReadString("Options", "Out", ""), folders.root() + "/out put");
        EXPECT_EQ(ini.ReadString("Options", "VBitrateStr", ""), "2500");
        EXPECT_EQ(ini.ReadInteger("Options", "VSize", 0), -1);
        EXPECT_EQ(ini.ReadString("Options", "Width", ""), "854");
        EXPECT_EQ(ini.ReadInteger("x264", "Level", 0), 13);
        EXPECT_EQ(ini.ReadInteger("prores", "Quality", 0), 7);
        EXPECT_EQ(ini.ReadString("Options", "FCustom2", ""), "-g 50");
    }

    // A saved profile is applied at start, so its choices are what is saved next.
    QStringList profiles = QDir(testutil::installDir() + "/Profiles").entryList({"*.pdo"});
    // The saved profile is a position in the list, so this order, by name without regard to case,
    // has to match the program's own.
    std::sort(profiles.begin(), profiles.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    const int index = profiles.indexOf("Audio Only - MP3 320 kbps.pdo");
    ASSERT_GE(index, 0);
    // The temporary ini object is gone at the end of this statement, before the program starts and
    // reads the file.
    TIniFile(path).WriteInteger("Options", "Profile", index);
    ASSERT_TRUE(RunOnce(shots.path()));
    const TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("Options", "Profile", -1), index);
    EXPECT_EQ(ini.ReadInteger("Options", "VEncoder", -1), 11);
    EXPECT_EQ(ini.ReadInteger("Options", "AEncoder", -1), 1);
    EXPECT_EQ(ini.ReadString("Options", "ABitrateStr", ""), "320");
    // Still true from the choices written earlier; the default is false, so a lost value would
    // show.
    EXPECT_TRUE(ini.ReadBool("Options", "TwoPass", false)) << "profiles leave two-pass";
}

// The installation the install rules lay out (cmake --install into a temporary
// prefix): its layout, a headless conversion by the installed program with a private
// home that writes nothing into the installation, the desktop files under their
// validators, and the Debian package CPack makes from the same rules.
#include "testutil.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

using testutil::ScopedUserFolders;

namespace {

// Checks what the install rules of the build folder produce, in two forms: a tree that cmake
// --install lays out once in a temporary prefix, and a Debian package that CPack builds. The
// InstallTest tests share that one tree, so none of them may change it, and SetUp fails each of
// them if the install step failed. The package test needs no such tree: it builds its own package,
// reads it with the Debian tools and unpacks it into another temporary folder.
const QString kBuildDir = QStringLiteral(VANTRI_BUILD_DIR);
// Relative to the prefix. The program, its tools and its data live here together, and bin holds
// only a link to the program.
const QString kPrivate = QStringLiteral("lib/vantri");

// The two channels are kept apart here. exitCode stays -1 if the program could not start, ran out
// of time or crashed.
struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// An empty workDir leaves the child in the working folder of the test. A program that cannot start
// takes the same way out as a timeout, because waitForFinished returns false for both.
ProgramRun runProgram(const QString &program, const QStringList &args,
                      const QString &workDir = QString(), int timeoutMs = 300000) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    // A program that asks a question gets end of file at once instead of waiting for an answer
    // until the timeout.
    p.setStandardInputFile(QProcess::nullDevice());
    if (!workDir.isEmpty())
        p.setWorkingDirectory(workDir);
    p.start(program, args);
    ProgramRun r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        // Only the error text is kept after a timeout; out stays empty.
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// What a symbolic link holds, as written.
QString readLink(const QString &path) {
    char buffer[4096];
    // readlink writes no closing zero byte, so the length n has to go along to fromUtf8.
    // QFileInfo::symLinkTarget would not do here, as it gives an absolute path even for a relative
    // link.
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    // A path that is missing or is not a link gives a null string, which then fails the comparison
    // in the test.
    return n < 0 ? QString() : QString::fromUtf8(buffer, n);
}

// Every path under root, relative, with the size of each file (to see what a run
// changed).
QMap<QString, qint64> snapshot(const QString &root) {
    QMap<QString, qint64> files;
    // Hidden brings in dot files and System brings in links whose target is missing; without them
    // a run could add such entries unnoticed.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        // size() would follow a link and give the size of its target, which lies outside the tree
        // for the tools. Links get the fixed mark -2 instead, a value no file size can have.
        files.insert(QDir(root).relativeFilePath(path), info.isSymLink() ? -2 : info.size());
    }
    return files;
}

// One installation for the tests of this program.
class InstallTest : public ::testing::Test {
protected:
    // A failure is only stored here, with the text of the install step, so that SetUp can report
    // it for each test.
    static void SetUpTestSuite() {
        prefixDir = new QTemporaryDir;
        const ProgramRun r = runProgram(QStringLiteral(VANTRI_CMAKE_COMMAND),
                                        {"--install", kBuildDir, "--prefix", prefixDir->path()});
        installOutput = r.out + r.err;
        installed = r.exitCode == 0;
    }
    // Deleting the object removes the temporary tree from disk as soon as the last test of the
    // suite is over.
    static void TearDownTestSuite() {
        delete prefixDir;
        prefixDir = nullptr;
    }
    // A failed assertion in SetUp keeps the test body from running, so no test looks into a tree
    // that is only half there.
    void SetUp() override { ASSERT_TRUE(installed) << installOutput.toStdString(); }
    static QString prefix() { return prefixDir->path(); }

    static inline QTemporaryDir *prefixDir = nullptr;
    static inline bool installed = false;
    static inline QString installOutput;
};

} // namespace

TEST_F(InstallTest, LaysOutTheProgramItsToolsAndTheDesktopFiles) {
    const QString lib = prefix() + "/" + kPrivate;
    // The program, its helpers and what it reads beside itself.
    for (const QString &rel :
         {"vantri", "renametool", "dvdrenametool", "MP4Box", "youtube-dl/youtube-dl"}) {
        // isFile() follows links and would accept a link to a file, so isSymLink() is asked
        // separately: these must be real files.
        const QFileInfo info(lib + "/" + rel);
        EXPECT_TRUE(info.isFile() && info.isExecutable() && !info.isSymLink()) << rel.toStdString();
    }
    for (const QString &rel : {"vantri.dll", "icon.png", "done.wav"})
        EXPECT_TRUE(QFileInfo(lib + "/" + rel).isFile()) << rel.toStdString();
    // The count is taken from the source folder, so a new profile needs no change here, but one
    // that the install rules leave out is noticed.
    EXPECT_EQ(QDir(lib + "/Profiles").entryList({"*.pdo"}, QDir::Files).size(),
              QDir(testutil::sourceDir() + "/resources/Profiles").entryList({"*.pdo"}).size());
    // The tools are links to the system's programs (absolute outside /usr).
    const QList<QPair<QString, QString>> tools = {{"FFmpeg/ffmpeg", "/usr/bin/ffmpeg"},
                                                  {"MEncoder/mencoder", "/usr/bin/mencoder"},
                                                  {"MEncoder/mplayer", "/usr/bin/mplayer"},
                                                  {"convert", "/usr/bin/convert"}};
    for (const auto &[rel, target] : tools) {
        const QFileInfo link(lib + "/" + rel);
        EXPECT_TRUE(link.isSymLink()) << rel.toStdString();
        // The prefix is a temporary folder, so a relative link could not be relied on to reach
        // /usr/bin. The package, whose prefix is /usr, has relative links instead.
        EXPECT_EQ(link.symLinkTarget(), target) << rel.toStdString();
    }
    // bin/vantri: a relative link that resolves to the program in its folder.
    const QFileInfo bin(prefix() + "/bin/vantri");
    ASSERT_TRUE(bin.isSymLink());
    // Both sides are made canonical, because the path of the temporary folder may itself lead
    // through a link.
    EXPECT_EQ(bin.canonicalFilePath(), QFileInfo(lib + "/vantri").canonicalFilePath());
    // Seen from bin, this leads to lib/vantri/vantri under the same prefix, so the link still
    // works after the whole tree has moved.
    EXPECT_EQ(readLink(bin.filePath()), "../lib/vantri/vantri");

    const QString share = prefix() + "/share";
    for (const QString &rel :
         {"applications/org.example.vantri.desktop", "metainfo/org.example.vantri.metainfo.xml",
          "icons/hicolor/scalable/apps/vantri.svg", "man/man1/vantri.1.gz", "doc/vantri/copyright",
          "doc/vantri/changelog.gz"})
        EXPECT_TRUE(QFileInfo(share + "/" + rel).isFile()) << rel.toStdString();
    // A missing or unreadable icon loads as a null image of size 0 by 0 and fails the same check.
    // The one argument fills both places: 48 gives 48x48/apps/vantri.png.
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QImage icon(share + QStringLiteral("/icons/hicolor/%1x%1/apps/vantri.png").arg(size));
        EXPECT_EQ(icon.size(), QSize(size, size)) << size;
    }
    // The manual page is the --help text.
    int code = -1;
    const QString man =
        testutil::runTool("/usr/bin/zcat", {share + "/man/man1/vantri.1.gz"}, &code);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(man.contains(".TH VANTRI \"1\"")) << man.left(300).toStdString();
    // The page source writes a plain hyphen as a backslash and a hyphen, so the option is searched
    // for in that form.
    EXPECT_TRUE(man.contains("quit\\-when\\-done")) << man.toStdString();
    EXPECT_TRUE(man.contains("DVD\\-Video")) << man.toStdString();
}

TEST_F(InstallTest, InstalledProgramConvertsAClipHeadlessAndWritesNothingBesideItself) {
    ScopedUserFolders folders;
    const QString media = folders.root() + "/media";
    QDir().mkpath(media);
    // The space in the name checks that a line of the list is taken as one whole path.
    const QString clip = media + "/small clip.mp4";
    ASSERT_TRUE(QFile::copy(testutil::clipSmall(), clip));
    const QString list = folders.root() + "/list.txt";
    {
        // The inner block closes the file at its end, so the list is on disk before the program
        // starts.
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write((clip + "\n").toUtf8());
    }
    const QString data = folders.root() + "/home/.local/share/Vantri";
    QDir().mkpath(data);
    {
        QFile ini(data + "/info.dat");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // No Out key is written, so the output goes to the default folder, which is searched after
        // the run.
        ini.write("[Options]\nEncoder=0\nVEncoder=7\nAEncoder=3\nContainer=7\nUpdate=0\n");
    }
    // Taken right before the run, because the tree is shared with the other tests; the two maps
    // must be equal afterwards, with no entry added, removed or resized.
    const QMap<QString, qint64> before = snapshot(prefix());

    // Started through bin/vantri from another working folder, as a menu would.
    const ProgramRun r =
        runProgram(prefix() + "/bin/vantri", {"--quit-when-done", list, "runasap"}, "/");
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();

    // The output went to the documents folder of the private home.
    QStringList outputs;
    QDirIterator it(folders.root() + "/home/Documents/Vantri", QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        outputs << it.next();
    ASSERT_EQ(outputs.size(), 1) << r.out.toStdString();
    EXPECT_GT(QFileInfo(outputs.first()).size(), 0);
    EXPECT_GE(testutil::probe(outputs.first()).videoStreams, 1);
    // The program's own logs belong in the private data folder, not beside the program.
    EXPECT_TRUE(QFileInfo(data + "/logs").isDir());
    // Nothing was written into the installation.
    EXPECT_EQ(snapshot(prefix()), before);
}

TEST_F(InstallTest, DesktopEntryAndMetadataPassTheirValidators) {
    const QString share = prefix() + "/share";
    int code = -1;
    QString out = testutil::runTool("/usr/bin/desktop-file-validate",
                                    {share + "/applications/org.example.vantri.desktop"}, &code);
    EXPECT_EQ(code, 0) << out.toStdString();
    EXPECT_TRUE(out.trimmed().isEmpty()) << out.toStdString(); // no warnings either
    // --no-net leaves the web addresses in the file unchecked, so the result does not depend on a
    // connection; --pedantic reports the smallest remarks too.
    out = testutil::runTool(
        "/usr/bin/appstreamcli",
        {"validate", "--no-net", "--pedantic", share + "/metainfo/org.example.vantri.metainfo.xml"},
        &code);
    EXPECT_EQ(code, 0) << out.toStdString();
    // The entry starts the installed program with the files the file manager gives,
    // and its icon and metadata name each other.
    QFile desktop(share + "/applications/org.example.vantri.desktop");
    ASSERT_TRUE(desktop.open(QIODevice::ReadOnly));
    const QString entry = QString::fromUtf8(desktop.readAll());
    // The line breaks on both sides tie the text to a whole line, so a key such as TryExec cannot
    // match. %F stands for the list of chosen files.
    EXPECT_TRUE(entry.contains("\nExec=vantri %F\n"));
    EXPECT_TRUE(entry.contains("\nIcon=vantri\n"));
    EXPECT_TRUE(entry.contains("\nCategories=AudioVideo;Video;AudioVideoEditing;\n"));
    EXPECT_TRUE(entry.contains("video/mp4;")) << entry.toStdString();
    QFile meta(share + "/metainfo/org.example.vantri.metainfo.xml");
    ASSERT_TRUE(meta.open(QIODevice::ReadOnly));
    const QString metainfo = QString::fromUtf8(meta.readAll());
    EXPECT_TRUE(metainfo.contains(
        "<launchable type=\"desktop-id\">org.example.vantri.desktop</launchable>"));
    // The quote after the version closes the attribute, so a longer version that merely begins
    // with the same digits does not match.
    EXPECT_TRUE(metainfo.contains(
        QStringLiteral("<release version=\"%1\"").arg(QStringLiteral(VANTRI_PROJECT_VERSION))));
}

// ----------------------------------------------------------------- the package

TEST(PackageTest, DebianPackageHoldsTheInstallationAndNamesItsDependencies) {
    QTemporaryDir out;
    // -B puts the package into the temporary folder, which goes away with the test.
    const ProgramRun made = runProgram(
        QStringLiteral(VANTRI_CPACK_COMMAND),
        {"-G", "DEB", "--config", kBuildDir + "/CPackConfig.cmake", "-B", out.path()}, kBuildDir);
    ASSERT_EQ(made.exitCode, 0) << made.out.toStdString() << made.err.toStdString();
    // The name is put together from the project version and amd64, so the test also fixes how the
    // package file is called.
    const QString deb =
        out.path() + QStringLiteral("/vantri_%1_amd64.deb").arg(VANTRI_PROJECT_VERSION);
    ASSERT_TRUE(QFileInfo(deb).isFile()) << made.out.toStdString();

    int code = -1;
    // The added line break gives the first field a line start as well, so every field can be
    // searched for in the same way, from line break to line break.
    const QString info = "\n" + testutil::runTool("/usr/bin/dpkg-deb", {"-f", deb}, &code);
    ASSERT_EQ(code, 0) << info.toStdString();
    EXPECT_TRUE(info.contains("\nPackage: vantri\n")) << info.toStdString();
    EXPECT_TRUE(info.contains("\nArchitecture: amd64\n"));
    EXPECT_TRUE(info.contains("\nSection: video\n"));
    // With MultilineOption, ^ and $ match at each line, so the group holds just the rest of the
    // Depends line. If there is no such line the text is empty, and every name below is reported
    // as absent.
    const QRegularExpression dependsLine("^Depends: (.*)$", QRegularExpression::MultilineOption);
    const QString depends = dependsLine.match(info).captured(1);
    QSet<QString> names;
    // Only the first word of an entry is kept: "libc6 (>= N)" becomes "libc6", so the versions
    // found at build time do not matter.
    for (const QString &dep : depends.split(',', Qt::SkipEmptyParts))
        names.insert(dep.trimmed().section(' ', 0, 0));
    // The tools it runs, the library it loads at start, and the libraries it links
    // (found by dpkg-shlibdeps).
    for (const char *name :
         {"ffmpeg", "mplayer", "mencoder", "yt-dlp", "imagemagick", "libmediainfo0v5",
          "libqt6widgets6", "libqt6network6", "libzip4", "libc6"})
        EXPECT_TRUE(names.contains(name)) << name << " not in: " << depends.toStdString();

    const QString contents = testutil::runTool("/usr/bin/dpkg-deb", {"-c", deb}, &code);
    ASSERT_EQ(code, 0);
    // An entry that ends in a line break must be a plain file with exactly that name, since a link
    // goes on with an arrow and its target. The link targets count from the link's own folder:
    // from /usr/lib/vantri/FFmpeg, three steps up is /usr, so ../../../bin/ffmpeg is
    // /usr/bin/ffmpeg.
    for (const char *entry :
         {"./usr/bin/vantri -> ../lib/vantri/vantri", "./usr/lib/vantri/vantri\n",
          "./usr/lib/vantri/FFmpeg/ffmpeg -> ../../../bin/ffmpeg",
          "./usr/lib/vantri/MEncoder/mplayer -> ../../../bin/mplayer",
          "./usr/lib/vantri/convert -> ../../bin/convert", "./usr/lib/vantri/MP4Box\n",
          "./usr/lib/vantri/youtube-dl/youtube-dl\n", "./usr/lib/vantri/vantri.dll\n",
          "./usr/lib/vantri/Profiles/", "./usr/share/applications/org.example.vantri.desktop\n",
          "./usr/share/metainfo/org.example.vantri.metainfo.xml\n",
          "./usr/share/icons/hicolor/48x48/apps/vantri.png\n",
          "./usr/share/icons/hicolor/scalable/apps/vantri.svg\n",
          "./usr/share/man/man1/vantri.1.gz\n", "./usr/share/doc/vantri/copyright\n",
          "./usr/share/doc/vantri/changelog.gz\n"})
        EXPECT_TRUE(contents.contains(QString::fromLatin1(entry))) << entry << "\n"
                                                                   << contents.toStdString();
    // Owned by root, and nothing outside /usr.
    for (const QString &line : contents.split('\n', Qt::SkipEmptyParts)) {
        EXPECT_TRUE(line.contains(" root/root ")) << line.toStdString();
        // The second case is the line for the top folder itself, whose path is just "./".
        EXPECT_TRUE(line.contains(" ./usr/") || line.endsWith(" ./")) << line.toStdString();
    }

    // lintian finds no error in it.
    const QString lint = testutil::runTool("/usr/bin/lintian", {deb}, &code, 300000);
    // Only lines that begin with E: fail the test; warnings pass, and the exit status of lintian
    // is not looked at.
    for (const QString &line : lint.split('\n'))
        EXPECT_FALSE(line.startsWith("E:")) << lint.toStdString();

    // The unpacked program is stripped and answers --help.
    QTemporaryDir root;
    // -x only unpacks the files: nothing is installed on the system and no package script runs.
    testutil::runTool("/usr/bin/dpkg-deb", {"-x", deb, root.path()}, &code);
    ASSERT_EQ(code, 0);
    const QString file =
        testutil::runTool("/usr/bin/file", {"-L", root.path() + "/usr/lib/vantri/vantri"});
    // "not stripped" contains "stripped", so the first condition alone would accept both answers.
    EXPECT_TRUE(file.contains("stripped") && !file.contains("not stripped")) << file.toStdString();
    // Started through the unpacked bin link, which also shows that the relative link works below
    // another root folder.
    const ProgramRun help = runProgram(root.path() + "/usr/bin/vantri", {"--help"});
    EXPECT_EQ(help.exitCode, 0) << help.err.toStdString();
    EXPECT_TRUE(help.out.contains("--quit-when-done"));
}

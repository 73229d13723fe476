/*
 * Tests how branding text is scrambled and read back, from single lines up to whole files.
 * Hand-computed values fix the stored format, the separate writer tool and TBranding::Load are
 * checked against each other, and the installed branding file is checked for its contents. The
 * remaining tests cover refused files and the link between skin and run buttons. The writer and
 * the shipped file are found through testutil::installDir, so both must be built before these
 * tests run.
 */
#include "app/branding.h"
#include "settings/inifile.h"
#include "testutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString WriterPath() {
    return QDir(testutil::installDir()).absoluteFilePath(QStringLiteral("../tools/brandingwriter"));
}

// The file is closed when f goes out of scope, so the data is on disk before the caller reads it.
// A failed ASSERT leaves only this helper; the calling test carries on.
void WriteFile(const QString &path, const QByteArray &data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

TEST(Branding, DescramblesLinePairByPair) {
    // 'V' = 0x56 ^ 0x5A = 0x0C, 'a' = 0x61 ^ 0x13 = 0x72, 'n' = 0x6E ^ 0xC7 = 0xA9.
    EXPECT_EQ(TBranding::ScrambleBrandingLine("Van"), "0C72A9");
    // One bad pair empties the whole result: "0C7ZA9" begins with a valid 'V', yet the expected
    // text is "" and not "V".
    struct Case {
        const char *stored;
        const char *plain;
        bool ok;
    } cases[] = {
        {"0C72A9", "Van", true},  {"0c72a9", "Van", true}, // lower-case digits read the same
        {"0C72A97", "Van", true},                          // a trailing odd character is ignored
        {"0", "", true},                                   // shorter than a pair
        {"", "", true},           {"0C7ZA9", "", false},   // not a hexadecimal pair
        {"0C 2A9", "", false},
    };
    for (const Case &c : cases) {
        // Starts as the opposite of the expected value, so the check below fails if the function
        // never sets it.
        bool ok = !c.ok;
        EXPECT_EQ(TBranding::DescrambleBrandingLine(c.stored, &ok), c.plain) << c.stored;
        EXPECT_EQ(ok, c.ok) << c.stored;
    }
    // The key position restarts on every line, so equal lines are stored equally,
    // while the same characters inside one line are stored differently.
    const QString stored = TBranding::ScrambleText("aaaaaaaaa\naaaaaaaaa\n");
    const QStringList lines = stored.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], lines[1]);
    // Each character takes two digits, so nine letters give 18: the second letter sits at offset 2
    // and the ninth at offset 16.
    EXPECT_NE(lines[0].mid(0, 2), lines[0].mid(2, 2));
    EXPECT_EQ(lines[0].mid(0, 2), lines[0].mid(16, 2)); // entry 0 again at the 9th
}

TEST(Branding, WriterAndReaderRoundTrip) {
    QTemporaryDir dir;
    const QString plain = dir.filePath("branding.ini");
    const QString stored = dir.filePath("vantri.dll");
    // The sample mixes what the reader must cope with: CRLF line ends, section and key names in
    // varying case, characters outside ASCII, '=' and '&' inside a value, and a quoted value.
    WriteFile(plain, "[system]\r\n"
                     "name=Testa Studio\r\n"
                     "VERSION=2.5.1\r\n"
                     "Copyright=Åsa Öberg & Co \xc2\xa9\r\n"
                     "Skin=Daylight (internal)\r\n"
                     "HelpHomePageLink=https://example.org/?a=1&b=2\r\n"
                     "HelpSupportLink=\"https://example.org/support\"\r\n"
                     "2Checked=0\r\n"
                     "1Checked_Caption=Convert\r\n"
                     "3Checked_Caption=Rip\r\n");
    int exitCode = -1;
    const QString out = testutil::runTool(WriterPath(), {plain, stored}, &exitCode);
    ASSERT_EQ(exitCode, 0) << out.toStdString();

    QFile f(stored);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray raw = f.readAll();
    EXPECT_FALSE(raw.contains("Testa")); // nothing readable in the stored file
    // Only line feeds are removed by the split, so a carriage return left in the stored file would
    // fail here as well.
    for (const QByteArray &line : raw.split('\n'))
        for (char ch : line)
            ASSERT_TRUE(isxdigit(static_cast<unsigned char>(ch))) << raw.constData();

    TBranding b;
    QString error;
    ASSERT_TRUE(b.Load(stored, &error)) << error.toStdString();
    EXPECT_EQ(b.Name, "Testa Studio");
    EXPECT_EQ(b.Version, "2.5.1");
    EXPECT_EQ(b.Copyright, QString::fromUtf8("Åsa Öberg & Co ©"));
    EXPECT_EQ(b.HelpHomePageLink, "https://example.org/?a=1&b=2");
    EXPECT_EQ(b.HelpSupportLink, "https://example.org/support");
    EXPECT_EQ(b.HelpContectLink, ""); // absent keys take their defaults
    // Key number n maps to index n-1. Only 2Checked=0 is in the file, so the second tab is hidden
    // and the other two default to visible; likewise the missing second caption is empty.
    EXPECT_EQ(b.TabVisible, (std::array<bool, 3>{true, false, true}));
    EXPECT_EQ(b.TabCaption, (std::array<QString, 3>{"Convert", "", "Rip"}));
    EXPECT_FALSE(b.HighlightRunButtons());
}

TEST(Branding, ShippedFileNamesTheProgram) {
    TBranding b;
    QString error;
    ASSERT_TRUE(b.Load(testutil::installDir() + "/" + TBranding::FileName(), &error))
        << error.toStdString();
    EXPECT_EQ(b.Name, "Vantri");
    EXPECT_FALSE(b.Version.isEmpty());
    EXPECT_FALSE(b.Copyright.isEmpty());
    for (const QString &link : {b.HelpContectLink, b.HelpHomePageLink, b.HelpMoreFreeToolsLink,
                                b.HelpSupportLink, b.HelpCheckForUpdatesLink})
        EXPECT_TRUE(link.startsWith("https://")) << link.toStdString();
    EXPECT_EQ(b.TabVisible, (std::array<bool, 3>{true, true, true}));
    EXPECT_EQ(b.TabCaption,
              (std::array<QString, 3>{"Video/Audio Converter", "Video Downloader", "DVD Ripper"}));
    EXPECT_TRUE(b.HighlightRunButtons()); // designed with the third built-in skin
}

TEST(Branding, UnreadableFilesAreRefused) {
    QTemporaryDir dir;
    TBranding b;
    // Set beforehand to show that a failed load leaves the object as it was.
    b.Name = "Before";
    QString error;
    EXPECT_FALSE(b.Load(dir.filePath("missing.dll"), &error));
    EXPECT_FALSE(error.isEmpty());

    const QString damaged = dir.filePath("damaged.dll");
    WriteFile(damaged, (TBranding::ScrambleText("[SYSTEM]\nName=X\n") + "not hex\n").toLatin1());
    // Cleared so that the text checked next can only come from the second load.
    error.clear();
    EXPECT_FALSE(b.Load(damaged, &error));
    EXPECT_TRUE(error.contains("line 3")) << error.toStdString();
    EXPECT_EQ(b.Name, "Before"); // nothing half-applied
}

TEST(Branding, SkinsSelectRunButtonStyle) {
    const QStringList skins = TBranding::BuiltInSkins();
    ASSERT_EQ(skins.size(), 3);
    TBranding b;
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(skins[i].endsWith(" (internal)"));
        b.Skin = skins[i];
        EXPECT_EQ(b.HighlightRunButtons(), i == 2) << skins[i].toStdString();
    }
    // The loop above ends on the skin that highlights, so the empty name must switch the answer
    // back: it follows the current Skin and is not remembered.
    for (const char *other : {"", "Unknown skin"}) {
        b.Skin = other;
        EXPECT_FALSE(b.HighlightRunButtons());
    }
}

} // namespace

#pragma once

#include <QString>
#include <QStringList>
#include <array>

class TIniFile;

// The branding file: the application's name, version, notice, skin, help links and
// the captions and visibility of the three main tabs. It is an INI text whose every
// line is stored scrambled: two hexadecimal digits per character, each combined by
// exclusive or with an entry of the branding key table (entry p for characters
// p + 1, p + 9, p + 17, ... of the line; the position restarts on every line).
// Characters outside ASCII are stored as their UTF-8 bytes.
class TBranding {
public:
    // The file's name in the installation folder.
    static QString FileName() { return QStringLiteral("vantri.dll"); }

    // The key table shared by the reader and the writer.
    static const std::array<unsigned char, 8> KeyTable;

    // One stored line to its plain form. A trailing odd character is ignored; a
    // line shorter than two characters is empty. ok is false when a pair is not
    // two hexadecimal digits.
    static QString DescrambleBrandingLine(const QString &line, bool *ok = nullptr);
    // One plain line to its stored form (upper-case hexadecimal).
    static QString ScrambleBrandingLine(const QString &plain);
    // Whole texts, line by line (stored lines end with "\n").
    static QString DescrambleText(const QString &stored, bool *ok = nullptr,
                                  int *badLine = nullptr);
    static QString ScrambleText(const QString &plain);

    // The three built-in skins; the third is the one the main window is designed with.
    static QStringList BuiltInSkins();

    // Reads a branding file. On failure (missing or unreadable file, a line not made
    // of hexadecimal pairs) returns false with a message in error and keeps the
    // previous values.
    bool Load(const QString &path, QString *error = nullptr);
    // Takes the values from a plain INI text (section SYSTEM).
    void LoadFromIni(const TIniFile &ini);

    // With the design skin the run buttons are highlighted; with any other skin
    // they are ordinary buttons.
    bool HighlightRunButtons() const;

    QString Name;
    QString Version;
    QString Copyright;
    QString Skin;
    QString HelpContectLink;
    QString HelpHowTosTutorialVideosLink;
    QString HelpHomePageLink;
    QString HelpMoreFreeToolsLink;
    QString HelpSupportLink;
    QString HelpCheckForUpdatesLink;
    // Tabs 0 "Video/Audio Converter", 1 "Video Downloader", 2 "DVD Ripper".
    std::array<bool, 3> TabVisible{true, true, true};
    std::array<QString, 3> TabCaption;

    // The values the program runs with, read once at start.
    static TBranding &Instance();
};

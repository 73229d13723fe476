#pragma once

#include "settings/fontlist.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

// The Settings window's values without the window: every key of info.dat that the
// Settings window owns, with its default, plus the three choices that are never
// stored (post-encode action, "If output file already exists:", the DASH audio
// switch). Fields are named after their keys; the other subsystems read them here.
//
// The values live from start-up to exit; info.dat is only their persistent copy,
// read once at start (LoadSettingsFile) and written when the window closes, after
// a reset and when the application ends (SaveSettingsFile).
class TSettings : public QObject {
    Q_OBJECT
public:
    explicit TSettings(QObject *parent = nullptr);

    // The process-wide settings.
    static TSettings &Instance();

    // The processor count the defaults are taken from; tests may pin it
    // (0 = the real count).
    static int ProcessorCount();
    static void SetProcessorCountOverride(int count);
    // Index into "1".."16" for the processor count: count − 1, within 0..15.
    static int DefaultProcessNumber();

    // ------------------------------------------------------------ General page
    bool Update = true;                                // "Check updates on startup"
    QString defaud = QStringLiteral("english;eng;en"); // default audio languages
    QString defsub = QStringLiteral("english;eng;en"); // default subtitle languages

    // ----------------------------------------------------------- Subtitle page
    int LangID = 0;                          // LangIdList index 0..24
    int FontIndex = 0;                       // FontList index
    int Autoscale = 3;                       // AutoScaleList index 0..3
    QString DefScale = QStringLiteral("15"); // DefScaleEdit
    int SubPos = 100;                        // 0..100
    bool SubSSA = true;                      // "Don't override SSA or ASS subtitle styles"

    // ----------------------------------------------------------- Encoding page
    int ProcessNumber = 0;          // NumberOfThreadsList index; processes = index + 1
    bool UseThreads = false;        // "Use extra threads options"
    int PostEncodeAction = 0;       // not stored; mirrors the conversion run's choice
    bool Unfinished = true;         // "Delete unfinished files"
    bool x264 = true;               // "Use single process for x264 (recommended)"
    bool NoFolderStructure = false; // "Do not create folder structure in output"
    bool copydate = false;          // "Copy date info from source"
    bool NoTrim = false;            // "Do not use trimming"
    bool playsound = true;          // "Play a sound after encoding"
    // The remote hosts the conversion runs on besides this computer, one host a line
    // (ssh login lines; see the run's hosts list). Stored on one line, "\n" for a break.
    QString remotehosts;
    int OverwriteAction = 0; // not stored; 0 "Add index", 1 "Skip"

    // --------------------------------------------------- Video Downloader page
    QString downloadformat = QStringLiteral("mp4, 1920x1080, DASH, video");
    int downloadcount = 1;      // 1..8
    bool DashVideo = true;      // not stored; "When a "DASH" video is selected ..."
    bool doubledownload = true; // "Don't download again if local file contains audio"
    bool noimg = false;         // "Don't load thumbs"
    // Where playlist ids are watched: ids become host + "/watch?v=" + id.
    QString watchhost = QStringLiteral("https://www.youtube.com");

    // ------------------------------------------- runs left alone (section "run")
    bool holdsleep = true;  // "Keep the computer awake while a run is active"
    bool diskcheck = true;  // "Pause when the output folder runs out of space"
    int stallseconds = 120; // "End a tool that shows no progress for (s):", 0 = never
    QString finishcommand;  // "Command to run when a run ends:" (program and arguments)

    // --------------------------------------------------------------- fonts
    QList<TFontInfoPair> Fonts;
    void LoadFontList(const QStringList &folders = SystemFontFolders());

    // ------------------------------------------------------- derived values
    int ProcessCount() const { return ProcessNumber + 1; }
    // The chosen subtitle font's file (empty when no font was found).
    QString SubFontPath() const;
    QString SubFontName() const;
    // The default track languages as a list ("english;eng;en" -> 3 entries).
    QStringList DefaultAudioLanguages() const;
    QStringList DefaultSubtitleLanguages() const;

    // --------------------------------------------------------- list items
    static QStringList LangIdItems();
    static QStringList AutoScaleItems();
    static QStringList NumberOfThreadsItems();
    static QStringList PostEncodeItems();
    static QStringList OverwriteItems();

    // ------------------------------------------------------------- storage
    // Reads the keys from the file (missing or unreadable values keep their
    // defaults; out-of-range list positions fall back to the default) and remembers
    // the file for later saves.
    void LoadSettingsFile(const QString &infoDatPath);
    // Writes the keys, all in one replacement of the file. Without a path, the file
    // of the last load.
    void SaveSettingsFile(const QString &infoDatPath = QString()) const;
    QString FileName() const { return FFileName; }
    // What the last load found out of range (one log line each).
    const QStringList &LoadNotes() const { return FLoadNotes; }

    // Reset's values: processes = processor count, extra threads off, update check
    // on, LangID 0, FontIndex 0, DefScale "15", SubPos 100, post-encode "Nothing".
    // The other values stay. Does not write; the window saves afterwards.
    void Reset();
    // "Reset" beside the number of processes.
    void ResetThreads();

    // Setters that tell the windows at once.
    void SetPostEncodeAction(int index);
    void SetTrim(bool on);
    // Tells the windows that fields were changed directly.
    void NotifyChanged() { emit Changed(); }

    // "Clear temporary files folder": the frame's ClearTempFolder.
    std::function<void()> ClearTempFolderHandler;
    void ClearTempFolder();

    // A text of several lines as one value of info.dat and back.
    static QString EscapeLines(const QString &text);
    static QString UnescapeLines(const QString &value);

    // True for a text the subtitle scale can take: a plain decimal number.
    static bool IsValidScale(const QString &text);

signals:
    void Changed();
    void PostEncodeActionChanged(int index);
    void TrimChanged(bool on);

private:
    QString FFileName;
    QStringList FLoadNotes;
};

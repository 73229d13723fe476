#pragma once

#include "credentials.h"

#include <QObject>
#include <QString>
#include <QStringList>

class TProcessRunner;

// Where the downloader finds its tools and folders. Filled by the application.
struct TDownloadTools {
    QString YoutubeDlPath;
    QString FFmpegPath;
    QString RenamePath; // the downloader's renaming tool
    QString Mp4BoxPath;
    QString TempFolder; // ends with "/"
};

enum class TLinkType { general, soundcloud };

// Asks youtube-dl what one link offers: its formats, a thumbnail, the file name
// and the subtitles (Start), or the entries of a playlist or user page
// (GetPlayListInfo). Each youtube-dl run costs the tool's start (most of a query's
// time), so Start answers its four questions with two runs side by side: one lists
// the formats and the subtitles (its output holds exactly the lines each of the two
// listings prints), the other writes the thumbnail and prints the file name (the
// file-name query alone when no thumbnail is wanted). Each run's output is read when
// it ends. infoDone() comes once when all four answers are in (also when the runs
// failed), playlistDone() when the id query has ended.
//
// Credentials go to the tool on its standard input, never in its argument list.
// Inspecting never downloads the video itself (the thumbnail query skips it).
class TYouTubeVideoInfoExtractor : public QObject {
    Q_OBJECT
public:
    enum TStatus { stReading, stDone };

    TYouTubeVideoInfoExtractor(const QString &url, const TDownloadTools &tools,
                               const TUserPass &pass, bool downloadImg, QObject *parent = nullptr);
    ~TYouTubeVideoInfoExtractor() override;

    void Start();
    void GetPlayListInfo();
    // Kills every running query; their statuses turn stDone as they end.
    void StopAll();

    TStatus FormatStatus() const { return FFormatStatus; }
    TStatus ThumbStatus() const { return FThumbStatus; }
    TStatus TitleStatus() const { return FTitleStatus; }
    TStatus SubtitleStatus() const { return FSubtitleStatus; }
    TStatus PlaylistStatus() const { return FPlayListStatus; }
    bool InfoDone() const {
        return FFormatStatus == stDone && FThumbStatus == stDone && FTitleStatus == stDone &&
               FSubtitleStatus == stDone;
    }

    QStringList FormatList() const { return FFormatList; }
    QStringList FormatInts() const { return FFormatInts; }
    QStringList OutExt() const { return FOutExt; }
    QString ImageName() const { return FImageName; }
    QString FileName() const { return FFileName; }
    // The entries of a playlist: their own links, or bare video ids.
    QStringList PlayListVideoLinks() const { return FPlayListVideoLinks; }
    // Lines of the entry query that were neither links nor ids (skipped).
    QStringList RejectedPlaylistLines() const { return FRejected; }
    QStringList Subtitles() const { return FSubtitles; }
    TLinkType LinkType() const { return FURLType; }
    QString URL() const { return FURL; }

    // The argument lists of the runs; credentials go in front.
    // Formats and subtitles in one listing.
    static TCommandArgs FormatArguments(const TCommandArgs &credentials, const QString &url);
    // The thumbnail written to image, and the file name printed, by one run.
    static TCommandArgs ThumbArguments(const TCommandArgs &credentials, const QString &url,
                                       const QString &image);
    // The file name alone.
    static TCommandArgs TitleArguments(const TCommandArgs &credentials, const QString &url);
    static TCommandArgs PlaylistArguments(const TCommandArgs &credentials, const QString &url);
    // The thumbnail shrunk to width 200 (height keeps the picture's proportions).
    static TCommandArgs ShrinkArguments(const QString &image, int height, const QString &small);

signals:
    void infoDone();
    void playlistDone();

private:
    TProcessRunner *NewProcess();
    void Run(TProcessRunner *process, const TCommandArgs &arguments);
    void FormatProcessTerminate();
    void ThumbProcessTerminate();
    void ReadThumbnail();
    void ThumbResized(int exitCode);
    void TitleProcessTerminate();
    void ReadFileName(const QStringList &lines);
    void PlayListProcessTerminate();
    void CheckInfoDone();

    TProcessRunner *FFormatProcess;
    TProcessRunner *FThumbProcess;
    TProcessRunner *FTitleExtractProcess;
    TProcessRunner *FPlayListProcess;
    TStatus FThumbStatus = stReading;
    TStatus FFormatStatus = stReading;
    TStatus FTitleStatus = stReading;
    TStatus FPlayListStatus = stReading;
    TStatus FSubtitleStatus = stReading;
    QString FURL;
    TDownloadTools FTools;
    QStringList FFormatList;
    QStringList FFormatInts;
    QString FImageName;
    QString FResizedName;
    QString FFileName;
    QStringList FOutExt;
    QStringList FPlayListVideoLinks;
    QStringList FRejected;
    QStringList FSubtitles;
    TLinkType FURLType = TLinkType::general;
    TUserPass FPass;
    bool FDownloadImg = true;
    bool FInfoSignalled = false;
    bool FStopped = false;
};

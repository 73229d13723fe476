#include "videoinfoextractor.h"

#include "downloadparse.h"

#include "external/processrunner.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cmath>

namespace {
const QStringList OneItem{QStringLiteral("--no-playlist"), QStringLiteral("--playlist-start"),
                          QStringLiteral("1"), QStringLiteral("--playlist-end"),
                          QStringLiteral("1")};
// "uploader - title", or the title alone when the site names no uploader (rather than
// "NA - title").
const QString NameTemplate = QStringLiteral("%(uploader|)s%(uploader& - |)s%(title)s.%(ext)s");

// A path inside an output template: "%" would start a field.
QString TemplateText(const QString &path) {
    QString out = path;
    return out.replace(QLatin1Char('%'), QStringLiteral("%%"));
}
} // namespace

TCommandArgs TYouTubeVideoInfoExtractor::FormatArguments(const TCommandArgs &c,
                                                         const QString &url) {
    // The subtitle listing comes before the format table, so each reader finds its
    // own lines: the format table is read from its header on, the subtitle line
    // wherever it stands.
    return TCommandArgs(c)
        .Add({QStringLiteral("-s"), QStringLiteral("--skip-download"), QStringLiteral("-i"),
              QStringLiteral("-F"), QStringLiteral("--list-subs")})
        .Add(OneItem)
        .AddPath(url);
}

TCommandArgs TYouTubeVideoInfoExtractor::ThumbArguments(const TCommandArgs &c, const QString &url,
                                                        const QString &image) {
    // --skip-download: the query wants the picture only, never the video. The name is
    // printed from the file-name template; the picture goes where the thumbnail
    // template says (--no-simulate, or printing the name would skip writing it).
    return TCommandArgs(c)
        .Add(QStringLiteral("-i"))
        .AddPath(url)
        .Add({QStringLiteral("--no-simulate"), QStringLiteral("--skip-download"),
              QStringLiteral("--write-thumbnail"), QStringLiteral("-o")})
        .AddPath(NameTemplate)
        .Add(QStringLiteral("-o"))
        .AddPath(QStringLiteral("thumbnail:") + TemplateText(image))
        .Add(QStringLiteral("--get-filename"))
        .Add(OneItem);
}

TCommandArgs TYouTubeVideoInfoExtractor::TitleArguments(const TCommandArgs &c, const QString &url) {
    return TCommandArgs(c)
        .Add({QStringLiteral("-s"), QStringLiteral("--skip-download"), QStringLiteral("-i")})
        .Add(OneItem)
        .Add({QStringLiteral("--get-filename"), QStringLiteral("-o")})
        .AddPath(NameTemplate)
        .AddPath(url);
}

TCommandArgs TYouTubeVideoInfoExtractor::PlaylistArguments(const TCommandArgs &c,
                                                           const QString &url) {
    // Each entry's own link as the site's extractor gives it (a bare id for some
    // sites), without resolving the entries one by one.
    return TCommandArgs(c)
        .Add({QStringLiteral("-s"), QStringLiteral("--skip-download"),
              QStringLiteral("--flat-playlist"), QStringLiteral("--print"), QStringLiteral("url")})
        .AddPath(url);
}

TCommandArgs TYouTubeVideoInfoExtractor::ShrinkArguments(const QString &image, int height,
                                                         const QString &small) {
    // A Lanczos filter of radius 4.
    return TCommandArgs{QStringLiteral("-y"), QStringLiteral("-v"), QStringLiteral("error"),
                        QStringLiteral("-i")}
        .AddPath(image)
        .Add({QStringLiteral("-vf"),
              QStringLiteral("scale=200:%1:flags=lanczos:param0=4").arg(height),
              QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-q:v"),
              QStringLiteral("3")})
        .AddPath(small);
}

TYouTubeVideoInfoExtractor::TYouTubeVideoInfoExtractor(const QString &url,
                                                       const TDownloadTools &tools,
                                                       const TUserPass &pass, bool downloadImg,
                                                       QObject *parent)
    : QObject(parent), FURL(url), FTools(tools), FPass(pass), FDownloadImg(downloadImg) {
    FFormatProcess = NewProcess();
    FThumbProcess = NewProcess();
    FTitleExtractProcess = NewProcess();
    FPlayListProcess = NewProcess();
    FSubtitles = {DownloadParse::NoSubtitlesText()};
    connect(FFormatProcess, &TProcessRunner::finished, this,
            &TYouTubeVideoInfoExtractor::FormatProcessTerminate);
    connect(FThumbProcess, &TProcessRunner::finished, this,
            &TYouTubeVideoInfoExtractor::ThumbProcessTerminate);
    connect(FTitleExtractProcess, &TProcessRunner::finished, this,
            &TYouTubeVideoInfoExtractor::TitleProcessTerminate);
    connect(FPlayListProcess, &TProcessRunner::finished, this,
            &TYouTubeVideoInfoExtractor::PlayListProcessTerminate);
}

TYouTubeVideoInfoExtractor::~TYouTubeVideoInfoExtractor() {
    // The runners kill what still runs as they go.
    for (TProcessRunner *p :
         {FFormatProcess, FThumbProcess, FTitleExtractProcess, FPlayListProcess})
        p->disconnect(this);
}

TProcessRunner *TYouTubeVideoInfoExtractor::NewProcess() {
    // The user waits on these queries (the adding is modal): they run at normal
    // priority, so a busy machine does not starve them.
    auto *p = new TProcessRunner(this);
    p->setIdlePriority(false);
    return p;
}

void TYouTubeVideoInfoExtractor::Run(TProcessRunner *process, const TCommandArgs &arguments) {
    // A link the downloader would not accept is never handed to the tool.
    if (!DownloadParse::IsAcceptableLink(FURL)) {
        QMetaObject::invokeMethod(
            process, [process] { emit process->finished(-1); }, Qt::QueuedConnection);
        return;
    }
    process->setProgram(FTools.YoutubeDlPath);
    process->setArgumentList(arguments.Values());
    const QString config = Credentials::StdinConfig(FPass);
    process->setKeepStdinOpen(!config.isEmpty());
    if (!process->start()) {
        QMetaObject::invokeMethod(
            process, [process] { emit process->finished(-1); }, Qt::QueuedConnection);
        return;
    }
    if (!config.isEmpty()) {
        process->writeLine(config);
        process->closeStdin();
    }
}

void TYouTubeVideoInfoExtractor::Start() {
    const TCommandArgs c = Credentials::RunArguments(FPass);
    Run(FFormatProcess, FormatArguments(c, FURL));
    if (FDownloadImg) {
        // Thumbnail and file name.
        FImageName = FTools.TempFolder + QUuid::createUuid().toString(QUuid::WithBraces) +
                     QStringLiteral(".jpg");
        Run(FThumbProcess, ThumbArguments(c, FURL, FImageName));
    } else {
        FImageName.clear();
        FThumbStatus = stDone;
        Run(FTitleExtractProcess, TitleArguments(c, FURL));
    }
}

void TYouTubeVideoInfoExtractor::GetPlayListInfo() {
    Run(FPlayListProcess, PlaylistArguments(Credentials::RunArguments(FPass), FURL));
}

void TYouTubeVideoInfoExtractor::StopAll() {
    FStopped = true;
    for (TProcessRunner *p :
         {FFormatProcess, FThumbProcess, FTitleExtractProcess, FPlayListProcess})
        if (p->isRunning())
            p->kill();
}

void TYouTubeVideoInfoExtractor::FormatProcessTerminate() {
    // One listing answers both: the format table and the subtitle line.
    const QStringList lines = FFormatProcess->lines();
    FFormatStatus = stReading;
    FSubtitleStatus = stReading;
    const TFormatTable table = DownloadParse::ParseFormatTable(lines);
    if (table.HeaderFound)
        FURLType = TLinkType::general;
    FFormatList = table.FormatList;
    FFormatInts = table.FormatInts;
    FOutExt = table.OutExt;
    FFormatStatus = stDone;
    FSubtitles = DownloadParse::ParseSubtitles(lines);
    FSubtitleStatus = stDone;
    CheckInfoDone();
}

void TYouTubeVideoInfoExtractor::ThumbProcessTerminate() {
    // The run printed the file name too.
    ReadFileName(DownloadParse::FileNameQueryLines(FThumbProcess->lines()));
    ReadThumbnail();
}

void TYouTubeVideoInfoExtractor::ReadThumbnail() {
    FThumbStatus = stReading;
    // yt-dlp adds the picture's own extension to the name it is given
    // ("{IMG}.jpg" for "{IMG}"): take it from where it was written.
    if (!FImageName.isEmpty() && !QFileInfo(FImageName).isFile()) {
        for (const char *ext : {".jpg", ".jpeg", ".png", ".webp", ".gif"}) {
            const QString candidate = FImageName + QLatin1String(ext);
            if (QFileInfo(candidate).isFile()) {
                QFile::rename(candidate, FImageName);
                break;
            }
        }
    }
    int width = 0;
    int height = 0;
    if (FStopped || DownloadParse::ImageTypeOf(FImageName) != QLatin1String(".jpg") ||
        !DownloadParse::JpegSize(FImageName, &width, &height)) {
        FImageName.clear();
        FThumbStatus = stDone;
        CheckInfoDone();
        return;
    }
    // Shrink to 200 pixels wide; a failure keeps the picture as it was.
    const int targetHeight = std::max(1, int(std::lround(200.0 * height / width)));
    FResizedName = FImageName + QStringLiteral(".small.jpg");
    disconnect(FThumbProcess, &TProcessRunner::finished, this, nullptr);
    connect(FThumbProcess, &TProcessRunner::finished, this,
            &TYouTubeVideoInfoExtractor::ThumbResized);
    FThumbProcess->clearLines();
    FThumbProcess->setProgram(FTools.FFmpegPath);
    FThumbProcess->setKeepStdinOpen(false);
    FThumbProcess->setArgumentList(
        ShrinkArguments(FImageName, targetHeight, FResizedName).Values());
    if (!FThumbProcess->start())
        ThumbResized(-1);
}

void TYouTubeVideoInfoExtractor::ThumbResized(int exitCode) {
    const QFileInfo resized(FResizedName);
    if (exitCode == 0 && resized.isFile() && resized.size() > 0) {
        QFile::remove(FImageName);
        QFile::rename(FResizedName, FImageName);
    } else {
        QFile::remove(FResizedName);
    }
    FThumbStatus = stDone;
    CheckInfoDone();
}

void TYouTubeVideoInfoExtractor::TitleProcessTerminate() {
    ReadFileName(FTitleExtractProcess->lines());
    CheckInfoDone();
}

void TYouTubeVideoInfoExtractor::ReadFileName(const QStringList &lines) {
    FTitleStatus = stReading;
    FFileName = DownloadParse::ParseFileName(lines);
    FTitleStatus = stDone;
}

void TYouTubeVideoInfoExtractor::PlayListProcessTerminate() {
    FPlayListStatus = stReading;
    FRejected.clear();
    FPlayListVideoLinks =
        DownloadParse::ParsePlaylistEntries(FPlayListProcess->lines(), &FRejected);
    FPlayListStatus = stDone;
    emit playlistDone();
}

void TYouTubeVideoInfoExtractor::CheckInfoDone() {
    if (FInfoSignalled || !InfoDone())
        return;
    FInfoSignalled = true;
    emit infoDone();
}

/*
 * Turns one playback's options and environment into what MPlayer is started with, either as
 * display text or as an argument list. Both builders take the same path: PlayerOptionsText joins
 * the filter, subtitle, timing, output and volume pieces, and the media file goes last. An empty
 * option text or media path makes either builder give up. The pieces are joined as plain text, so
 * the spaces at their ends matter. Building can also touch the disk, because PlayerSafePath may
 * create links for subtitle and font paths.
 */
#include "playercommandline.h"

#include "encode/mencodercommandline.h"
#include "encode/threadcmd.h"
#include "external/commandline.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString PlayerSafePath(const QString &path, const QString &linkFolder, const QString &linkName,
                       bool listSafe) {
    // Answered first because Qt leaves absoluteFilePath() undefined for an empty path.
    if (path.isEmpty())
        return {};
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const bool plain =
        IsQuotablePath(absolute) && !(listSafe && absolute.contains(QLatin1Char(',')));
    if (plain)
        return absolute;
    // A link is needed from here on, so the folder is created on demand; without a folder the path
    // counts as unusable.
    if (linkFolder.isEmpty() || !QDir().mkpath(linkFolder))
        return {};
    // The link keeps the file's extension when that can stand in the options itself: "/m/a,b.srt"
    // with linkName "subtitle" becomes "subtitle.srt" in linkFolder.
    const QString suffix = QFileInfo(absolute).suffix();
    QString link = QDir(linkFolder).filePath(linkName);
    if (!suffix.isEmpty() && IsQuotablePath(suffix) && !suffix.contains(QLatin1Char(',')))
        link += QLatin1Char('.') + suffix;
    const QString linkAbsolute = QFileInfo(link).absoluteFilePath();
    // The folder's own path can hold a quote or comma too, and then the link would be no better
    // than the original path.
    if (!IsQuotablePath(linkAbsolute) || linkAbsolute.contains(QLatin1Char(',')))
        return {};
    // QFile::link does not overwrite, so a link left by an earlier call must go first. The name is
    // fixed, so a returned link holds only until the next call with the same name and extension.
    QFile::remove(linkAbsolute);
    if (!QFile::link(absolute, linkAbsolute))
        return {};
    return linkAbsolute;
}

// Each piece starts with a space, so the result can be appended as it is; with nothing chosen it
// is empty. The audio track choice travels in the same text.
QString PlayerVideoFilters(const TPlayerOptions &o) {
    QString vf;
    if (o.VideoSizeIndex != 0) {
        // The trailing comma chains the crop to the scale in one -vf list, so the crop comes
        // first: "crop=640:360:0:60,scale=480:270".
        const QString crop = o.Crop ? QStringLiteral("crop=") + o.CropW + QLatin1Char(':') +
                                          o.CropH + QLatin1Char(':') + o.CropX + QLatin1Char(':') +
                                          o.Cropy + QLatin1Char(',')
                                    : QString();
        // With ForceAspect the height is given as -2 and VHeight is ignored: MPlayer works the
        // height out from the width and the picture's aspect.
        vf = QStringLiteral(" -vf ") + crop + QStringLiteral("scale=") + o.VWidth +
             (o.ForceAspect ? QStringLiteral(":-2") : QLatin1Char(':') + o.VHeight);
    }
    // Mode 0 means no rotation, so the modes are one above MPlayer's numbers: mode 1 gives
    // "rotate=0". -vf-add appends to the filter list, which puts the rotation after any scaling.
    if (o.RotateMode > 0)
        vf += QStringLiteral(" -vf-add rotate=") + QString::number(o.RotateMode - 1);
    if (!o._AudioStream.isEmpty() && o._AudioStream != QLatin1String("-1"))
        vf += QStringLiteral(" -aid ") + o._AudioStream;
    return vf;
}

QString PlayerSubtitleCodePage(int index) {
    if (index == 24)
        return {};
    return MencoderTables::GetSubtitleCodePage(index);
}

QString PlayerSubtitleOptions(const TPlayerOptions &o, const TPlayerEnvironment &env) {
    // Keeps MPlayer from loading a subtitle file it finds beside the media file; used when
    // subtitles are off or the chosen file cannot be used.
    const QString none = QStringLiteral(" -noautosub ");
    const TSubtitleInfo &s = o.SubtitleOptions;
    if (!s.EnableSubtitle || o.Encoder == 1)
        return none;
    if (o.SubtitleType == TSubtitleType::embedded) {
        if (o.BurnSubtitles && o.SubtitleTrackIndex >= 0 && !o.SubtitleTrack.isEmpty())
            return QStringLiteral(" -sid ") + o.SubtitleTrack;
        return {};
    }
    if (o.SubtitleFile.isEmpty() || !QFileInfo(o.SubtitleFile).isFile())
        return none;
    // List-safe, because -sub takes a comma-separated list and a comma in the name would split it.
    const QString sub =
        PlayerSafePath(o.SubtitleFile, env.LinkFolder, QStringLiteral("subtitle"), true);
    if (sub.isEmpty())
        return none;
    const QString ext = QFileInfo(o.SubtitleFile).suffix().toLower();
    // The file is passed twice, as the subtitles and as the source of the styles, and none of the
    // text font options below are added.
    if (s.UseSSAStyle && (ext == QLatin1String("ass") || ext == QLatin1String("ssa")))
        return QStringLiteral(" -ass -sub ") + Quoted(sub) + QStringLiteral(" -ass-styles ") +
               Quoted(sub);
    QString font = s.FontPath;
    if (!font.isEmpty()) {
        // A font is a single value, so commas may stay. Its own link name keeps it from replacing
        // the subtitle link in the same folder.
        font = PlayerSafePath(font, env.LinkFolder, QStringLiteral("subfont"), false);
    }
    QString text = QStringLiteral(" -subfont-autoscale ") + s.FontAutoScale +
                   QStringLiteral(" -subfont-blur 2 -subfont-outline 2 -subfont ") + Quoted(font) +
                   QStringLiteral(" -subfont-text-scale ") + s.TextScale +
                   QStringLiteral(" -sub ") + Quoted(sub);
    const QString cp = PlayerSubtitleCodePage(s.EncodingIndex);
    if (!cp.isEmpty())
        text += QStringLiteral(" -subcp ") + cp;
    text += QStringLiteral(" -subpos ") + s.SubtilePosition + QStringLiteral(" -subdelay ") +
            DecimalText(s.Delay);
    return text;
}

// The text has no leading space, so the caller must end the preceding piece with one. An index
// outside 0 to 6 adds no option.
QString PlayerAspectOption(int aspectIndex) {
    switch (aspectIndex) {
    case 0:
        return QStringLiteral("-keepaspect");
    case 1:
        return QStringLiteral("-aspect 4/3");
    case 2:
        return QStringLiteral("-aspect 16/9");
    case 3:
        return QStringLiteral("-aspect 1.85/1");
    case 4:
        return QStringLiteral("-aspect 2.35/1");
    case 5:
        return QStringLiteral("-aspect 1.3333/1");
    case 6:
        return QStringLiteral("-aspect 1.7777/1");
    default:
        return {};
    }
}

namespace {

// Everything before the media file; empty when the MPlayer program file is missing.
QString PlayerOptionsText(const TPlayerOptions &o, const TPlayerEnvironment &env) {
    if (env.MPlayerPath.isEmpty() || !QFileInfo(env.MPlayerPath).isFile())
        return {};
    // The picture goes into the given window; without one MPlayer shows none at all
    // (it would otherwise open a window of its own).
    const QString output = env.DisplayHandle != 0
                               ? QStringLiteral(" -wid ") + QString::number(env.DisplayHandle) +
                                     QStringLiteral(" -vo ") + env.VideoOutputs +
                                     QStringLiteral(" -zoom  ")
                               : QStringLiteral(" -vo null  ");
    // -noquiet keeps the status lines that ParsePlayerLine reads. -endpos counts from the -ss
    // position, so it gets the length: start 60 and end 90 give "-ss 60 -endpos 30".
    return QStringLiteral(" -nofs -slave -noquiet -nomouseinput -identify -idx -osdlevel 1 ") +
           PlayerVideoFilters(o) + QStringLiteral(" -colorkey 0x101010 ") +
           PlayerSubtitleOptions(o, env) + QStringLiteral(" -delay ") + DecimalText(o.AudioDelay) +
           QStringLiteral(" ") + QStringLiteral(" -ss ") + QString::number(o.StartTime) +
           QStringLiteral(" -endpos ") + QString::number(o.EndTime - o.StartTime) + output +
           PlayerAspectOption(o.VideoAspectIndex) + QStringLiteral(" -softvol -softvol-max 300 ") +
           QStringLiteral(" -volume ") + QString::number(o.VideoVolumeLevel) + QStringLiteral(" ");
}

QString PlayerMediaPath(const TPlayerOptions &o) {
    return o.FileName.isEmpty() ? QString() : QFileInfo(o.FileName).absoluteFilePath();
}

} // namespace

QString BuildPlayerCommandLine(const TPlayerOptions &o, const TPlayerEnvironment &env) {
    const QString options = PlayerOptionsText(o, env);
    const QString file = PlayerMediaPath(o);
    if (options.isEmpty() || file.isEmpty())
        return {};
    return options + Quoted(file);
}

// args must not be null; it is cleared before anything can fail, so arguments of an earlier call
// never remain.
bool BuildPlayerArguments(const TPlayerOptions &o, const TPlayerEnvironment &env,
                          TCommandArgs *args) {
    *args = {};
    const QString options = PlayerOptionsText(o, env);
    const QString file = PlayerMediaPath(o);
    if (options.isEmpty() || file.isEmpty() || !args->AddText(options))
        return false;
    args->AddPath(file);
    return true;
}

#include "downloadjobs.h"

#include "downloadorigins.h"
#include "downloadparse.h"

#include "app/namelength.h"
#include "app/outputreservation.h"
#include "external/commandline.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

bool IsPlainWord(const QString &text) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_+.-]+$"));
    return pattern.match(text).hasMatch();
}

// youtube-dl expands environment variables in its output path ("$NAME", "${...}"):
// a "$" that would start one, also through the "_N" that may follow the name.
bool StartsVariable(const QString &name, qsizetype dollar) {
    if (dollar + 1 >= name.size())
        return true;
    const ushort u = name.at(dollar + 1).unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
           u == '{';
}

// A file name taken from the tool's output, made safe as one path component: a
// separator, a control character and a "$" that would change where the file goes
// become "_".
QString SafeName(const QString &name, int row) {
    QString out;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c == QLatin1Char('/') || c.category() == QChar::Other_Control ||
            (c == QLatin1Char('$') && StartsVariable(name, i)))
            out += QLatin1Char('_');
        else
            out += c;
    }
    out = out.trimmed();
    // A long title is cut (never inside a character) so that "_N", the longest
    // extension, "_muxed" and the tool's ".part" still fit the file system's 255 bytes.
    const QString cut = CutToUtf8Bytes(out, kMaxOutputBaseBytes);
    if (cut.size() != out.size())
        out = cut.trimmed();
    if (out.isEmpty() || out == QLatin1String(".") || out == QLatin1String(".."))
        out = QStringLiteral("Video %1").arg(row + 1);
    return out;
}

} // namespace

QString TemplateEscaped(const QString &text) {
    QString out = text;
    return out.replace(QLatin1Char('%'), QStringLiteral("%%"));
}

TDashAudio DashAudioFor(const QString &format) {
    if (format.startsWith(QLatin1String("MP4")))
        return {QStringLiteral("140"), QStringLiteral(".m4a"), QStringLiteral(".mp4")};
    if (format.startsWith(QLatin1String("3GP")))
        return {QStringLiteral("140"), QStringLiteral(".m4a"), QStringLiteral(".3gp")};
    if (format.startsWith(QLatin1String("WEBM")))
        return {QStringLiteral("171"), QStringLiteral(".ogg"), QStringLiteral(".webm")};
    if (format.startsWith(QLatin1String("FLV")))
        return {QStringLiteral("140"), QStringLiteral(".mp3"), QStringLiteral(".flv")};
    return {QStringLiteral("140"), QStringLiteral(".m4a"), QStringLiteral(".mp4")};
}

QString RenameListText(const QStringList &paths) {
    QString text(QChar(0xFEFF));
    for (const QString &path : paths)
        text += path + QStringLiteral("\r\n");
    return text;
}

void TakeRowNames(const TRowJobs &row, const QString &link, TOutputReservation &names,
                  TDownloadOrigins *origins) {
    for (const QString &f : row.Names) {
        names.ReserveExact(f);
        if (origins)
            origins->Set(QFileInfo(f).fileName(), link);
    }
}

TRowJobs BuildRowJobs(const TRowJobsInput &in, const TOutputReservation &names) {
    TRowJobs out;
    const TDownloadItem &item = in.Item;
    const QString fmt = item.FormatText();
    const QString code = item.FormatCode();
    QString outDir = in.OutFolder;
    while (outDir.size() > 1 && outDir.endsWith(QLatin1Char('/')))
        outDir.chop(1);
    const QString d = outDir + QStringLiteral("/Downloaded/");
    if (!DownloadParse::IsAcceptableLink(item.Link)) {
        out.Error = QStringLiteral("not a web link");
        return out;
    }
    if (!IsPlainWord(code)) {
        out.Error = QStringLiteral("no usable format is chosen");
        return out;
    }
    if (d.contains(QLatin1Char('$'))) {
        // youtube-dl would read it as an environment variable and write elsewhere.
        out.Error = QStringLiteral("the output folder holds a \"$\"");
        return out;
    }
    QString subtitle;
    if (item.SubIndex > 0) {
        subtitle = item.SubtitleText().toLower();
        if (!IsPlainWord(subtitle)) {
            out.Error = QStringLiteral("the subtitle language is not a plain word");
            return out;
        }
    }

    // 1. The expected file: the name and the container word of the format.
    const QString name = SafeName(item.OutputFileName, in.Row);
    const int comma = fmt.indexOf(QLatin1Char(','), 1);
    const QString ext = comma > 0 ? fmt.left(comma).trimmed().toLower() : QString();
    const QString extPart = ext.isEmpty() ? QString() : QLatin1Char('.') + ext;

    // 2. Already downloaded with audio, from this very link: nothing to do for the row.
    const auto fileName = [](const QString &path) { return QFileInfo(path).fileName(); };
    if (in.DoubleDownload && in.AudioStreamCount) {
        for (int n = 0; n <= 9999; ++n) {
            const QString candidate =
                d + (n == 0 ? name : name + QStringLiteral("_%1").arg(n)) + extPart;
            const bool known = in.Origins && in.Origins->Knows(fileName(candidate));
            const bool exists = QFileInfo(candidate).isFile();
            if (!exists && !known)
                break;
            // A file without a record can only be the plain name's (downloaded before
            // links were recorded): it counts as this link's, as it always did.
            const bool ownLink =
                known ? in.Origins->LinkOf(fileName(candidate)) == item.Link : n == 0;
            if (exists && ownLink && in.AudioStreamCount(candidate) > 0) {
                out.Skipped = true;
                out.Expected = candidate;
                return out;
            }
        }
    }

    const bool dash =
        in.DashVideo && fmt.contains(QLatin1String("DASH, VIDEO"), Qt::CaseInsensitive);
    const TDashAudio audio = DashAudioFor(fmt);
    const bool m4aAudio = fmt.contains(QLatin1String("M4A, AUDIO, ONLY, DASH"));
    const bool webmAudio = fmt.contains(QLatin1String("WEBM, AUDIO, ONLY, DASH"));

    // Every name the row writes, free on disk and in this run, under one base name. A
    // partial file left by a stopped download of the same link does not take a name:
    // the download continues it.
    const auto partialIsOwn = [&](const QString &f) {
        return in.Origins && in.Origins->Knows(fileName(f)) &&
               in.Origins->LinkOf(fileName(f)) == item.Link;
    };
    QString base;
    QStringList wanted;
    for (int n = 0;; ++n) {
        const QString candidate = n == 0 ? name : name + QStringLiteral("_%1").arg(n);
        QStringList files{d + candidate + extPart};
        if (dash)
            files << d + candidate + audio.AudioExt
                  << d + candidate + QStringLiteral("_muxed") + audio.VideoExt;
        if (webmAudio)
            files << d + candidate + QStringLiteral(".ogg");
        bool free = true;
        for (const QString &f : files) {
            const bool partial = QFileInfo::exists(f + QStringLiteral(".part")) ||
                                 QFileInfo::exists(f + QStringLiteral(".ytdl"));
            // Another link's name, whole or partial, is taken.
            const bool otherLinks = in.Origins && in.Origins->Knows(fileName(f)) &&
                                    in.Origins->LinkOf(fileName(f)) != item.Link;
            free = free && names.IsFree(f) && !otherLinks && (!partial || partialIsOwn(f));
        }
        if (free || n > 9999) {
            base = candidate;
            wanted = files;
            break;
        }
    }
    out.Names = wanted;
    const QString expected = d + base + extPart;
    out.Expected = expected;

    TToolJob &job = out.Job;
    job.Item = in.Row;
    job.Caption = item.OutputFileName;
    job.SourceFileName = item.Link;

    const TCommandArgs credentials = Credentials::RunArguments(in.Pass);
    const QString shownCredentials = Credentials::DisplayFragment(in.Pass);
    const QString config = Credentials::StdinConfig(in.Pass);
    // youtube-dl reads the credentials from its standard input; the shown command
    // carries the usual "-u USER -p ********" in their place.
    const auto youtubeDl = [&](const TCommandArgs &rest, const QString &output) {
        TToolStep step;
        step.Program = in.Tools.YoutubeDlPath;
        step.Arguments = TCommandArgs(credentials).Append(rest);
        if (in.Pass.IsSet())
            step.DisplayText = shownCredentials + rest.Text();
        step.Stdin = config;
        step.Kind = dkDownload;
        step.Caption = QStringLiteral("[Downloading]");
        step.Output = output;
        step.CheckFile = output;
        return step;
    };
    const auto tool = [](const QString &program, const TCommandArgs &args, int kind,
                         const QString &caption, const QString &output) {
        TToolStep step;
        step.Program = program;
        step.Arguments = args;
        step.Kind = kind;
        step.Caption = caption;
        step.Output = output;
        step.CheckFile = output;
        return step;
    };

    // The download of the chosen format. The link goes in as it is: it was checked to
    // be one web link without blanks or quotes.
    TCommandArgs download;
    download.Add(QStringLiteral("-o"))
        .AddPath(TemplateEscaped(d + base) + QStringLiteral(".%(ext)s"))
        .Add({QStringLiteral("-i"), QStringLiteral("--no-playlist"), QStringLiteral("-f"), code});
    if (!subtitle.isEmpty())
        download.Add({QStringLiteral("--write-sub"), QStringLiteral("--sub-lang"), subtitle});
    download.Add({QStringLiteral("-v"), QStringLiteral("-c"), QStringLiteral("-w"), item.Link});
    job.Steps.append(youtubeDl(download, expected));

    // A video-only DASH format: its audio, the mux and the renaming.
    if (dash) {
        const QString audioFile = d + base + audio.AudioExt;
        const QString muxed = d + base + QStringLiteral("_muxed") + audio.VideoExt;
        TCommandArgs audioArgs;
        audioArgs.Add(QStringLiteral("-o"))
            .AddPath(TemplateEscaped(audioFile))
            .Add({QStringLiteral("-i"), QStringLiteral("--no-playlist"), QStringLiteral("-f"),
                  audio.Code, QStringLiteral("-c"), QStringLiteral("-w"), item.Link});
        job.Steps.append(youtubeDl(audioArgs, audioFile));

        TCommandArgs mux;
        mux.Add({QStringLiteral("-y"), QStringLiteral("-i")})
            .AddPath(expected)
            .Add(QStringLiteral("-i"))
            .AddPath(audioFile)
            .Add({QStringLiteral("-c:a"), QStringLiteral("copy"), QStringLiteral("-c:v"),
                  QStringLiteral("copy")})
            .AddPath(muxed);
        TToolStep muxStep =
            tool(in.Tools.FFmpegPath, mux, dkMux, QStringLiteral("[Muxing]"), muxed);
        muxStep.CheckStreams.Video = true;
        muxStep.CheckStreams.Audio = true;
        job.Steps.append(muxStep);

        const QString list = in.Tools.TempFolder + QStringLiteral("download%1.txt").arg(in.Row);
        job.FilesToWrite.append({list, RenameListText({audioFile, expected, muxed})});
        job.TempFiles.append(list);
        // The renaming tool leaves the muxed file under the expected name; what it
        // replaces is not its own output, so nothing is removed when it fails.
        TToolStep rename = tool(in.Tools.RenamePath, TCommandArgs().AddPath(list), dkRename,
                                QStringLiteral("[Renaming]"), QString());
        rename.CheckFile = expected;
        rename.DisplayText = Quoted(in.Tools.RenamePath) + rename.Arguments.Text();
        job.Steps.append(rename);
    }

    job.FilesToCheck.append(expected);

    // The conversion: the probe of the downloaded file, which the run follows with the
    // converter's steps for it. "-t 0" to the null muxer reads the streams and writes
    // nothing, so a readable file exits with 0.
    if (in.Convert) {
        TCommandArgs probe;
        probe.Add({QStringLiteral("-hide_banner"), QStringLiteral("-i")})
            .AddPath(expected)
            .Add({QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-t"),
                  QStringLiteral("0"), QStringLiteral("-f"), QStringLiteral("null"),
                  QStringLiteral("-")});
        job.Steps.append(
            tool(in.Tools.FFmpegPath, probe, dkProbe, QStringLiteral("[Converting]"), QString()));
    }

    // Audio-only DASH formats. MP4Box rewrites the download in place: a failure leaves
    // it as it was.
    if (m4aAudio) {
        TCommandArgs repair;
        repair.Add(QStringLiteral("-add"))
            .AddPath(expected)
            .Add(QStringLiteral("-new"))
            .AddPath(expected);
        TToolStep step =
            tool(in.Tools.Mp4BoxPath, repair, dkRepair, QStringLiteral("[Remuxing]"), QString());
        step.CheckFile = expected;
        job.Steps.append(step);
    }
    if (webmAudio) {
        const QString ogg = d + base + QStringLiteral(".ogg");
        TCommandArgs extract;
        extract.Add({QStringLiteral("-y"), QStringLiteral("-i")})
            .AddPath(expected)
            .Add({QStringLiteral("-vn"), QStringLiteral("-f"), QStringLiteral("ogg")})
            .AddPath(ogg);
        TToolStep step =
            tool(in.Tools.FFmpegPath, extract, dkRepair, QStringLiteral("[Extracting audio]"), ogg);
        step.CheckStreams.Audio = true;
        job.Steps.append(step);
        job.FilesToCheck.append(ogg);
    }
    return out;
}

#include "downloadjobs.h"

#include "downloadorigins.h"
#include "downloadparse.h"

#include "app/namelength.h"
#include "app/outputreservation.h"
#include "external/commandline.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringEncoder>

namespace {

bool IsPlainWord(const QString &text) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_+.-]+$"));
    return pattern.match(text).hasMatch();
}

// A file name taken from the tool's output, made safe as one path component. youtube-dl
// expands environment variables in its output path, so a "$" of a title ("${HOME}")
// would change where the file goes: it becomes "_" like a separator.
QString SafeName(const QString &name, int row) {
    QString out;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('"') || c == QLatin1Char('$') ||
            c.category() == QChar::Other_Control)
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

bool WriteDownloadRenameList(const QString &path, const QStringList &lines) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray data("\xEF\xBB\xBF");
    for (const QString &line : lines)
        data += line.toUtf8() + "\r\n";
    return file.write(data) == data.size();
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

TRowJobs BuildRowJobs(const TRowJobsInput &in, TOutputReservation &names) {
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
    if (!IsQuotablePath(d)) {
        out.Error = QStringLiteral("the output folder holds a double quote");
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
    for (const QString &f : wanted) {
        names.ReserveExact(f);
        if (in.Origins)
            in.Origins->Set(fileName(f), item.Link);
    }
    const QString expected = d + base + extPart;
    out.Expected = expected;

    const QString runCred = Credentials::RunFragment(in.Pass);
    const QString showCred = Credentials::DisplayFragment(in.Pass);
    const QString stdinText = Credentials::StdinConfig(in.Pass);
    const auto youtubeDl = [&](const QString &tail, const QString &info) {
        TDownloadJob job;
        job.CommandLine = QStringLiteral(" ") + runCred + tail;
        job.DisplayCommandLine = QStringLiteral(" ") + showCred + tail;
        job.ProcessPath = in.Tools.YoutubeDlPath;
        job.ProcessType = QStringLiteral("5");
        job.Info = info;
        job.FileIndex = in.Row;
        job.StdinText = stdinText;
        return job;
    };
    const auto plain = [&](const QString &path, const QString &args, const QString &type,
                           const QString &info, const QString &output) {
        TDownloadJob job;
        job.CommandLine = args;
        job.DisplayCommandLine = args;
        job.ProcessPath = path;
        job.ProcessType = type;
        job.Info = info;
        job.FileIndex = in.Row;
        job.OutputPath = output;
        return job;
    };

    // 4. The download of the chosen format.
    QString tail = QStringLiteral(" -o ") +
                   Quoted(TemplateEscaped(d + base) + QStringLiteral(".%(ext)s")) +
                   QStringLiteral(" -i --no-playlist -f ") + code;
    if (!subtitle.isEmpty())
        tail += QStringLiteral(" --write-sub --sub-lang ") + subtitle;
    tail += QStringLiteral(" -v -c -w ") + item.Link;
    TDownloadJob download = youtubeDl(tail, QStringLiteral("[Downloading]"));
    download.OutputPath = expected;
    out.Jobs.append(download);

    // 5. A video-only DASH format: its audio, the mux and the renaming.
    if (dash) {
        const QString audioFile = d + base + audio.AudioExt;
        const QString muxed = d + base + QStringLiteral("_muxed") + audio.VideoExt;
        TDownloadJob audioJob =
            youtubeDl(QStringLiteral(" -o ") + Quoted(TemplateEscaped(d + base + audio.AudioExt)) +
                          QStringLiteral(" -i --no-playlist -f ") + audio.Code +
                          QStringLiteral(" -c -w ") + item.Link,
                      QStringLiteral("[Downloading]"));
        audioJob.OutputPath = audioFile;
        out.Jobs.append(audioJob);
        out.Jobs.append(plain(in.Tools.FFmpegPath,
                              QStringLiteral(" -y -i ") + Quoted(expected) +
                                  QStringLiteral(" -i ") + Quoted(audioFile) +
                                  QStringLiteral(" -c:a copy -c:v copy ") + Quoted(muxed),
                              QString(), QStringLiteral("[Muxing]"), muxed));
        const QString list = in.Tools.TempFolder + QStringLiteral("download%1.txt").arg(in.Row);
        if (!WriteDownloadRenameList(list, {audioFile, expected, muxed})) {
            out.Jobs.clear();
            out.Error = QStringLiteral("cannot write the renaming list ") + list;
            return out;
        }
        out.TempFiles.append(list);
        out.Jobs.append(plain(QString(),
                              Quoted(in.Tools.RenamePath) + QLatin1Char(' ') + Quoted(list),
                              QStringLiteral("6"), QStringLiteral("[Renaming]"), expected));
    }

    // 6. The expected file is checked at the end.
    out.FilesToCheck.append(expected);

    // 7. The conversion, made from the downloaded file when the slot reaches it.
    if (in.Convert) {
        TDownloadJob convert;
        convert.Kind = TDownloadJob::ConvertProbe;
        convert.ProcessPath = in.Tools.FFmpegPath;
        convert.CommandLine = QStringLiteral(" -hide_banner -i ") + Quoted(expected);
        convert.DisplayCommandLine = convert.CommandLine;
        convert.ProcessType = QStringLiteral("7");
        convert.Info = QStringLiteral("[Converting]");
        convert.FileIndex = in.Row;
        convert.Source = expected;
        out.Jobs.append(convert);
    }

    // 8, 9. Audio-only DASH formats.
    if (m4aAudio)
        out.Jobs.append(plain(in.Tools.Mp4BoxPath,
                              QStringLiteral(" -add ") + Quoted(expected) +
                                  QStringLiteral(" -new ") + Quoted(expected),
                              QStringLiteral("1"), QStringLiteral("[Remuxing]"), expected));
    if (webmAudio) {
        const QString ogg = d + base + QStringLiteral(".ogg");
        out.Jobs.append(plain(in.Tools.FFmpegPath,
                              QStringLiteral(" -y -i ") + Quoted(expected) +
                                  QStringLiteral(" -vn -f ogg ") + Quoted(ogg),
                              QStringLiteral("1"), QStringLiteral("[Extracting audio]"), ogg));
        out.FilesToCheck.append(ogg);
    }
    return out;
}

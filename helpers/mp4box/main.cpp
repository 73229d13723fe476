// MP4Box -add FILE[#video|#audio] [-add FILE ...] -new OUT
// MP4Box -add FILE [-add FILE ...] OUT
//
// Stands in for the MP4Box multiplexer: writes OUT as an MP4 file holding the
// tracks of every -add file, copied without re-encoding. "-new OUT" creates OUT
// afresh; a plain OUT keeps the tracks OUT already has and adds the others. OUT
// may be one of the added files (it is rewritten in place). Progress goes to
// standard output as "ISO File Writing: |...| (NN/100)" lines; failures go to
// standard error with a non-zero exit code.
#include "muxer.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

namespace {

void usage(FILE *to) {
    std::fputs("Usage: MP4Box [-fps N] -add FILE[#video|#audio] [-add FILE ...] -new OUT\n"
               "       MP4Box [-fps N] -add FILE [-add FILE ...] OUT\n",
               to);
}

int fail(const QString &message) {
    std::fprintf(stderr, "Error: %s\n", message.toLocal8Bit().constData());
    usage(stderr);
    return 2;
}

// "FILE#video" or "FILE#audio" selects the tracks of one kind, unless a file of
// that very name exists.
bool parseSource(const QString &text, TMuxer::TSource *source) {
    source->path = text;
    source->tracks = TMuxer::TTracks::All;
    if (QFileInfo::exists(text))
        return true;
    const int hash = text.lastIndexOf(QLatin1Char('#'));
    if (hash <= 0)
        return true;
    const QString selector = text.mid(hash + 1).toLower();
    if (selector == QLatin1String("video"))
        source->tracks = TMuxer::TTracks::Video;
    else if (selector == QLatin1String("audio"))
        source->tracks = TMuxer::TTracks::Audio;
    else
        return false;
    source->path = text.left(hash);
    return true;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    TMuxer muxer;
    QList<TMuxer::TSource> sources;
    QString newOutput;
    QString plainOutput;
    if (args.size() < 2)
        return fail(QStringLiteral("nothing to do"));
    for (int i = 1; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("-h") || arg == QLatin1String("-help") ||
            arg == QLatin1String("--help")) {
            usage(stdout);
            return 0;
        }
        if (arg == QLatin1String("-version")) {
            std::puts("MP4Box (remuxing stand-in using FFmpeg) 1.0");
            return 0;
        }
        if (arg == QLatin1String("-add")) {
            if (!hasValue)
                return fail(QStringLiteral("-add needs a file"));
            TMuxer::TSource source;
            if (!parseSource(args.at(++i), &source))
                return fail(QStringLiteral("unknown track selection in %1").arg(args.at(i)));
            sources.append(source);
        } else if (arg == QLatin1String("-new")) {
            if (!hasValue)
                return fail(QStringLiteral("-new needs a file"));
            if (!newOutput.isEmpty() || !plainOutput.isEmpty())
                return fail(QStringLiteral("more than one output file"));
            newOutput = args.at(++i);
        } else if (arg == QLatin1String("-fps")) {
            bool ok = false;
            const double fps = hasValue ? args.at(i + 1).toDouble(&ok) : 0;
            if (!ok || fps <= 0 || fps > 1000)
                return fail(QStringLiteral("-fps needs a frame rate"));
            ++i;
            muxer.setFrameRate(fps);
        } else if (arg == QLatin1String("-quiet")) {
            // accepted for compatibility; the progress lines are always written
        } else if (arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
            return fail(QStringLiteral("unknown option %1").arg(arg));
        } else {
            if (!newOutput.isEmpty() || !plainOutput.isEmpty())
                return fail(QStringLiteral("more than one output file"));
            plainOutput = arg;
        }
    }
    if (!plainOutput.isEmpty() && QFileInfo::exists(plainOutput)) {
        // Without -new the tracks of an existing output stay in it.
        sources.prepend(TMuxer::TSource{plainOutput, TMuxer::TTracks::All});
    }
    for (const TMuxer::TSource &source : sources)
        muxer.addSource(source);
    muxer.setOutput(newOutput.isEmpty() ? plainOutput : newOutput);
    return muxer.run();
}

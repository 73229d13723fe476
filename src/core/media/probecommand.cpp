/*
 * Builds one argument list per probe tool: fixed options first, then the files in the order given,
 * each passed through ProbeToolPath.
 */
#include "probecommand.h"

QString ProbeToolPath(const QString &path) {
    return path.startsWith(QLatin1Char('/')) ? path : QStringLiteral("./") + path;
}

TCommandArgs FFmpegProbeArgs(const QStringList &files) {
    TCommandArgs args{QStringLiteral("-y")};
    for (const QString &file : files)
        args.Add(QStringLiteral("-i")).AddPath(ProbeToolPath(file));
    return args;
}

TCommandArgs MPlayerProbeArgs(const QStringList &files) {
    // Zero frames and null video and audio outputs make MPlayer print its identify lines without
    // playing anything.
    TCommandArgs args{QStringLiteral("-identify"), QStringLiteral("-frames"), QStringLiteral("0"),
                      QStringLiteral("-vo"),       QStringLiteral("null"),    QStringLiteral("-ao"),
                      QStringLiteral("null")};
    for (const QString &file : files)
        args.AddPath(ProbeToolPath(file));
    return args;
}

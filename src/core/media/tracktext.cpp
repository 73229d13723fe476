#include "tracktext.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

namespace TrackText {

QString LanguageName(const QString &code) {
    const QString c = code.trimmed().toLower();
    if (c.isEmpty() || c == QLatin1String("und") || c == QLatin1String("unk"))
        return QStringLiteral("Unknown language");
    if (c.size() == 2 || c.size() == 3) {
        const QLocale::Language language = QLocale::codeToLanguage(c);
        if (language != QLocale::AnyLanguage && language != QLocale::C)
            return QLocale::languageToString(language);
    }
    return code.trimmed();
}

namespace {

// The channel layout among the pieces after the codec: "STEREO", "5.1(SIDE)",
// "6 CHANNELS" and the like, in lower case.
QString Channels(const QStringList &pieces) {
    static const QRegularExpression layout(QStringLiteral(
        "^(MONO|STEREO|QUAD|HEXAGONAL|OCTAGONAL|DOWNMIX|\\d\\.\\d(\\.\\d)?(\\([A-Z]+\\))?|\\d+ "
        "CHANNELS?)$"));
    for (const QString &piece : pieces) {
        const QString p = piece.trimmed().toUpper();
        if (layout.match(p).hasMatch())
            return p.toLower();
    }
    return QString();
}

} // namespace

QString ReadableAudioTrack(const QString &track) {
    const qsizetype comma = track.indexOf(QLatin1Char(','));
    if (comma < 0)
        return track;
    const QString lang = track.left(comma).trimmed();
    const QString desc = track.mid(comma + 1).trimmed();
    const QStringList pieces = desc.split(QLatin1Char(','));
    // FFmpeg's codec tag, "(MP4A / 0X6134706D)", says nothing to a person.
    static const QRegularExpression tag(QStringLiteral("\\s*\\([^()]*/\\s*0X[0-9A-F]+\\)"),
                                        QRegularExpression::CaseInsensitiveOption);
    QString codec = pieces.value(0).trimmed();
    codec.remove(tag);
    codec = codec.trimmed();
    // A line without a language tag takes the first parenthesis as its language
    // ("LC" of "AAC (LC)"): that is no language.
    const bool noLanguage =
        desc.contains(QLatin1Char('(') + lang + QLatin1Char(')'), Qt::CaseInsensitive);
    QStringList parts{noLanguage ? QStringLiteral("Unknown language") : LanguageName(lang)};
    if (!codec.isEmpty())
        parts << codec;
    const QString channels = Channels(pieces.mid(1));
    if (!channels.isEmpty())
        parts << channels;
    return parts.join(QStringLiteral(", "));
}

} // namespace TrackText

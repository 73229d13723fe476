#include "settings/damagedfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>

namespace {

bool IsBinary(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u < 32 && c != '\t' && c != '\r' && c != '\n') || u == 127;
}

// What a line of an INI file may be.
bool IsIniLine(const QString &line) {
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
        return true;
    if (t.startsWith(QLatin1Char('[')))
        return t.indexOf(QLatin1Char(']')) > 0; // what the reader takes for a section
    return t.indexOf(QLatin1Char('=')) > 0;
}

QString Decode(const QByteArray &bytes) {
    auto decoder = QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder(bytes);
    // Text in another 8-bit encoding is read the way the INI reader reads it.
    return decoder.hasError() ? QString::fromLatin1(bytes) : text;
}

} // namespace

TIniDamage CheckIniBytes(const QByteArray &data) {
    TIniDamage d;
    QByteArray body = data;
    if (body.size() > MaxIniFileSize) {
        d.Damaged = true;
        d.Reason = QStringLiteral("it is %1 bytes long").arg(data.size());
        body.truncate(MaxIniFileSize);
    }
    // A last line without its line feed may have been cut short; it is kept when it
    // still reads as a setting (files edited by hand often end that way), and
    // reported by the line checks below otherwise.
    const QList<QByteArray> lines = body.split('\n');
    QStringList readable;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray &raw = lines[i];
        QString why;
        if (raw.size() > MaxIniLineLength)
            why = QStringLiteral("line %1 is %2 bytes long").arg(i + 1).arg(raw.size());
        else if (std::any_of(raw.begin(), raw.end(), IsBinary))
            why = QStringLiteral("line %1 holds binary data").arg(i + 1);
        QString line;
        if (why.isEmpty()) {
            line = Decode(raw);
            if (line.endsWith(QLatin1Char('\r')))
                line.chop(1);
            if (!IsIniLine(line))
                why = QStringLiteral("line %1 is not a setting").arg(i + 1);
        }
        if (!why.isEmpty()) {
            if (!d.Damaged)
                d.Reason = why;
            d.Damaged = true;
            continue;
        }
        if (!line.trimmed().isEmpty() || i + 1 < lines.size())
            readable << line;
    }
    d.Readable = readable.join(QLatin1Char('\n'));
    if (!d.Readable.isEmpty() && !d.Readable.endsWith(QLatin1Char('\n')))
        d.Readable += QLatin1Char('\n');
    return d;
}

QString SetAsideDamagedIni(const QString &path, const QString &what) {
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return QString();
    // Reading stops a little past the size limit: the rest is never needed.
    const QByteArray data = file.read(MaxIniFileSize + 1);
    file.close();
    const TIniDamage damage = CheckIniBytes(data);
    if (!damage.Damaged)
        return QString();
    QString aside = path + QStringLiteral(".damaged");
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = path + QStringLiteral(".damaged-%1").arg(n);
    const QString head = what + QStringLiteral(" ") + path + QStringLiteral(" is damaged (") +
                         damage.Reason + QStringLiteral(")");
    if (!QFile::rename(path, aside))
        return head + QStringLiteral(" and cannot be set aside: values that cannot be read take "
                                     "their defaults.");
    QSaveFile out(path);
    if (out.open(QIODevice::WriteOnly)) {
        out.write(damage.Readable.toUtf8());
        out.commit();
    }
    return head + QStringLiteral(": it was kept as ") + aside +
           QStringLiteral("; values that cannot be read take their defaults.");
}

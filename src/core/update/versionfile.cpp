#include "versionfile.h"

#include "media/timetext.h"

#include <QStringList>

namespace VersionFile {

QString Address(const QString &homePageLink, const QString &title) {
    if (homePageLink.trimmed().isEmpty())
        return QString();
    QString address = homePageLink.trimmed();
    if (!address.endsWith(QLatin1Char('/')))
        address += QLatin1Char('/');
    return address + title + QStringLiteral("_Version.txt");
}

bool AnnouncesNewVersion(const QByteArray &body) {
    // Lines as a text list reads them: a final line ending adds no line, and a
    // carriage return before a line feed belongs to the ending.
    QString text = QString::fromUtf8(body);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (text.isEmpty() || lines.size() != 1)
        return false;
    const QString &line = lines.first();
    if (!IsStringNumeric(line))
        return false;
    // Long digit strings are large numbers, not overflowed ones.
    QString digits = line;
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    if (digits.size() > 9)
        return true;
    return digits.toLongLong() > 1;
}

} // namespace VersionFile

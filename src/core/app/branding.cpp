/*
 * Turns the stored hexadecimal text of the branding file into INI values, and plain text back into
 * the stored form. Load reads the file, DescrambleText passes it line by line to
 * DescrambleBrandingLine, and the joined result goes through TIniFile to LoadFromIni, which fills
 * the public fields. Both directions apply exclusive or with the same table, restarting at entry 0
 * on every line, so one undoes the other. Load touches the fields only after the whole text has
 * been decoded.
 */
#include "app/branding.h"

#include "settings/inifile.h"

#include <QFile>
#include <QStringDecoder>

const std::array<unsigned char, 8> TBranding::KeyTable = {0x5A, 0x13, 0xC7, 0x2E,
                                                          0x91, 0x4B, 0xE6, 0x78};

namespace {

// Accepts both letter cases, though the writer produces upper case only. The result -1 lies
// outside 0 to 15, so callers can test for a negative value.
int HexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

QString DecodeBytes(const QByteArray &bytes) {
    auto decoder = QStringDecoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    // The decoder returns a lazy object; storing it as a QString makes the conversion run here,
    // before hasError is asked.
    QString text = decoder(bytes);
    // Bytes that are not valid UTF-8 are taken as Latin-1, one character per byte, instead of
    // leaving replacement characters in the text.
    if (decoder.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

} // namespace

QString TBranding::DescrambleBrandingLine(const QString &line, bool *ok) {
    if (ok)
        *ok = true;
    // Integer division drops an odd last digit: five characters give two pairs, a single one gives
    // none.
    const qsizetype n = line.size() / 2;
    QByteArray bytes;
    bytes.reserve(n);
    size_t p = 0;
    for (qsizetype k = 0; k < n; ++k) {
        const int hi = HexDigit(line.at(2 * k));
        const int lo = HexDigit(line.at(2 * k + 1));
        if (hi < 0 || lo < 0) {
            if (ok)
                *ok = false;
            return QString();
        }
        // The pair "4B" gives 4 * 16 + 11 = 75 before the exclusive or.
        bytes.append(static_cast<char>((hi * 16 + lo) ^ KeyTable[p]));
        p = (p + 1) % KeyTable.size();
    }
    return DecodeBytes(bytes);
}

QString TBranding::ScrambleBrandingLine(const QString &plain) {
    const QByteArray bytes = plain.toUtf8();
    QString out;
    out.reserve(bytes.size() * 2);
    size_t p = 0;
    for (char b : bytes) {
        // The cast keeps bytes above 0x7F from being sign-extended, which would produce more than
        // two digits.
        const unsigned v = static_cast<unsigned char>(b) ^ KeyTable[p];
        // Padding to two digits keeps the reader's pairs aligned: 7 is written as "07".
        out += QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
        p = (p + 1) % KeyTable.size();
    }
    return out;
}

QString TBranding::DescrambleText(const QString &stored, bool *ok, int *badLine) {
    if (ok)
        *ok = true;
    QStringList lines = stored.split(QLatin1Char('\n'));
    // A final "\n" makes split return one extra empty piece. Only that one is dropped, so earlier
    // blank lines survive and line numbers stay right.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QStringList plain;
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        bool good = true;
        plain << DescrambleBrandingLine(line, &good);
        // One bad line discards the whole text; badLine counts from 1 and is left untouched on
        // success.
        if (!good) {
            if (ok)
                *ok = false;
            if (badLine)
                *badLine = i + 1;
            return QString();
        }
    }
    return plain.join(QLatin1Char('\n'));
}

QString TBranding::ScrambleText(const QString &plain) {
    QStringList lines = plain.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QString out;
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        out += ScrambleBrandingLine(line) + QLatin1Char('\n');
    }
    return out;
}

QStringList TBranding::BuiltInSkins() {
    return {QStringLiteral("Daylight (internal)"), QStringLiteral("Graphite (internal)"),
            QStringLiteral("Vantri Blue (internal)")};
}

bool TBranding::Load(const QString &path, QString *error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot open the branding file \"%1\": %2")
                         .arg(path, file.errorString());
        return false;
    }
    // Latin-1 maps every byte to one character, so a stray byte reaches HexDigit unchanged and is
    // reported with its line.
    const QString stored = QString::fromLatin1(file.readAll());
    bool ok = true;
    int badLine = 0;
    const QString plain = DescrambleText(stored, &ok, &badLine);
    if (!ok) {
        if (error)
            *error = QStringLiteral("The branding file \"%1\" is damaged (line %2).")
                         .arg(path, QString::number(badLine));
        return false;
    }
    LoadFromIni(TIniFile::FromText(plain));
    return true;
}

void TBranding::LoadFromIni(const TIniFile &ini) {
    const QString s = QStringLiteral("SYSTEM");
    Name = ini.ReadString(s, QStringLiteral("Name"), QString());
    Version = ini.ReadString(s, QStringLiteral("Version"), QString());
    Copyright = ini.ReadString(s, QStringLiteral("Copyright"), QString());
    Skin = ini.ReadString(s, QStringLiteral("Skin"), QString());
    HelpContectLink = ini.ReadString(s, QStringLiteral("HelpContectLink"), QString());
    HelpHowTosTutorialVideosLink =
        ini.ReadString(s, QStringLiteral("HelpHowTosTutorialVideosLink"), QString());
    HelpHomePageLink = ini.ReadString(s, QStringLiteral("HelpHomePageLink"), QString());
    HelpMoreFreeToolsLink = ini.ReadString(s, QStringLiteral("HelpMoreFreeToolsLink"), QString());
    HelpSupportLink = ini.ReadString(s, QStringLiteral("HelpSupportLink"), QString());
    HelpCheckForUpdatesLink =
        ini.ReadString(s, QStringLiteral("HelpCheckForUpdatesLink"), QString());
    // Tab 0 is read from "1Checked" and "1Checked_Caption", with visible as the default.
    for (int i = 0; i < 3; ++i) {
        const QString key = QString::number(i + 1) + QStringLiteral("Checked");
        TabVisible[i] = ini.ReadBool(s, key, true);
        TabCaption[i] = ini.ReadString(s, key + QStringLiteral("_Caption"), QString());
    }
}

bool TBranding::HighlightRunButtons() const {
    // Index 2 relies on the order of the list in BuiltInSkins.
    return Skin.compare(BuiltInSkins().at(2), Qt::CaseInsensitive) == 0;
}

TBranding &TBranding::Instance() {
    // Created at the first call, with empty strings and all tabs visible until values are loaded.
    static TBranding branding;
    return branding;
}

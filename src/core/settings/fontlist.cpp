/*
 * Builds the font list by walking folders for ".ttf" files and reading each one's display name out
 * of the font itself. FindNameTable locates the "name" table from the start of the file, and
 * ParseNameTable then picks the best record in it. Both work on plain bytes, so the variant that
 * takes data and the one that seeks in a file share them. A failure at either stage gives an empty
 * name, which the list replaces with the file's base name.
 */
#include "settings/fontlist.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

namespace {

// There is no bounds check here or in U16: callers make sure that the four or two bytes exist.
quint32 U32(const QByteArray &d, qsizetype at) {
    const auto *p = reinterpret_cast<const unsigned char *>(d.constData()) + at;
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

quint16 U16(const QByteArray &d, qsizetype at) {
    const auto *p = reinterpret_cast<const unsigned char *>(d.constData()) + at;
    return quint16((p[0] << 8) | p[1]);
}

QString DecodeUtf16BE(const QByteArray &raw) {
    QString s;
    // A trailing odd byte is dropped; the bytes 0x00 0x41 give "A".
    for (qsizetype i = 0; i + 1 < raw.size(); i += 2)
        s += QChar(char16_t((quint8(raw[i]) << 8) | quint8(raw[i + 1])));
    return s;
}

// Higher is better: Windows English, any Windows Unicode, Unicode, Macintosh Roman.
int Rank(quint16 platform, quint16 encoding, quint16 language) {
    if (platform == 3 && (encoding == 1 || encoding == 10))
        return language == 0x409 ? 40 : 30;
    if (platform == 0)
        return 20;
    if (platform == 1 && encoding == 0)
        return language == 0 ? 15 : 10;
    return 0;
}

} // namespace

QStringList SystemFontFolders() {
    return {QStringLiteral("/usr/share/fonts"), QStringLiteral("/usr/local/share/fonts"),
            QDir::homePath() + QStringLiteral("/.local/share/fonts"),
            QDir::homePath() + QStringLiteral("/.fonts")};
}

namespace {

// Finds the "name" table in the offset table at the start of a font file.
bool FindNameTable(const QByteArray &head, qsizetype *offset, qsizetype *length) {
    if (head.size() < 12)
        return false;
    const quint32 version = U32(head, 0);
    if (version != 0x00010000 && version != 0x74727565 /* 'true' */ &&
        version != 0x4F54544F /* 'OTTO' */)
        return false;
    const int numTables = U16(head, 4);
    for (int i = 0; i < numTables; ++i) {
        // Records of 16 bytes follow the 12-byte header, so the third one (i = 2) starts at 44.
        const qsizetype rec = 12 + qsizetype(i) * 16;
        if (rec + 16 > head.size())
            return false;
        if (head.mid(rec, 4) == "name") {
            *offset = U32(head, rec + 8);
            *length = U32(head, rec + 12);
            // A table shorter than the 6-byte header that ParseNameTable reads counts as none.
            return *length >= 6;
        }
    }
    return false;
}

QString ParseNameTable(const QByteArray &table) {
    if (table.size() < 6)
        return QString();
    const int count = U16(table, 2);
    const qsizetype strings = U16(table, 4);
    QString best[2]; // [0] full name, [1] family name
    int bestRank[2] = {-1, -1};
    for (int i = 0; i < count; ++i) {
        const qsizetype rec = 6 + qsizetype(i) * 12;
        if (rec + 12 > table.size())
            break;
        const quint16 platform = U16(table, rec), encoding = U16(table, rec + 2),
                      language = U16(table, rec + 4), nameId = U16(table, rec + 6),
                      length = U16(table, rec + 8), offset = U16(table, rec + 10);
        const int slot = nameId == 4 ? 0 : nameId == 1 ? 1 : -1;
        if (slot < 0)
            continue;
        const int rank = Rank(platform, encoding, language);
        // Ties keep the earlier record: a rank of 30 gives way to 40, but a second 40 changes
        // nothing.
        if (rank == 0 || rank <= bestRank[slot])
            continue;
        // Text reaching past the table is skipped without taking the rank, so a lower-ranked
        // record can still supply the name.
        if (strings + offset + length > table.size())
            continue;
        const QByteArray raw = table.mid(strings + offset, length);
        const QString text =
            (platform == 1 ? QString::fromLatin1(raw) : DecodeUtf16BE(raw)).trimmed();
        if (text.isEmpty())
            continue;
        best[slot] = text;
        bestRank[slot] = rank;
    }
    // The family name serves only when no full name was read, whatever the two ranks are.
    return !best[0].isEmpty() ? best[0] : best[1];
}

} // namespace

QString ReadTrueTypeFontNameFromData(const QByteArray &data) {
    qsizetype offset = 0, length = 0;
    if (!FindNameTable(data, &offset, &length) || offset + length > data.size())
        return QString();
    return ParseNameTable(data.mid(offset, length));
}

QString ReadTrueTypeFontName(const QString &fontFile) {
    // Only the offset table and the name table are read, not the whole font.
    QFile file(fontFile);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Room for 256 table records, 4108 bytes in all; a "name" record beyond them is not found.
    const QByteArray head = file.read(12 + 256 * 16);
    qsizetype offset = 0, length = 0;
    // Compared with the file size before reading, so a damaged length cannot ask for more than the
    // file holds.
    if (!FindNameTable(head, &offset, &length) || offset + length > file.size() ||
        !file.seek(offset))
        return QString();
    return ParseNameTable(file.read(length));
}

QList<TFontInfoPair> ListTrueTypeFonts(const QStringList &folders) {
    QList<TFontInfoPair> fonts;
    QStringList seen;
    for (const QString &folder : folders) {
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            continue;
        QStringList files;
        QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        while (it.hasNext()) {
            const QString path = it.next();
            if (QFileInfo(path).suffix().toLower() == QLatin1String("ttf"))
                files << path;
        }
        // The iterator promises no order; sorting makes the list repeatable.
        std::sort(files.begin(), files.end());
        for (const QString &path : files) {
            // Symbolic links and overlapping folders can lead to one file twice; the canonical
            // path reveals it, and the first path found is kept.
            const QString canonical = QFileInfo(path).canonicalFilePath();
            if (seen.contains(canonical))
                continue;
            seen << canonical;
            QString name = ReadTrueTypeFontName(path);
            if (name.isEmpty())
                name = QFileInfo(path).completeBaseName();
            fonts.append({path, name});
        }
    }
    return fonts;
}

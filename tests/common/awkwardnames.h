#pragma once

// The awkward names every part of the program is tried with: as media file names in
// the converter, as DVD-Video folder names in the ripper, as video titles in the
// downloader and as files to preview. Each is either handled fully or refused up
// front with a message; none becomes an option or a command, writes outside the
// chosen folder, or touches another file.

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <unistd.h>

namespace awkward {

// Every file below dir (hidden ones too), sorted.
inline QStringList FilesBelow(const QString &dir) {
    QStringList files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

// The longest name a file system here takes is 255 bytes.
constexpr int kNameMax = 255;

// Names the program handles fully. Those ending in ".mp4" are media names as a user
// keeps them; the rest have odd endings (a dot, a blank, none).
inline QStringList HandledNames() {
    return {
        QStringLiteral("two  blanks.mp4"),
        QStringLiteral("it's here.mp4"),
        QStringLiteral("-i.mp4"),
        QStringLiteral("--help.mp4"),
        QStringLiteral("$(touch PWNED).mp4"),
        QStringLiteral("`touch PWNED`.mp4"),
        QStringLiteral("${HOME}x.mp4"),
        QStringLiteral("new\nline.mp4"),
        QStringLiteral("tab\there.mp4"),
        QStringLiteral("semi;colon & pipe|gt>lt<.mp4"),
        QStringLiteral("back\\slash.mp4"),
        QStringLiteral("percent %d %s %1.mp4"),
        QStringLiteral("star*question?[x].mp4"),
        QStringLiteral("#hash ~tilde a=b.mp4"),
        QString::fromUtf8("видео ролик.mp4"),
        QString::fromUtf8("映画のクリップ.mp4"),
        QString::fromUtf8("فيلم قصير.mp4"),
        QString::fromUtf8("emoji 🎬 clip.mp4"),
        QStringLiteral("trailing dot.mp4."),
        QStringLiteral("trailing blank.mp4 "),
        QStringLiteral(" leading blank.mp4"),
        QStringLiteral("-"),
        QStringLiteral("existing.mp4"), // its output name is taken already
        // Near the file system's limit: 240 bytes, and 240 bytes of two-byte letters.
        QString(240 - 4, QLatin1Char('L')) + QStringLiteral(".mp4"),
        QString(118, QChar(0x0436)) + QStringLiteral(".mp4"),
    };
}

// Every parts-th name from the part-th on: the tables are split over a few tests so
// that ctest can run them side by side.
inline QStringList Part(const QStringList &names, int part, int parts) {
    QStringList out;
    for (qsizetype i = part; i < names.size(); i += parts)
        out << names[i];
    return out;
}

// A name with a double quote: no command text can carry it, so the parts that give
// the tools argument lists handle it and the others refuse it.
inline QString QuotedName() {
    return QStringLiteral("say \"hi\".mp4");
}

// A name that is not valid UTF-8 text (Latin-1 "café"): no path of the program can
// reach it, so it is refused. Only the raw bytes name it.
inline QByteArray NotUtf8Name() {
    return QByteArray("caf\xe9.mp4");
}

// Writes data to a file named by raw bytes; false when it cannot be written.
inline bool WriteRawFile(const QByteArray &path, const QByteArray &data) {
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, data.constData(), size_t(data.size())) == data.size();
    ::close(fd);
    return ok;
}

// A readable label for test traces (control characters shown escaped).
inline std::string Label(const QString &name) {
    QString s = name.left(40);
    s.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    s.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    return s.toStdString();
}

} // namespace awkward

/*
 * Reads a list of paths from a text file and moves one file over another, reporting failures
 * through a bool result and a message in *error. A caller first obtains the paths with read, then
 * picks two of them by position for replace. That function checks everything it can before
 * touching the disk and then tries a plain rename. Only when the kernel answers that the two paths
 * lie on different file systems does it copy the data beside the target and rename that copy
 * instead.
 */
#include "renamelist.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RenameList {

namespace {

QString systemError(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

// Copies `from` to a new hidden file beside `target` and returns its path, for a
// replacement that lives on another file system than the target.
QString copyBeside(const QString &from, const QString &target, QString *error) {
    const QFileInfo info(target);
    // The process number keeps two simultaneous runs from sharing a name: for /media/film.avi and
    // process 812 this gives /media/.film.avi.renaming-812. Staying in the target's folder lets
    // the later rename work within one file system.
    const QString temp = info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                         QStringLiteral(".renaming-") + QString::number(::getpid());
    QFile::remove(temp);
    QFile in(from);
    QFile out(temp);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(from, in.errorString());
        return QString();
    }
    if (!out.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write %1: %2").arg(temp, out.errorString());
        return QString();
    }
    char buffer[1 << 16];
    // A file of 150,000 bytes arrives as blocks of 65,536, 65,536 and 18,928 bytes; the next read
    // returns 0 and ends the loop. A short write counts as a failure, and the partial copy is
    // deleted.
    for (;;) {
        const qint64 n = in.read(buffer, sizeof buffer);
        if (n < 0 || (n > 0 && out.write(buffer, n) != n)) {
            *error = QStringLiteral("copying %1 to %2 failed").arg(from, temp);
            out.close();
            QFile::remove(temp);
            return QString();
        }
        if (n == 0)
            break;
    }
    // Qt's own buffer must reach the kernel first, since fsync only covers data already handed
    // over.
    out.flush();
    ::fsync(out.handle());
    out.setPermissions(in.permissions());
    out.close();
    return temp;
}

} // namespace

// *paths is assigned only after every check has passed, so a failed call leaves the caller's list
// alone. Order and duplicates are kept, because callers tell the files apart by position.
bool read(const QString &listFile, QStringList *paths, QString *error) {
    QFile file(listFile);
    if (!file.open(QIODevice::ReadOnly)) {
        *error =
            QStringLiteral("cannot read the list file %1: %2").arg(listFile, file.errorString());
        return false;
    }
    QByteArray data = file.readAll();
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(data);
    // Undecodable bytes would otherwise become replacement characters, and the path would name a
    // different file.
    if (decoder.hasError()) {
        *error = QStringLiteral("the list file %1 is not UTF-8 text").arg(listFile);
        return false;
    }
    // The text "a\r\nb\r\n" splits into "a\r", "b\r" and an empty last piece; the steps below turn
    // that into "a" and "b". Other blanks stay, as they may belong to a file name.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    if (lines.isEmpty()) {
        *error = QStringLiteral("the list file %1 names no file").arg(listFile);
        return false;
    }
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i).isEmpty()) {
            *error =
                QStringLiteral("line %1 of the list file %2 is empty").arg(i + 1).arg(listFile);
            return false;
        }
    }
    *paths = lines;
    return true;
}

bool replace(const QString &target, const QString &replacement, QString *error) {
    const QFileInfo source(replacement);
    if (!source.exists()) {
        *error = QStringLiteral("%1 does not exist; %2 is left as it is").arg(replacement, target);
        return false;
    }
    if (!source.isFile()) {
        *error = QStringLiteral("%1 is not a file").arg(replacement);
        return false;
    }
    if (source.size() == 0) {
        *error = QStringLiteral("%1 is empty; %2 is left as it is").arg(replacement, target);
        return false;
    }
    const QFileInfo dest(target);
    if (dest.exists()) {
        if (dest.isDir()) {
            *error = QStringLiteral("%1 is a folder").arg(target);
            return false;
        }
        // Canonical paths resolve links and "..", so different spellings of one file compare
        // equal. They are empty for a missing file, hence the comparison only after both are known
        // to exist.
        if (dest.canonicalFilePath() == source.canonicalFilePath())
            return true; // both lines name the same file: it already is in place
    }
    if (!dest.absoluteDir().exists()) {
        *error = QStringLiteral("the folder of %1 does not exist").arg(target);
        return false;
    }

    const QByteArray from = QFile::encodeName(replacement);
    const QByteArray to = QFile::encodeName(target);
    if (::rename(from.constData(), to.constData()) == 0)
        return true;
    // errno is saved at once, because building the message could change it.
    const int err = errno;
    if (err != EXDEV) {
        *error =
            QStringLiteral("cannot rename %1 to %2: %3").arg(replacement, target, systemError(err));
        return false;
    }

    // Another file system: copy beside the target first, then swap it in.
    const QString temp = copyBeside(replacement, target, error);
    if (temp.isEmpty())
        return false;
    const QByteArray tempName = QFile::encodeName(temp);
    if (::rename(tempName.constData(), to.constData()) != 0) {
        const int err2 = errno;
        QFile::remove(temp);
        *error = QStringLiteral("cannot rename %1 to %2: %3").arg(temp, target, systemError(err2));
        return false;
    }
    // The source is deleted only after the swap, so a complete copy exists at every moment.
    if (!QFile::remove(replacement)) {
        // The result is in place; a leftover copy loses nothing.
        reportError("warning", QStringLiteral("could not remove %1").arg(replacement));
    }
    return true;
}

void reportError(const char *tool, const QString &message) {
    std::fprintf(stderr, "%s: %s\n", tool, message.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace RenameList

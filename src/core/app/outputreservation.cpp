/*
 * Hands out paths that neither the disk nor an earlier reservation holds, remembering them in one
 * set of cleaned paths.
 */
#include "outputreservation.h"

#include <QDir>
#include <QFileInfo>

QString TOutputReservation::Key(const QString &Path) {
    return QDir::cleanPath(Path);
}

QString TOutputReservation::Numbered(const QString &Path, int N) {
    // A dot in a folder must not count as an extension: /a.b/film becomes /a.b/film_1, while
    // /a/film.mkv becomes /a/film_1.mkv.
    const qsizetype nameStart = Path.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = Path.lastIndexOf(QLatin1Char('.'));
    const QString suffix = QStringLiteral("_") + QString::number(N);
    if (dot < nameStart)
        return Path + suffix;
    return Path.left(dot) + suffix + Path.mid(dot);
}

bool TOutputReservation::IsReserved(const QString &Path) const {
    return FTaken.contains(Key(Path));
}

bool TOutputReservation::IsFree(const QString &Path) const {
    // exists() follows links and is false for a dangling one, so isSymLink() keeps that name taken
    // too.
    return !IsReserved(Path) && !QFileInfo(Path).exists() && !QFileInfo(Path).isSymLink();
}

bool TOutputReservation::ReserveExact(const QString &Path) {
    if (!IsFree(Path))
        return false;
    FTaken.insert(Key(Path));
    return true;
}

QString TOutputReservation::Reserve(const QString &Path) {
    QString candidate = Path;
    for (int i = 1; !IsFree(candidate); ++i)
        candidate = Numbered(Path, i);
    FTaken.insert(Key(candidate));
    return candidate;
}

void TOutputReservation::Release(const QString &Path) {
    FTaken.remove(Key(Path));
}

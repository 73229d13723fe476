/*
 * Works out the paths a run writes to, by text operations on "/"-separated paths plus a few disk
 * lookups. GetOutputFileName and GetMuxedFileName compose a wished path and pass it to UniquePath,
 * which leaves the choice to the reservation when there is one and otherwise probes the disk.
 * Probing creates no file, so two calls without a reservation can return the same path until the
 * first file exists.
 */
#include "outputnaming.h"

#include "app/namelength.h"
#include "app/outputreservation.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Without a "/" lastIndexOf gives -1, so the name starts at 0.
qsizetype NameStart(const QString &Path) {
    return Path.lastIndexOf(QLatin1Char('/')) + 1;
}

QString UniquePath(const QString &Path, const QString &Extension, TOutputReservation *Reservation) {
    if (Reservation)
        return Reservation->Reserve(Path);
    QString candidate = Path;
    // Each try starts from Path again, so the numbers do not pile up: b.mp4, b_1.mp4, b_2.mp4.
    for (int i = 1; QFileInfo::exists(candidate); ++i)
        candidate = ChangeFileExt(Path, QStringLiteral("_") + QString::number(i) + Extension);
    return candidate;
}

} // namespace

QString ChangeFileExt(const QString &Path, const QString &NewExtension) {
    const qsizetype dot = Path.lastIndexOf(QLatin1Char('.'));
    // A dot before the name belongs to a folder: in "a.b/c" the dot is at 1 and the name starts at
    // 4, so the extension is appended.
    if (dot < NameStart(Path))
        return Path + NewExtension;
    return Path.left(dot) + NewExtension;
}

QString TempNameBeside(const QString &Path) {
    const qsizetype dot = Path.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot >= NameStart(Path) ? Path.mid(dot) : QString();
    return ChangeFileExt(Path, QStringLiteral("_temp") + extension);
}

QString OutputBaseName(const QString &FileName) {
    const qsizetype dot = FileName.lastIndexOf(QLatin1Char('.'));
    return CutBaseName(dot >= 0 ? FileName.left(dot) : FileName);
}

QString GetSourceFolderName(const QString &Path, bool NoFolderStructure) {
    if (NoFolderStructure)
        return QString();
    const QFileInfo info(Path);
    if (!info.exists() || info.isDir())
        return QString();
    // The last component of the folder path; a file in the root folder has none.
    return QFileInfo(info.absolutePath()).fileName();
}

QString GetOutputFileName(const QString &Source, const QString &Extension,
                          const TOutputNaming &Naming, TOutputReservation *Reservation) {
    const QString name = OutputBaseName(Source.mid(NameStart(Source))) + Extension;
    QString folder;
    if (Naming.UseSourceFolder) {
        // For "/x.avi" NameStart is 1 and folder becomes empty; the "/" joined on at the end gives
        // "/x.mp4" again.
        folder = Source.left(qMax<qsizetype>(NameStart(Source) - 1, 0));
    } else {
        folder = Naming.OutputFolder;
        const QString sub = GetSourceFolderName(Source, Naming.NoFolderStructure);
        if (!sub.isEmpty()) {
            // isDir is asked first because mkdir returns false for a folder that already exists.
            // When both fail, the file goes straight into the output folder.
            const QString subFolder = Naming.OutputFolder + QLatin1Char('/') + sub;
            // One level only: the output folder itself is made by the run.
            if (QFileInfo(subFolder).isDir() || QDir(Naming.OutputFolder).mkdir(sub))
                folder = subFolder;
        }
    }
    return UniquePath(folder + QLatin1Char('/') + name, Extension, Reservation);
}

QString GetMuxedFileName(const QString &Path, const QString &Extension,
                         TOutputReservation *Reservation) {
    return UniquePath(ChangeFileExt(Path, Extension), Extension, Reservation);
}

QString ReservedName(const QString &Path, TOutputReservation *Reservation) {
    return Reservation ? Reservation->Reserve(Path) : Path;
}

QString CommandLinePath(const QString &Path) {
    QString out;
    out.reserve(Path.size());
    for (const QChar c : Path) {
        // Looks at the last character written, not the last one read, so a run of any length
        // shrinks: "a///b" gives "a/b".
        if (c == QLatin1Char('/') && out.endsWith(QLatin1Char('/')))
            continue;
        out.append(c);
    }
    return out;
}

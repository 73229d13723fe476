#pragma once

#include <QSet>
#include <QString>

// The output and intermediate names taken by the jobs of one run (or one queue).
//
// Every job that writes a file asks for its name here when the job is built. A name
// counts as taken when a file or folder of that name exists on disk or when an
// earlier job of the same run reserved it; a taken name gets "_1", "_2", ... before
// its extension until it is free. The converter, the DVD ripper and the downloader
// each own one for the life of their run and clear it when the run ends.
class TOutputReservation {
public:
    // Reserves Path, or the first free "_N" form of it, and returns the name taken.
    // The extension is the text from the last "." of the file name (none when the
    // name has no "."). Path should be absolute.
    QString Reserve(const QString &Path);
    // Reserves exactly Path; false when it is taken (by disk or reservation).
    bool ReserveExact(const QString &Path);
    // True when Path is reserved in this run (disk is not consulted).
    bool IsReserved(const QString &Path) const;
    // Whether Path is free: neither reserved nor present on disk.
    bool IsFree(const QString &Path) const;
    void Release(const QString &Path);
    void Clear() { FTaken.clear(); }
    int Count() const { return int(FTaken.size()); }

    // Path with "_N" put before its extension.
    static QString Numbered(const QString &Path, int N);

private:
    static QString Key(const QString &Path);
    QSet<QString> FTaken;
};

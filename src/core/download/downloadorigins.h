#pragma once

#include <QHash>
#include <QString>

// The link each file of a download folder came from, kept in the folder's hidden
// file ".vantri-links" (one "file name<TAB>link" line each). A name is recorded when
// a row's download job is built, so a partial file ("NAME.ext.part") left by a
// stopped download is known as that link's own and continued by the next run; a
// whole file keeps its record, so "already downloaded" holds only for its own link.
class TDownloadOrigins {
public:
    // Reads the record of Folder (ends with "/"); a missing or unreadable file is empty.
    void Load(const QString &Folder);
    QString Folder() const { return FFolder; }
    // The link FileName (a name in the folder) came from; empty when unknown.
    QString LinkOf(const QString &FileName) const { return FLinks.value(FileName); }
    bool Knows(const QString &FileName) const { return FLinks.contains(FileName); }
    // Records FileName as coming from Link and saves the record at once.
    bool Set(const QString &FileName, const QString &Link);
    // Drops records of files that are gone (neither whole nor partial); saves when
    // something was dropped.
    void Prune();

    static QString RecordName() { return QStringLiteral(".vantri-links"); }

private:
    bool Save() const;

    QString FFolder;
    QHash<QString, QString> FLinks;
};

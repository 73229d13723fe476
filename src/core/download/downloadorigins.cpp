/*
 * Holds a table from file name to link and mirrors it in a text file inside the folder. Load comes
 * first, since it sets the folder that Prune and Save work in; Set and Prune change the table and
 * then have Save rewrite the whole file.
 */
#include "downloadorigins.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>

void TDownloadOrigins::Load(const QString &Folder) {
    FFolder = Folder;
    FLinks.clear();
    QFile file(Folder + RecordName());
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const int tab = int(line.indexOf(QLatin1Char('\t')));
        // Skips lines without a tab, without a name before it or without a link after it.
        if (tab <= 0 || tab + 1 >= line.size())
            continue;
        FLinks.insert(line.left(tab), line.mid(tab + 1));
    }
}

bool TDownloadOrigins::Set(const QString &FileName, const QString &Link) {
    // A name or link with a line break or tab would break the record: not kept.
    for (const QString &t : {FileName, Link})
        if (t.contains(QLatin1Char('\n')) || t.contains(QLatin1Char('\r')) ||
            t.contains(QLatin1Char('\t')))
            return false;
    // An unknown name also gives an empty value, so contains() is needed to tell it from a
    // recorded empty link. An unchanged pair costs no write.
    if (FLinks.value(FileName) == Link && FLinks.contains(FileName))
        return true;
    FLinks.insert(FileName, Link);
    return Save();
}

void TDownloadOrigins::Prune() {
    bool changed = false;
    for (auto it = FLinks.begin(); it != FLinks.end();) {
        const QString path = FFolder + it.key();
        if (!QFileInfo::exists(path) && !QFileInfo::exists(path + QStringLiteral(".part"))) {
            it = FLinks.erase(it);
            changed = true;
        } else {
            ++it;
        }
    }
    if (changed)
        Save();
}

bool TDownloadOrigins::Save() const {
    if (FFolder.isEmpty())
        return false;
    QStringList names = FLinks.keys();
    // A hash has no fixed order; sorting makes the same table give the same file.
    std::sort(names.begin(), names.end());
    QByteArray data;
    for (const QString &name : names)
        data += (name + QLatin1Char('\t') + FLinks.value(name) + QLatin1Char('\n')).toUtf8();
    // QSaveFile replaces the old record only at commit, which also reports failed writes, so a
    // failure leaves the previous record in place.
    QSaveFile file(FFolder + RecordName());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(data);
    return file.commit();
}

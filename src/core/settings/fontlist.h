#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One entry of the subtitle font list: the TrueType file and the name read from it.
struct TFontInfoPair {
    QString FontFilePath;
    QString FontName;
};

// The folders the font list is built from: the system font folder and the user's
// own font folders. Debian keeps its fonts in sub-folders, so each is walked
// recursively.
QStringList SystemFontFolders();

// Every ".ttf" file (extension compared in lower case) under the folders, in folder
// order and, within a folder, sorted by path. A file whose name cannot be read is
// listed under its file name so positions still match the files.
QList<TFontInfoPair> ListTrueTypeFonts(const QStringList &folders);

// The full font name (name id 4, or the family name, id 1, when there is none)
// from a TrueType file's "name" table; empty when the file is not a readable font.
QString ReadTrueTypeFontName(const QString &fontFile);
QString ReadTrueTypeFontNameFromData(const QByteArray &data);

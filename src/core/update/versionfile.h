#pragma once

#include <QByteArray>
#include <QString>

// The version file of the web site: one line holding a whole number; a number
// above 1 announces a newer version.
namespace VersionFile {

// The address: the home page link, "/" when it does not end with one, the
// application title and "_Version.txt". Empty when the link is empty.
QString Address(const QString &homePageLink, const QString &title);

// True when the file's text announces a newer version: exactly one line, digits
// only, value greater than 1.
bool AnnouncesNewVersion(const QByteArray &body);

} // namespace VersionFile

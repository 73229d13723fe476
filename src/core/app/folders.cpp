#include "folders.h"

#include "app/tempinstance.h"

#include <QDir>
#include <QStandardPaths>

namespace {

// The user's data home: $XDG_DATA_HOME when set to an absolute path, else
// ~/.local/share.
QString dataHome() {
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    return QDir::cleanPath(QDir::homePath() + QStringLiteral("/.local/share"));
}

// The title as a single folder name.
QString folderName(const QString &title) {
    QString name = title;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("Vantri");
    return name;
}

} // namespace

QString WithTrailingBackslash(const QString &path) {
    if (path.endsWith(QLatin1Char('/')))
        return path;
    return path + QLatin1Char('/');
}

TFolders TFolders::ForTitle(const QString &title) {
    TFolders f;
    const QString name = folderName(title);
    f.TempRoot = WithTrailingBackslash(QDir::cleanPath(QDir::tempPath()) + QLatin1Char('/') + name);
    f.Temp = f.TempRoot + TempInstance::FolderName() + QLatin1Char('/');
    f.AppData = WithTrailingBackslash(dataHome() + QLatin1Char('/') + name);
    // The documents folder: XDG_DOCUMENTS_DIR when given in the environment, else
    // what user-dirs.dirs says (default ~/Documents).
    QString docs = qEnvironmentVariable("XDG_DOCUMENTS_DIR");
    if (docs.isEmpty() || !QDir::isAbsolutePath(docs))
        docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty())
        docs = QDir::homePath();
    f.MyDoc = WithTrailingBackslash(QDir::cleanPath(docs) + QLatin1Char('/') + name);
    f.Log = f.AppData + QStringLiteral("logs/");
    return f;
}

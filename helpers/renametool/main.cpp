// renametool LISTFILE
//
// The renaming step of the video downloader. Its list file holds three paths: the
// downloaded audio part, the expected file name, and the file muxed from the video
// and audio parts. Afterwards the muxed file is found under the expected name and
// the audio part, now inside it, is removed. A two-line list (final file, then its replacement) is
// handled like the converter's renaming step. On any failure nothing is removed, a message goes to
// standard error and the exit code is not 0.
#include "renamelist.h"

#include <QCoreApplication>
#include <QFile>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        RenameList::reportError("renametool", QStringLiteral("usage: renametool LISTFILE"));
        return 2;
    }
    QStringList paths;
    QString error;
    if (!RenameList::read(args.at(1), &paths, &error)) {
        RenameList::reportError("renametool", error);
        return 2;
    }
    QString target;
    QString replacement;
    if (paths.size() == 3) {
        target = paths.at(1);
        replacement = paths.at(2);
    } else if (paths.size() == 2) {
        target = paths.at(0);
        replacement = paths.at(1);
    } else {
        RenameList::reportError(
            "renametool",
            QStringLiteral("the list file %1 must name three files (audio part, expected name, "
                           "muxed file), it names %2")
                .arg(args.at(1))
                .arg(paths.size()));
        return 2;
    }
    if (!RenameList::replace(target, replacement, &error)) {
        RenameList::reportError("renametool", error);
        return 1;
    }
    // The muxed file is in place: the separate audio part has served its purpose.
    if (paths.size() == 3 && paths.at(0) != target && QFile::exists(paths.at(0)) &&
        !QFile::remove(paths.at(0))) {
        RenameList::reportError("renametool",
                                QStringLiteral("cannot remove the audio part ") + paths.at(0));
        return 1;
    }
    return 0;
}

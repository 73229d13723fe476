// dvdrenametool LISTFILE
//
// The renaming step of the converter and the DVD ripper. The list file holds two
// paths: the final file, then the file that replaces it (for example the result
// of re-encoding the final file's audio). Afterwards the final path holds the
// replacement and the replacement's own name is gone. On any failure the final
// file stays as it was, a message goes to standard error and the exit code is
// not 0.
#include "renamelist.h"

#include <QCoreApplication>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        RenameList::reportError("dvdrenametool", QStringLiteral("usage: dvdrenametool LISTFILE"));
        return 2;
    }
    QStringList paths;
    QString error;
    if (!RenameList::read(args.at(1), &paths, &error)) {
        RenameList::reportError("dvdrenametool", error);
        return 2;
    }
    if (paths.size() != 2) {
        RenameList::reportError(
            "dvdrenametool",
            QStringLiteral("the list file %1 must name two files (the final file, then its "
                           "replacement), it names %2")
                .arg(args.at(1))
                .arg(paths.size()));
        return 2;
    }
    if (!RenameList::replace(paths.at(0), paths.at(1), &error)) {
        RenameList::reportError("dvdrenametool", error);
        return 1;
    }
    return 0;
}

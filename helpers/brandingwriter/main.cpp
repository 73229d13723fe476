// Writes a branding file: reads a plain INI text and stores every line scrambled
// with the program's branding key table.
//
//   brandingwriter <plain.ini> <output>
#include "app/branding.h"

#include <QFile>
#include <QSaveFile>
#include <QString>
#include <cstdio>

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: brandingwriter <plain.ini> <output>\n");
        return 2;
    }
    const QString inPath = QString::fromLocal8Bit(argv[1]);
    const QString outPath = QString::fromLocal8Bit(argv[2]);
    QFile in(inPath);
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "brandingwriter: cannot read %s\n", argv[1]);
        return 1;
    }
    const QString plain = QString::fromUtf8(in.readAll());
    QSaveFile out(outPath);
    if (!out.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "brandingwriter: cannot write %s\n", argv[2]);
        return 1;
    }
    out.write(TBranding::ScrambleText(plain).toLatin1());
    if (!out.commit()) {
        std::fprintf(stderr, "brandingwriter: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

/*
 * Packs logs held in memory, an optional settings file and an optional JPEG into one ZIP through
 * libzip. Write works out the target path, removes an older archive there, gathers the bytes of
 * the entries and hands them over one by one. Names and bytes are matched purely by position, so
 * EntryNames and the list built in Write must keep the same order and length. When adding an entry
 * or closing fails, the archive in progress is discarded.
 */
#include "diagnosticbundle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <zip.h>

#include <memory>

namespace {

// Ends the last line with a newline too, so an empty list gives no bytes and a single empty line
// gives one newline.
QByteArray utf8Text(const QStringList &lines) {
    QByteArray data;
    for (const QString &line : lines) {
        data += line.toUtf8();
        data += '\n';
    }
    return data;
}

// The desktop entry of $XDG_CONFIG_HOME/user-dirs.dirs, "$HOME" expanded.
QString userDirsDesktop() {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    QFile file(config + QStringLiteral("/user-dirs.dirs"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Anchoring at the line start passes over commented-out entries; the greedy group runs to the
    // last quote on the line.
    static const QRegularExpression entry(QStringLiteral("^\\s*XDG_DESKTOP_DIR\\s*=\\s*\"(.*)\""));
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        const QRegularExpressionMatch m = entry.match(line);
        if (!m.hasMatch())
            continue;
        QString value = m.captured(1);
        // With the home folder /home/u, "$HOME/Desktop" becomes "/home/u/Desktop".
        value.replace(QStringLiteral("$HOME"), QDir::homePath());
        return value;
    }
    return QString();
}

} // namespace

QString TDiagnosticBundle::UserDesktopFolder() {
    // The three candidates are worked out before the first is tested, so the user-dirs file is
    // looked up even when the variable is set.
    for (const QString &candidate : {qEnvironmentVariable("XDG_DESKTOP_DIR"), userDirsDesktop(),
                                     QDir::homePath() + QStringLiteral("/Desktop")}) {
        if (!candidate.isEmpty() && QFileInfo(candidate).isDir())
            return QDir::cleanPath(candidate);
    }
    return QDir::cleanPath(QDir::homePath());
}

QString TDiagnosticBundle::ZipPath() const {
    const QString folder = DesktopFolder.isEmpty() ? UserDesktopFolder() : DesktopFolder;
    return QDir::cleanPath(folder) + QLatin1Char('/') + Title + QStringLiteral("_log.zip");
}

QStringList TDiagnosticBundle::EntryNames() {
    QStringList names{QStringLiteral("main.txt")};
    // With main.txt before these 16 and seven names after them, the list has 24 entries.
    for (int n = 1; n <= 16; ++n)
        names << QStringLiteral("enc_log%1.txt").arg(n);
    names << QStringLiteral("mplayer.txt") << QStringLiteral("other.txt")
          << QStringLiteral("downloader.txt") << QStringLiteral("dvdlog.txt")
          << QStringLiteral("dvdcmd.txt") << QStringLiteral("info.dat") << QStringLiteral("ss.jpg");
    return names;
}

bool TDiagnosticBundle::Write(QString *error) const {
    QString dummy;
    // Lets the code below assign a message without testing for a null error pointer.
    QString &err = error ? *error : dummy;
    const QString path = ZipPath();
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
        err = QStringLiteral("cannot replace %1").arg(path);
        return false;
    }

    // Every entry's data, kept alive until the archive is closed.
    QList<QByteArray> data;
    data << utf8Text(MainLog);
    // value() gives an empty list past the end, so exactly 16 items are added and the later
    // entries keep their index; list index 0 becomes enc_log1.txt.
    for (int n = 0; n < 16; ++n)
        data << utf8Text(EncoderSlotLogs.value(n));
    data << utf8Text(MPlayerLog) << utf8Text(OtherLog) << utf8Text(DownloaderText)
         << utf8Text(DVDLog) << utf8Text(DVDCMDLog);
    QFile info(InfoDatPath);
    const bool haveInfo = !InfoDatPath.isEmpty() && info.open(QIODevice::ReadOnly);
    // An unreadable settings file still takes its place as empty bytes, which keeps the picture at
    // index 23 beside its name.
    data << (haveInfo ? info.readAll() : QByteArray());
    data << ScreenshotJpeg;
    const QStringList names = EntryNames();

    int zipError = 0;
    zip_t *archive =
        zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &zipError);
    if (!archive) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, zipError);
        err = QStringLiteral("cannot create %1: %2")
                  .arg(path, QString::fromLocal8Bit(zip_error_strerror(&ze)));
        zip_error_fini(&ze);
        return false;
    }
    for (int i = 0; i < names.size(); ++i) {
        // Without a settings file or a picture the other entries are still worth sending.
        if ((names.at(i) == QLatin1String("info.dat") && !haveInfo) ||
            (names.at(i) == QLatin1String("ss.jpg") && ScreenshotJpeg.isEmpty()))
            continue;
        const QByteArray &bytes = data.at(i);
        // The final 0 leaves the buffer's ownership here, and libzip reads it without a copy when
        // the archive is closed, so data must stay unchanged until then.
        zip_source_t *source = zip_source_buffer(archive, bytes.constData(),
                                                 static_cast<zip_uint64_t>(bytes.size()), 0);
        const zip_int64_t index = source ? zip_file_add(archive, names.at(i).toUtf8().constData(),
                                                        source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8)
                                         : -1;
        if (index < 0) {
            // A successful add passes the source to the archive; after a failed one it still
            // belongs to the caller.
            if (source)
                zip_source_free(source);
            // The message has to be taken before zip_discard, which frees the archive that holds
            // it.
            err = QStringLiteral("cannot add %1: %2")
                      .arg(names.at(i), QString::fromLocal8Bit(zip_strerror(archive)));
            zip_discard(archive);
            return false;
        }
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
    }
    // The file is actually written at this point, so write errors surface here; a failed close
    // leaves the archive allocated, hence the discard.
    if (zip_close(archive) != 0) {
        err = QStringLiteral("cannot write %1: %2")
                  .arg(path, QString::fromLocal8Bit(zip_strerror(archive)));
        zip_discard(archive);
        return false;
    }
    return QFileInfo::exists(path);
}

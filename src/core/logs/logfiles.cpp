/*
 * Saves lists of lines as UTF-8 files and reads them back. Both Save functions make sure the log
 * folder exists, then pass one list per slot to WriteLines. They ignore its result, so one file
 * that fails does not keep the others from being written.
 */
#include "logfiles.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace LogFiles {

bool WriteLines(const QString &path, const QStringList &lines) {
    // QSaveFile collects the data in a temporary file and replaces the target only in commit(), so
    // a failed write leaves the older file intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray data;
    for (const QString &line : lines) {
        data += line.toUtf8();
        data += '\n';
    }
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QStringList ReadLines(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray data = file.readAll();
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QString text = QString::fromUtf8(data);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Drops only the final line end, which closes the last line rather than starting another:
    // "a\n" gives one line, "a\n\n" gives two.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    // Tells a file holding one empty line ("\n", one item) from an empty file (no items), matching
    // what WriteLines produces for each.
    if (text.isEmpty())
        return data.isEmpty() ? QStringList() : QStringList{QString()};
    return text.split(QLatin1Char('\n'));
}

QString DownloadLogPath(const QString &logFolder, int index) {
    const QString folder = QDir(logFolder).absolutePath() + QLatin1Char('/');
    if (index == DownloadSlotCount)
        return folder + QStringLiteral("cmd.txt");
    return folder + QString::number(index + 1) + QStringLiteral("log.txt");
}

void SaveDownloadLogs(const QString &logFolder, const QList<QStringList> &slotLines) {
    if (!QDir().mkpath(logFolder))
        return;
    // A slot missing from slotLines gets an empty list, so its older log is emptied rather than
    // kept.
    for (int i = 0; i < DownloadSlotCount; ++i)
        WriteLines(DownloadLogPath(logFolder, i), slotLines.value(i));
}

void SaveEncoderLogs(const QString &logFolder, const TEncoderSlotLogSource &source) {
    if (!QDir().mkpath(logFolder))
        return;
    const QString temp = QDir::tempPath() + QLatin1Char('/');
    for (int n = 1; n <= EncoderSlotLogCount; ++n) {
        // Calling an empty std::function would throw, so without a source each slot gets a log of
        // headings only.
        const QStringList lines = source ? source(n) : EncoderSlotLog(n, {}, {});
        WriteLines(temp + QStringLiteral("Encoder") + QString::number(n) + QStringLiteral(".txt"),
                   lines);
    }
}

} // namespace LogFiles

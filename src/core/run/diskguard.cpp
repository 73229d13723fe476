/*
 * Estimates how many bytes a job still has to write and compares that with the free space of the
 * file system holding its folder. Check reads the space with FreeBytes and leaves the verdict to
 * Decide, whose result PauseMessage puts into words. Nothing is kept between calls, and an unknown
 * size or free space counts as enough.
 */
#include "diskguard.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <sys/statvfs.h>

qint64 TDiskGuard::ExpectedBytes(qint64 announcedBytes, double bitrateKbps,
                                 double durationSeconds) {
    if (announcedBytes > 0)
        return announcedBytes;
    if (bitrateKbps <= 0 || durationSeconds <= 0)
        return 0;
    // 1000 kbit/s for 60 s gives 7,500,000 bytes.
    return qint64(std::ceil(bitrateKbps * 1000.0 / 8.0 * durationSeconds));
}

qint64 TDiskGuard::Margin(qint64 expectedBytes) {
    // The tenth takes over above an expected size of 640 MB.
    return std::max(MinMarginBytes, expectedBytes / 10);
}

TDiskGuard::TCheck TDiskGuard::Decide(qint64 freeBytes, qint64 expectedBytes, qint64 writtenBytes) {
    TCheck check;
    check.Free = freeBytes;
    if (expectedBytes <= 0)
        return check;
    // With 1000 MB expected and 400 MB written, 600 + 100 = 700 MB are needed. A job that outgrew
    // its estimate still needs the margin.
    check.Needed = std::max<qint64>(0, expectedBytes - std::max<qint64>(0, writtenBytes)) +
                   Margin(expectedBytes);
    check.Enough = freeBytes < 0 || freeBytes >= check.Needed;
    return check;
}

qint64 TDiskGuard::FreeBytes(const QString &folder) {
    if (folder.isEmpty())
        return -1;
    QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    while (!QFileInfo::exists(path)) {
        const QString parent = QFileInfo(path).absolutePath();
        // The root is its own parent; without this test the climb would not end.
        if (parent == path)
            return -1;
        path = parent;
    }
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // f_bavail counts blocks of f_frsize bytes.
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}

TDiskGuard::TCheck TDiskGuard::Check(const QString &folder, qint64 expectedBytes,
                                     qint64 writtenBytes) {
    if (expectedBytes <= 0)
        return {};
    return Decide(FreeBytes(folder), expectedBytes, writtenBytes);
}

QString TDiskGuard::SizeText(qint64 bytes) {
    const double kb = 1024.0;
    if (bytes >= kb * kb * kb)
        return QString::number(bytes / (kb * kb * kb), 'f', 1) + QStringLiteral(" GB");
    // MB and KB round up, so 1.2 MB shows as 2 MB.
    if (bytes >= kb * kb)
        return QString::number(std::ceil(bytes / (kb * kb)), 'f', 0) + QStringLiteral(" MB");
    return QString::number(std::ceil(bytes / kb), 'f', 0) + QStringLiteral(" KB");
}

QString TDiskGuard::PauseMessage(const QString &folder, const TCheck &check) {
    return QStringLiteral("Paused: not enough free space in ") + QDir::toNativeSeparators(folder) +
           QStringLiteral(" (") + SizeText(check.Needed) + QStringLiteral(" needed, ") +
           SizeText(std::max<qint64>(0, check.Free)) +
           QStringLiteral(" free). The run goes on by itself when space is freed.");
}

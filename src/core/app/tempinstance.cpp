#include "tempinstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QMap>

#include <memory>

namespace {

const QString kPrefix = QStringLiteral("instance-");
const QString kLockSuffix = QStringLiteral(".lock");
constexpr QFile::Permissions kPrivate = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// The locks this process holds, by root; kept until the process ends, when their
// files are removed.
QMap<QString, std::shared_ptr<QLockFile>> &heldLocks() {
    static QMap<QString, std::shared_ptr<QLockFile>> locks;
    return locks;
}

QString cleanRoot(const QString &root) {
    return QDir::cleanPath(root);
}

// A lock that counts as stale only when its owner process is gone, never by age.
std::unique_ptr<QLockFile> makeLock(const QString &path) {
    auto lock = std::make_unique<QLockFile>(path);
    lock->setStaleLockTime(0);
    return lock;
}

// Makes folder (and its missing parents) readable by the owner alone when it is new.
bool makePrivateFolder(const QString &folder) {
    const QFileInfo info(folder);
    if (info.isDir() && !info.isSymLink())
        return true;
    const QString parent = info.absolutePath();
    if (!QFileInfo(parent).isDir() && !QDir().mkpath(parent))
        return false;
    return QDir().mkdir(folder, kPrivate) || (QFileInfo(folder).isDir() && !info.isSymLink());
}

// Takes this process's lock under root. A lock file with this process's id that this
// process does not hold is left by an earlier process that had the same id: it is
// removed (only when no living process holds it) and taken.
std::unique_ptr<QLockFile> takeLock(const QString &root, const QString &name) {
    auto lock = makeLock(root + QLatin1Char('/') + name + kLockSuffix);
    // The root may vanish between making it and locking (another instance removing
    // it as empty while it closes): make it again and retry.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!makePrivateFolder(root))
            continue;
        if (lock->tryLock(0))
            return lock;
        qint64 pid = 0;
        QString host, app;
        if (lock->error() == QLockFile::LockFailedError && lock->getLockInfo(&pid, &host, &app) &&
            pid == QCoreApplication::applicationPid() && lock->removeStaleLockFile() &&
            lock->tryLock(0))
            return lock;
    }
    return nullptr;
}

} // namespace

namespace TempInstance {

QString FolderName() {
    return kPrefix + QString::number(QCoreApplication::applicationPid());
}

bool Claim(const QString &rootPath) {
    const QString root = cleanRoot(rootPath);
    const QString name = FolderName();
    const QString folder = root + QLatin1Char('/') + name;
    auto &locks = heldLocks();
    if (locks.contains(root))
        return makePrivateFolder(root) && makePrivateFolder(folder);
    std::unique_ptr<QLockFile> lock = takeLock(root, name);
    if (!lock)
        return false;
    // Whatever is in the folder now is a leftover of an earlier process of this id.
    if (QFileInfo(folder).isSymLink())
        QFile::remove(folder);
    else if (QFileInfo(folder).isDir())
        QDir(folder).removeRecursively();
    if (!QDir().mkdir(folder, kPrivate))
        return false;
    // A lock whose file went away with its folder (removed by someone else) is not
    // unlocked: QLockFile would complain that it cannot remove the file. Its
    // descriptor stays open until the process ends.
    locks.insert(root, std::shared_ptr<QLockFile>(lock.release(), [](QLockFile *held) {
                     if (QFileInfo::exists(held->fileName()))
                         delete held;
                 }));
    RemoveLeftovers(root);
    return true;
}

void Release(const QString &rootPath) {
    const QString root = cleanRoot(rootPath);
    const QString folder = root + QLatin1Char('/') + FolderName();
    if (QFileInfo(folder).isSymLink())
        QFile::remove(folder);
    else
        QDir(folder).removeRecursively();
    // The lock goes last: until then no other instance takes the folder for a leftover.
    heldLocks().remove(root);
}

int RemoveLeftovers(const QString &rootPath) {
    const QString root = cleanRoot(rootPath);
    const QString own = FolderName();
    QDir dir(root);
    if (!dir.exists())
        return 0;
    // Folders and lock files of instances, without their suffixes, once each.
    QStringList names;
    const QFileInfoList entries =
        dir.entryInfoList({kPrefix + QLatin1Char('*')},
                          QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        QString name = entry.fileName();
        if (name.endsWith(kLockSuffix))
            name.chop(kLockSuffix.size());
        if (!names.contains(name))
            names << name;
    }
    int removed = 0;
    for (const QString &name : std::as_const(names)) {
        if (name == own && heldLocks().contains(root))
            continue;
        // A lock that can be taken has no living owner. A lock file that names no
        // owner (cut short while written) is removed unless a living process holds
        // it open.
        auto lock = makeLock(root + QLatin1Char('/') + name + kLockSuffix);
        qint64 pid = 0;
        QString host, app;
        if (!lock->tryLock(0) &&
            (lock->error() != QLockFile::LockFailedError || lock->getLockInfo(&pid, &host, &app) ||
             !lock->removeStaleLockFile() || !lock->tryLock(0)))
            continue;
        const QString folder = root + QLatin1Char('/') + name;
        const QFileInfo info(folder);
        if (info.isSymLink() || info.isFile())
            QFile::remove(folder);
        else if (info.isDir())
            QDir(folder).removeRecursively();
        lock->unlock(); // removes the lock file
        ++removed;
    }
    return removed;
}

} // namespace TempInstance

/*
 * Resolves and creates the program's folders. `root` computes its path once under a mutex, from
 * ZEVRIN_HOME or the standard data location, and keeps it until `reset`. `documents` and `caches`
 * build on that path, and each accessor makes sure its folder exists. `writeFileAtomically`
 * creates the parent folder, then writes through QSaveFile.
 */
#include "Platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <QStandardPaths>

namespace platform {

namespace {
QMutex g_foldersMutex;
QString g_root;

QString computeRoot() {
    const QByteArray env = qgetenv("ZEVRIN_HOME");
    if (!env.isEmpty())
        return QDir::cleanPath(QString::fromLocal8Bit(env));
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Without a standard data location, the root falls back to .local/share under the home folder.
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/zevrin");
}
} // namespace

QString Folders::root() {
    QMutexLocker lock(&g_foldersMutex);
    if (g_root.isEmpty())
        g_root = computeRoot();
    const QString r = g_root;
    // The lock is dropped before `ensure`, so the file system work does not hold the mutex.
    lock.unlock();
    ensure(r);
    return r;
}

QString Folders::documents() {
    const QString p = root() + QStringLiteral("/Documents");
    ensure(p);
    return p;
}

QString Folders::caches() {
    const QString p = root() + QStringLiteral("/Caches");
    ensure(p);
    return p;
}

bool Folders::ensure(const QString &path) {
    QFileInfo info(path);
    if (info.isDir())
        return true;
    // Create parent by parent so each new folder gets 0700.
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current;
    for (const QString &part : parts) {
        current += QLatin1Char('/') + part;
        if (QFileInfo(current).isDir())
            continue;
        // A failed mkdir is accepted when the folder exists afterwards, for example when something
        // else made it in between.
        if (!QDir().mkdir(current) && !QFileInfo(current).isDir())
            return false;
        // Only folders created here get owner-only access; parents that already existed keep their
        // permissions.
        QFile::setPermissions(current, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner);
    }
    return QFileInfo(path).isDir();
}

void Folders::reset() {
    QMutexLocker lock(&g_foldersMutex);
    g_root.clear();
}

bool Folders::writeFileAtomically(const QString &path, const QByteArray &data, bool privateFile) {
    // The parent folder is made first, because QSaveFile writes its temporary file beside the
    // target.
    ensure(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Permissions are set before any data is written.
    if (privateFile)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(data) != data.size())
        return false;
    // The target is replaced only when every byte was written and commit succeeds. On an early
    // return, QSaveFile discards the temporary file.
    return file.commit();
}

} // namespace platform

/*
 * Builds book paths under the caches folder and manages a book's files. Getters that call
 * createOrGetDirWithName create folders as a side effect, so even a size query creates the temp
 * folder. Partial downloads are tied to an owner tag written beside them. The downloaded archive
 * is unpacked in two stages, outer archive then editions, under one shared size budget.
 */
#include "Utils/ZVRFileManager.h"

#include "Platform/Folders.h"
#include "Platform/Log.h"
#include "Platform/net/HttpDownload.h"
#include "Utils/ZVRZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

QString ZVRFileManager::getBundlePath() {
    return QStringLiteral(":");
}

QString ZVRFileManager::getCachesDir() {
    return platform::Folders::caches();
}

QString ZVRFileManager::createOrGetDirWithName(const QString &path) {
    if (QFileInfo(path).isDir())
        return path;
    // errno is cleared first, so a failure that sets no errno is reported with the fixed reason
    // instead of a stale value from an earlier call.
    errno = 0;
    if (!platform::Folders::ensure(path)) {
        const QString reason = errno ? QString::fromLocal8Bit(std::strerror(errno))
                                     : QStringLiteral("cannot create the folder");
        ZVRLOG(QStringLiteral("ERROR: Failed to create dir path %1 with comming message %2 .")
                   .arg(path, reason));
    }
    return path;
}

QString ZVRFileManager::getBundlePlistPathByName(const QString &name) {
    return getBundlePath() + QStringLiteral("/config/%1.plist").arg(name);
}

QString ZVRFileManager::getBookSavePath(qint64 bookId) {
    return createOrGetDirWithName(getCachesDir() + QStringLiteral("/books/%1").arg(bookId));
}

QString ZVRFileManager::getBookTempSavePath() {
    return createOrGetDirWithName(getCachesDir() + QStringLiteral("/temp"));
}

QString ZVRFileManager::getBookCoverFilePath(qint64 bookId, const QString &fileName) {
    return getCachesDir() + QStringLiteral("/books/%1/").arg(bookId) + fileName;
}

bool ZVRFileManager::removeBookFiles(qint64 bookId) {
    const QString path = getCachesDir() + QStringLiteral("/books/%1").arg(bookId);
    const QFileInfo info(path);
    // A dangling symbolic link reports not existing but is still removed below; only a path that
    // neither exists nor is a link counts as already gone.
    if (!info.exists() && !info.isSymLink())
        return true;
    // A link is never followed: a link to a folder is removed as a file, leaving the folder it
    // points to in place.
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

QString ZVRFileManager::getBookTempPartFilePath(qint64 bookId) {
    return getBookTempSavePath() + QStringLiteral("/%1.zip.temp").arg(bookId);
}

namespace {
QString ownerPath(const QString &partial) {
    return partial + QStringLiteral(".owner");
}
} // namespace

bool ZVRFileManager::removeBookTempPartFile(qint64 bookId) {
    const QString partial = getBookTempPartFilePath(bookId);
    QFile::remove(platform::HttpDownload::validatorPath(partial));
    QFile::remove(ownerPath(partial));
    return QFile::remove(partial);
}

bool ZVRFileManager::claimBookTempPartFile(qint64 bookId, const QString &owner) {
    const QString partial = getBookTempPartFilePath(bookId);
    QFile tag(ownerPath(partial));
    QByteArray current;
    if (tag.open(QIODevice::ReadOnly)) {
        // At most 256 bytes are read and then trimmed. An absent or unreadable tag leaves
        // `current` empty, which matches no non-empty owner.
        current = tag.read(256).trimmed();
        tag.close();
    }
    if (current == owner.toUtf8())
        return true;
    if (QFileInfo::exists(partial))
        ZVRLOG(
            QStringLiteral("book %1: a partial download of another book is dropped").arg(bookId));
    // The partial and its validator are deleted before the new tag is written, so a tag never ends
    // up naming bytes of another owner.
    QFile::remove(partial);
    QFile::remove(platform::HttpDownload::validatorPath(partial));
    if (platform::Folders::writeFileAtomically(ownerPath(partial), owner.toUtf8(), true))
        return true;
    ZVRLOG(
        QStringLiteral("book %1: the owner of its partial download cannot be written").arg(bookId));
    return false;
}

float ZVRFileManager::getTempBookFileSize(qint64 bookId) {
    const QFileInfo info(getBookTempSavePath() + QStringLiteral("/%1.zip.temp").arg(bookId));
    if (!info.isFile())
        return 0.0f;
    // The byte count is divided by 1024 twice; for example 3145728 bytes gives 3.0.
    return static_cast<float>(static_cast<double>(info.size()) / 1024.0 / 1024.0);
}

bool ZVRFileManager::unzipBook(qint64 bookId, QObject *progress) {
    Q_UNUSED(progress);
    const QString bookDir = getBookSavePath(bookId);
    const QString archive = bookDir + QStringLiteral("/%1.zip").arg(bookId);
    const QString target = bookDir + QStringLiteral("/%1").arg(bookId);

    // Every unpacking starts from an empty folder.
    if (QFileInfo(target).isDir() && !QDir(target).removeRecursively()) {
        ZVRLOG(QStringLiteral("unzipBook %1: cannot clear %2").arg(bookId).arg(target));
        return false;
    }
    QFile::remove(target); // a stray file or link of that name
    createOrGetDirWithName(target);

    // Logs the reason, deletes the partly filled target and returns false, so each check can end
    // the call in one statement.
    auto fail = [&](const QString &why) {
        ZVRLOG(QStringLiteral("unzipBook %1 failed: %2").arg(bookId).arg(why));
        QDir(target).removeRecursively();
        return false;
    };

    if (!QFileInfo(archive).isFile())
        return fail(QStringLiteral("no archive"));

    // One budget for the book: the editions unpack within what the outer archive left.
    ZVRZipArchive::Limits limits = ZVRZipArchive::defaultLimits();
    const ZVRZipArchive::Result outer = ZVRZipArchive::extract(archive, target, limits);
    if (!outer.ok())
        return fail(outer.message);
    // The outer archive's bytes come off the shared total. If the budget were 500 MB and the outer
    // archive 120 MB, all editions together would get 380 MB, each edition subtracting its own
    // size in turn.
    limits.maxTotalBytes -= outer.bytes;

    const QStringList listing =
        QDir(target).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    int editions = 0;
    for (const QString &name : listing) {
        QString folder;
        if (name.endsWith(QLatin1String("zh.epub")))
            folder = chineseEditionFolderName();
        else if (name.endsWith(QLatin1String("en.epub")))
            folder = englishEditionFolderName();
        else
            continue;
        const QString editionDir = target + QLatin1Char('/') + folder;
        // The folder may already exist if the outer archive held one of that name or an
        // earlier-listed archive mapped to it. It is cleared so this extraction replaces it.
        if (QFileInfo(editionDir).isDir())
            QDir(editionDir).removeRecursively();
        createOrGetDirWithName(editionDir);
        const ZVRZipArchive::Result r =
            ZVRZipArchive::extract(target + QLatin1Char('/') + name, editionDir, limits);
        if (!r.ok())
            return fail(QStringLiteral("edition %1: %2").arg(name, r.message));
        limits.maxTotalBytes -= r.bytes;
        ++editions;
    }
    if (editions == 0)
        return fail(QStringLiteral("the archive holds no edition"));
    return true;
}

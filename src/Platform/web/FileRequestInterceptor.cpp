#include "Platform/web/FileRequestInterceptor.h"

#include "Platform/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QMutexLocker>

namespace platform {

namespace {
// Empty for an empty path and, as QFileInfo gives it, for a path that does not exist. Callers
// treat an empty result as not allowed.
QString canonical(const QString &path) {
    if (path.isEmpty())
        return {};
    return QFileInfo(path).canonicalFilePath();
}
} // namespace

FileRequestInterceptor::FileRequestInterceptor(QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent) {}

void FileRequestInterceptor::setAllowedFolders(const QStringList &folders) {
    QStringList canonicalFolders;
    for (const QString &folder : folders) {
        const QString c = canonical(folder);
        if (!c.isEmpty() && QFileInfo(c).isDir())
            canonicalFolders << c;
    }
    QMutexLocker lock(&m_mutex);
    m_folders = canonicalFolders;
}

QStringList FileRequestInterceptor::allowedFolders() const {
    QMutexLocker lock(&m_mutex);
    return m_folders;
}

void FileRequestInterceptor::setOwnFile(const QString &path) {
    const QString c = canonical(path);
    QMutexLocker lock(&m_mutex);
    m_ownFile = c;
}

bool FileRequestInterceptor::isAllowedPath(const QString &path) const {
    const QString c = canonical(path);
    if (c.isEmpty())
        return false; // missing, or not reachable
    QMutexLocker lock(&m_mutex);
    if (!m_ownFile.isEmpty() && c == m_ownFile)
        return true;
    for (const QString &folder : m_folders) {
        // The added slash keeps /books from admitting /booksX/a.html. A folder of "/" is used as
        // it stands, since "//" would match nothing.
        if (c == folder || c.startsWith(folder == QLatin1String("/") ? folder : folder + u'/'))
            return true;
    }
    return false;
}

void FileRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo &info) {
    const QUrl url = info.requestUrl();
    if (url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0)
        return;
    if (isAllowedPath(url.toLocalFile()))
        return;
    info.block(true);
    {
        QMutexLocker lock(&m_mutex);
        ++m_blocked;
    }
    ZVRLOG(QStringLiteral("blocked a file request outside the page's folders: %1")
               .arg(url.toString()));
    // Queued to this object's thread, since interceptRequest may run on the engine's thread.
    QMetaObject::invokeMethod(
        this, [this, url] { Q_EMIT requestBlocked(url); }, Qt::QueuedConnection);
}

int FileRequestInterceptor::blockedCount() const {
    QMutexLocker lock(&m_mutex);
    return m_blocked;
}

} // namespace platform

#pragma once

#include "Platform/ui/LayerGuard.h"

#include <QMutex>
#include <QStringList>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

#include <functional>

namespace platform {

// Confines a page's file requests (the page itself, style sheets, images, frames) to the folders
// it is given and to the files its view loaded itself. A request for anything else under file://,
// a missing file included, is blocked. Other schemes pass.
class FileRequestInterceptor : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    explicit FileRequestInterceptor(QObject *parent = nullptr);

    void setAllowedFolders(const QStringList &folders);
    QStringList allowedFolders() const;
    // A single file the view loads itself (a page written to a temporary file, a page file).
    void setOwnFile(const QString &path);

    // Whether a local path may be read: it exists and lies inside an allowed folder (after
    // resolving "..", symbolic links and the like), or it is the view's own file.
    bool isAllowedPath(const QString &path) const;

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

    int blockedCount() const;

Q_SIGNALS:
    // Emitted (queued, on the view's thread) for every blocked request.
    void requestBlocked(const QUrl &url);

private:
    mutable QMutex m_mutex;
    QStringList m_folders; // canonical paths
    QString m_ownFile;     // canonical path
    int m_blocked = 0;
};

} // namespace platform

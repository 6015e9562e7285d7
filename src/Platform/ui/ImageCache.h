#pragma once

#include "Platform/ui/LayerGuard.h"

#include "Platform/ui/Image.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

namespace platform::ui {

// Pictures from the web service by URL: kept in memory and in the caches folder, downloaded
// once however many views ask, through the program's HTTP client (https anywhere, http only to
// loopback hosts, certificates checked, every redirect hop held to the same rule); a download above
// kMaxBytes or a picture above the decoding limits fails (the view keeps its placeholder).
class ImageCache : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxBytes = 10 * 1024 * 1024;

    static ImageCache &shared();
    static bool isAllowedUrl(const QUrl &url);

    // Calls `done` with the picture (null on failure) unless `receiver` goes first or the
    // ticket is cancelled. A picture in memory or on disk is delivered before load() returns.
    quint64 load(const QUrl &url, QObject *receiver, std::function<void(const Image &)> done);
    void cancel(quint64 ticket);
    Image cachedImage(const QUrl &url);

    // Test hook: forgets the memory cache and every waiting request.
    void reset();
    int pendingDownloads() const { return int(m_downloads.size()); }

private:
    ImageCache();
    struct Waiter {
        quint64 ticket;
        QPointer<QObject> receiver;
        bool hasReceiver;
        std::function<void(const Image &)> done;
    };
    void finished(const QUrl &url, QNetworkReply *reply);
    QString diskPath(const QUrl &url) const;
    QNetworkAccessManager *nam();
    QHash<QString, Image> m_memory;
    QHash<QString, QList<Waiter>> m_waiters;
    QHash<QString, QPointer<QNetworkReply>> m_downloads;
    quint64 m_nextTicket = 1;
};

} // namespace platform::ui

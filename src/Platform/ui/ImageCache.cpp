/*
 * Serves pictures by URL through three layers: the memory hash, a file under the caches folder
 * named by an MD5 of the URL, and a network download. load() answers synchronously from the first
 * two layers. Otherwise it queues a Waiter under the URL key and starts at most one download per
 * key. finished() hands the bytes to a thread-pool worker that decodes them and writes the disk
 * copy, then posts back to this thread so deliver() reaches each waiter still wanted. reset()
 * bumps a generation so that results from work already in flight are dropped.
 */
#include "Platform/ui/ImageCache.h"

#include "Platform/Folders.h"
#include "Platform/Log.h"
#include "Platform/net/HttpClient.h"

#include <QCryptographicHash>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThreadPool>

namespace platform::ui {

ImageCache::ImageCache() = default;

ImageCache &ImageCache::shared() {
    // Created on the first call and never destroyed.
    static ImageCache *cache = new ImageCache();
    return *cache;
}

bool ImageCache::isAllowedUrl(const QUrl &url) {
    return platform::HttpClient::isAllowedUrl(url);
}

QNetworkAccessManager *ImageCache::nam() {
    return &platform::HttpClient::shared().manager();
}

QString ImageCache::diskPath(const QUrl &url) const {
    // The fully encoded form puts equal URLs on the same key, and the 32 hex characters make a
    // file name free of URL punctuation.
    const QByteArray key =
        QCryptographicHash::hash(url.toString(QUrl::FullyEncoded).toUtf8(), QCryptographicHash::Md5)
            .toHex();
    return platform::Folders::caches() + QStringLiteral("/ImageCache/") + QString::fromLatin1(key);
}

Image ImageCache::cachedImage(const QUrl &url) {
    const QString key = url.toString(QUrl::FullyEncoded);
    auto it = m_memory.find(key);
    if (it != m_memory.end())
        return it.value();
    // A disk hit is promoted to memory, so later calls skip the file.
    const Image disk = Image::fromFile(diskPath(url));
    if (!disk.isNull())
        m_memory.insert(key, disk);
    return disk;
}

quint64 ImageCache::load(const QUrl &url, QObject *receiver,
                         std::function<void(const Image &)> done) {
    // A ticket is used up even when the answer comes at once. Such a ticket matches no waiter, so
    // cancelling it does nothing.
    const quint64 ticket = m_nextTicket++;
    if (!isAllowedUrl(url)) {
        if (done)
            done(Image());
        return ticket;
    }
    const Image cached = cachedImage(url);
    if (!cached.isNull()) {
        if (done)
            done(cached);
        return ticket;
    }
    const QString key = url.toString(QUrl::FullyEncoded);
    // hasReceiver records whether a receiver was given, so a receiver that has since been
    // destroyed (a null QPointer) can be told apart from having none.
    m_waiters[key].append(Waiter{ticket, receiver, receiver != nullptr, std::move(done)});
    // A second request for the same URL only joins the waiters of the download or decode already
    // running.
    if (m_downloads.value(key) || m_decoding.contains(key))
        return ticket;
    QNetworkRequest request(url);
    platform::HttpClient::shared().prepare(request);
    // Picture hosts may redirect; each hop must be a URL we would fetch ourselves.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setTransferTimeout(30000);
    QNetworkReply *reply = nam()->get(request);
    m_downloads.insert(key, reply);
    connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl &to) {
        // The target is resolved against the current URL, so relative redirect targets are checked
        // too.
        if (isAllowedUrl(reply->url().resolved(to)))
            emit reply->redirectAllowed();
        else
            reply->abort();
    });
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        // total is −1 when the size is unknown, and then only the bytes actually received can trip
        // this check.
        if (received > kMaxBytes || total > kMaxBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, url, reply]() { finished(url, reply); });
    return ticket;
}

void ImageCache::finished(const QUrl &url, QNetworkReply *reply) {
    const QString key = url.toString(QUrl::FullyEncoded);
    m_downloads.remove(key);
    reply->deleteLater();
    QByteArray data;
    if (reply->error() == QNetworkReply::NoError)
        data = reply->read(kMaxBytes + 1);
    if (data.isEmpty() || data.size() > kMaxBytes) {
        // Failed and empty downloads deliver a null picture at once, without a worker.
        deliver(url, Image());
        return;
    }
    // Decoded on a worker, so the screen goes on while pictures arrive; the copy on disk (for the
    // next run) is written there too, before the picture is handed over on this thread: from
    // then on a memory cache that was emptied finds the picture on disk, never fetches it again.
    m_decoding.insert(key);
    const quint64 generation = m_generation;
    const QString path = diskPath(url);
    const QString caches = platform::Folders::caches();
    QThreadPool::globalInstance()->start([this, url, data, path, caches, generation] {
        const Image image = Image::fromData(data);
        // (A program root that went away meanwhile, as a test's does, is not made again.)
        if (!image.isNull() && QFileInfo::exists(caches)) {
            platform::Folders::ensure(QFileInfo(path).absolutePath());
            platform::Folders::writeFileAtomically(path, data);
        }
        QMetaObject::invokeMethod(
            this,
            [this, url, image, generation] {
                if (generation != m_generation)
                    return; // forgotten by reset()
                m_decoding.remove(url.toString(QUrl::FullyEncoded));
                deliver(url, image);
            },
            Qt::QueuedConnection);
    });
}

void ImageCache::deliver(const QUrl &url, const Image &image) {
    const QString key = url.toString(QUrl::FullyEncoded);
    if (image.isNull())
        ZVRLOG(QStringLiteral("picture not loaded: %1").arg(url.toString(QUrl::RemoveQuery)));
    else
        m_memory.insert(key, image);
    // take() empties the list before the callbacks run, so a callback that calls load() again for
    // the same URL starts a fresh entry.
    const QList<Waiter> waiters = m_waiters.take(key);
    for (const Waiter &w : waiters) {
        if (w.hasReceiver && !w.receiver)
            continue;
        if (w.done)
            w.done(image);
    }
}

// A linear scan over all waiters that removes the first match only. The download goes on, even
// when no waiter remains.
void ImageCache::cancel(quint64 ticket) {
    for (auto it = m_waiters.begin(); it != m_waiters.end(); ++it) {
        QList<Waiter> &list = it.value();
        for (int i = 0; i < list.size(); ++i) {
            if (list[i].ticket == ticket) {
                list.removeAt(i);
                return;
            }
        }
    }
}

void ImageCache::reset() {
    ++m_generation;
    m_decoding.clear();
    m_memory.clear();
    m_waiters.clear();
    // Entries are null for replies that have already been deleted.
    for (const auto &r : m_downloads)
        if (r)
            r->abort();
    m_downloads.clear();
}

} // namespace platform::ui

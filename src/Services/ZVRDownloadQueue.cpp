/*
 * Keeps guarded, non-owning pointers to started book downloads so they can be listed, found by
 * their "bookID" user info and aborted. addOperation starts each download and removes it from the
 * list when it signals finished. Cancelling disconnects the queue before aborting, so that removal
 * never runs for a cancelled download. Destroyed downloads turn into null pointers and are pruned
 * on the next add.
 */
#include "Services/ZVRDownloadQueue.h"

#include "Platform/net/HttpDownload.h"

ZVRDownloadQueue::ZVRDownloadQueue(QObject *parent) : QObject(parent) {}

ZVRDownloadQueue::~ZVRDownloadQueue() {
    cancelAllOperations();
}

void ZVRDownloadQueue::addOperation(platform::HttpDownload *download) {
    if (!download)
        return;
    // Drops entries whose download was destroyed without finishing, so the list does not grow with
    // nulls.
    prune();
    m_operations.append(QPointer<platform::HttpDownload>(download));
    // The lambda compares by pointer only; the QPointer built from it matches the stored entry
    // while the download is alive.
    connect(download, &platform::HttpDownload::finished, this, [this, download] {
        m_operations.removeAll(QPointer<platform::HttpDownload>(download));
    });
    // Started after the connection is made, so a finish cannot be missed.
    download->start();
}

QList<platform::HttpDownload *> ZVRDownloadQueue::operations() const {
    QList<platform::HttpDownload *> list;
    for (const auto &op : m_operations)
        if (op && op->isRunning())
            list.append(op.data());
    return list;
}

QList<platform::HttpDownload *> ZVRDownloadQueue::operationsForBook(qint64 bookId) const {
    QList<platform::HttpDownload *> list;
    for (platform::HttpDownload *op : operations())
        if (bookIdOf(op) == bookId)
            list.append(op);
    return list;
}

void ZVRDownloadQueue::cancelAllOperations() {
    // Copied and cleared first, so nothing the aborts trigger sees stale entries.
    const auto ops = m_operations;
    m_operations.clear();
    for (const auto &op : ops)
        if (op) {
            // Disconnecting first keeps the finished lambda from touching the list during abort.
            op->disconnect(this);
            op->abort();
        }
}

void ZVRDownloadQueue::cancelOperation(platform::HttpDownload *download) {
    if (!download)
        return;
    m_operations.removeAll(QPointer<platform::HttpDownload>(download));
    download->disconnect(this);
    download->abort();
}

qint64 ZVRDownloadQueue::bookIdOf(const platform::HttpDownload *download) {
    if (!download)
        return -1;
    const QVariant id = download->userInfo().value(QStringLiteral("bookID"));
    bool ok = false;
    const qint64 value = id.toLongLong(&ok);
    // A missing or non-numeric "bookID" gives -1.
    return ok ? value : -1;
}

void ZVRDownloadQueue::prune() {
    m_operations.removeIf([](const QPointer<platform::HttpDownload> &op) { return op.isNull(); });
}

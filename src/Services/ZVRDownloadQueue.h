#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

namespace platform {
class HttpDownload;
}

// The request queue of book downloads. It starts each download as it is added and keeps a
// non-owning list of those still running, so that a download can be found again by the book it
// is for (its user info "bookID") and cancelled. The downloads themselves belong to their
// services; one that finishes or is destroyed leaves the queue by itself.
class ZVRDownloadQueue : public QObject {
    Q_OBJECT
public:
    explicit ZVRDownloadQueue(QObject *parent = nullptr);
    ~ZVRDownloadQueue() override;

    // Starts the download and keeps it until it finishes.
    void addOperation(platform::HttpDownload *download);
    // The downloads still running, in the order they were added.
    QList<platform::HttpDownload *> operations() const;
    // The running downloads of one book.
    QList<platform::HttpDownload *> operationsForBook(qint64 bookId) const;
    // Cancels every running download silently (no answer follows) and empties the queue.
    void cancelAllOperations();
    // Cancels one download silently and takes it out of the queue.
    void cancelOperation(platform::HttpDownload *download);
    int operationCount() const { return static_cast<int>(operations().size()); }

    // The book a download is for, from its own user info; -1 when it carries none.
    static qint64 bookIdOf(const platform::HttpDownload *download);

private:
    void prune();
    QList<QPointer<platform::HttpDownload>> m_operations;
};

#pragma once

#include "Services/ZVRDownloadProgressDelegate.h"
#include "Services/ZVRServiceDelegate.h"

#include "Models/Requests/ZVRDownload.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <memory>

class ZVRDownloadQueue;
class ZVRDownloadService;

// The program's one queue of book downloads. One book downloads at a time; the next one is the
// first book in state 2 (downloading), else the first in state 1 (waiting), by the time of day
// of its creation time. Each book's state lives in the local store:
//   1 waiting, 2 downloading, 3 paused, 4 downloaded (readable), 7 failed (6 unpacked).
// Changes are announced on the event bus as "BookDownloadStatusDidChangedNotification"
// ({"downloadingID", "downloadStatus", "errorCode"}) when a book is started at a caller's
// request (2), paused (3), finished whole (4) or failed (7, with its code). The queue's own start
// of its next book and the return of a wrongly sized archive to waiting fire nothing.
// "downloadFinished" is posted on the notification centre after each finished book.
//
// The manager hears its service's progress and passes it on, as (book id, bytes received, bytes
// expected), to the one progress receiver (the bookshelf while it is on screen).
//
// A download that breaks off (network loss, pause, quitting the program) leaves its partial
// file; the next start of that book resumes it, also after a restart of the program. The
// partial file belongs to one server book and type: a local id that comes back after a
// deletion never resumes another book's bytes. A full copy paid on this device goes with its
// stored receipt at every attempt the purchase manager lets it go with
// (ZVRIAPManager::goesWithDownloads); once it has arrived whole the receipt is deleted. A failed
// download's receipt and answer go to the purchase manager (ZVRIAPManager::downloadFailed), which
// counts a refusal of a receipt kept without an order. Main thread only.
class ZVRDownloadManager : public QObject,
                           public ZVRServiceDelegate<ZVRDownload>,
                           public ZVRDownloadProgressDelegate {
    Q_OBJECT
public:
    static constexpr int kStateWaiting = 1;
    static constexpr int kStateDownloading = 2;
    static constexpr int kStatePaused = 3;
    static constexpr int kStateDownloaded = 4;
    static constexpr int kStateUnpacked = 6;
    static constexpr int kStateFailed = 7;

    static inline const QString DownloadFinishedNotification = QStringLiteral("downloadFinished");

    // The one manager, created on first use.
    static ZVRDownloadManager &share();
    // Test hook: destroys the manager (its running download is cancelled, its partial file kept),
    // as quitting the program would.
    static void reset();

    ~ZVRDownloadManager() override;

    // Starts the next book of the queue (cancelling a running download); nothing when the
    // queue is empty. Fires no event. A book paused by a lost network is taken again first.
    void startDownloadTopTask();
    // Starts the book now, pausing the one that was downloading. A full copy paid on this
    // device goes with its stored receipt (ZVRIAPManager::storedReceiptForBook).
    void startDownloadBook(qint64 bookId);
    // The same with a store receipt (a book bought without an account).
    void startDownloadBook(qint64 bookId, const QString &receiptData);
    // Pauses the book: its request is cancelled (the partial file stays), state 3 is stored.
    // Only a book that was downloading gets the pause event.
    void stopDownloadingBook(qint64 bookId);
    // Cancels every request; states stay as they are (a book left in state 2 is taken first by
    // the next start of the queue).
    void stopAllDownloadingBook();
    // Pauses the current book, then cancels every request. The book is taken again by the next
    // start of the queue (the network is back), unless someone pauses or starts it meanwhile.
    void stopAllDownloadingBookByNoNetwork();
    // The receiver of the downloads' progress (null: none). It must be a QObject; it is not
    // owned and is forgotten when destroyed.
    void resetProgressDelegate(ZVRDownloadProgressDelegate *view);
    // ZVRDownloadProgressDelegate: the service's report, passed on to the receiver.
    void setProgress(qint64 bookId, qint64 bytesReceived, qint64 bytesExpected) override;

    // The local id of the book downloading now, -1 when none.
    qint64 downloadingBookID() const { return m_downloadingBookID; }

    // What a failed download's error code says to the reader: the code's message, or
    // "请求服务器失败" for a code without one.
    static QString failureMessage(int errorCode);

    // Fires the status event.
    void updateAllViewContextWithBookID(qint64 bookId, int downloadStatus, int errorCode);
    void updateAllViewContextWithBookID(qint64 bookId, int downloadStatus);

    // Unpacks every downloaded book on a worker thread (state 6 when it came out whole).
    void startUnzipTask();
    // Drops the unpacking tasks that have not started.
    void stopAllUnzipingBook();

    // The queue of running requests (for tests and diagnostics).
    ZVRDownloadQueue *downloadQueue() const { return m_downloadQueue.get(); }
    ZVRDownloadService *downloadService() const { return m_downloadService.get(); }

    // ZVRServiceDelegate<ZVRDownload>: the end of the current book's download.
    void requestDidSuccess(const std::shared_ptr<ZVRDownload> &download) override;
    void requestDidFailed(const std::shared_ptr<ZVRDownload> &download) override;

private:
    ZVRDownloadManager();
    void startBook(qint64 bookId, const QString &receiptData);
    void replaceService();
    void markFailed(qint64 bookId, ZVRErrorCode errorCode);
    void finishCurrentIfItIs(qint64 bookId);

    qint64 m_downloadingBookID = -1;
    std::unique_ptr<ZVRDownloadQueue> m_downloadQueue;
    std::unique_ptr<ZVRDownloadService> m_downloadService;
    QThreadPool m_unzipQueue;
    platform::WeakDelegate<ZVRDownloadProgressDelegate> m_progressDelegate;
    // The receipt a download of the book goes with: the one given with a start in this run,
    // else the stored receipt of a full copy paid on this device; null when none.
    QString receiptFor(qint64 bookId) const;

    // Receipts given with a start in this run.
    QHash<qint64, QString> m_receipts;
    // Books paused because the network went; the queue takes them again when it comes back.
    QSet<qint64> m_pausedByNetwork;
    // Books whose last finished archive had the wrong size.
    QSet<qint64> m_wrongSize;
};

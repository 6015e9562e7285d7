#include "Services/ZVRDownloadManager.h"

#include "Models/Requests/ZVRDownload.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRBookDownload.h"
#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"
#include "Platform/net/HttpDownload.h"
#include "Services/ZVRAnswerReading.h"
#include "Services/ZVRDownloadProgressDelegate.h"
#include "Services/ZVRDownloadQueue.h"
#include "Services/ZVRDownloadService.h"
#include "Services/ZVRIAPManager.h"
#include "Services/ZVRReadingStateUpload.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVREventManager.h"
#include "Utils/ZVRFileManager.h"
#include "Utils/ZVRZipArchive.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <cmath>
#include <utility>

namespace {

std::unique_ptr<ZVRDownloadManager> &managerInstance() {
    static std::unique_ptr<ZVRDownloadManager> s;
    return s;
}

QMutex &instanceLock() {
    static QMutex lock;
    return lock;
}

QString archivePath(qint64 bookId) {
    return ZVRFileManager::getBookSavePath(bookId) + QStringLiteral("/%1.zip").arg(bookId);
}
} // namespace

ZVRDownloadManager &ZVRDownloadManager::share() {
    QMutexLocker locker(&instanceLock());
    auto &s = managerInstance();
    if (!s)
        s.reset(new ZVRDownloadManager());
    return *s;
}

void ZVRDownloadManager::reset() {
    std::unique_ptr<ZVRDownloadManager> old;
    {
        QMutexLocker locker(&instanceLock());
        old = std::move(managerInstance());
    }
}

ZVRDownloadManager::ZVRDownloadManager() : m_downloadQueue(std::make_unique<ZVRDownloadQueue>()) {
    m_unzipQueue.setMaxThreadCount(1);
}

ZVRDownloadManager::~ZVRDownloadManager() {
    if (m_downloadService)
        m_downloadService->setDelegate(nullptr);
    m_downloadService.reset();
    m_downloadQueue->cancelAllOperations();
    m_unzipQueue.clear();
    m_unzipQueue.waitForDone();
}

void ZVRDownloadManager::replaceService() {
    if (m_downloadService)
        m_downloadService->setDelegate(nullptr);
    // Destroying the service cancels its request silently.
    m_downloadService = std::make_unique<ZVRDownloadService>();
    m_downloadService->setDelegate(this);
}

void ZVRDownloadManager::startDownloadTopTask() {
    auto &db = ZVRDBAction::sharedDBAction();
    // A book the lost network paused comes back to the queue now (a book the user paused
    // stays paused).
    QSet<qint64> resumed;
    for (const qint64 paused : std::exchange(m_pausedByNetwork, {})) {
        const auto book = db.queryBookByID(paused);
        if (book && book->bookDownload && book->bookDownload->downloadState == kStatePaused) {
            db.updateBookDownloadState(paused, kStateDownloading);
            resumed.insert(paused);
        }
    }
    auto book = db.queryTopDownloadingTask();
    if (!book)
        book = db.queryTopWaitingTask();
    if (!book)
        return;
    const qint64 bookId = book->bookId;
    m_downloadingBookID = bookId;
    db.updateBookDownloadState(bookId, kStateDownloading);
    replaceService();
    ZVRDEBUG(QStringLiteral("download queue: next book %1").arg(bookId));
    m_downloadService->startDownload(bookId, m_downloadQueue.get(), this, receiptFor(bookId));
    // The screens showed it paused: they hear that it goes on.
    if (resumed.contains(bookId))
        updateAllViewContextWithBookID(bookId, kStateDownloading, 0);
}

QString ZVRDownloadManager::receiptFor(qint64 bookId) const {
    // A receipt the web service has refused since it was given goes with no download the
    // program starts by itself, but the one a start may ask with.
    if (const QString given = m_receipts.value(bookId); ZVRIAPManager::goesWithDownloads(given))
        return given;
    // A full copy paid on this device: the stored receipt goes with every attempt, also after
    // a restart, until the book has been downloaded whole.
    const auto book = ZVRDBAction::sharedDBAction().queryBookByID(bookId);
    if (!book || book->bookType != 1)
        return QString();
    return ZVRIAPManager::storedReceiptForBook(book->bookServerId);
}

void ZVRDownloadManager::startDownloadBook(qint64 bookId) {
    startBook(bookId, receiptFor(bookId));
}

void ZVRDownloadManager::startDownloadBook(qint64 bookId, const QString &receiptData) {
    if (!receiptData.isEmpty())
        m_receipts.insert(bookId, receiptData);
    startBook(bookId, receiptData.isEmpty() ? receiptFor(bookId) : receiptData);
}

void ZVRDownloadManager::startBook(qint64 bookId, const QString &receiptData) {
    m_pausedByNetwork.remove(bookId);
    if (m_downloadingBookID != -1)
        stopDownloadingBook(m_downloadingBookID);
    m_downloadingBookID = bookId;
    ZVRDBAction::sharedDBAction().updateBookDownloadState(bookId, kStateDownloading);
    if (!m_downloadService) {
        m_downloadService = std::make_unique<ZVRDownloadService>();
        m_downloadService->setDelegate(this);
    }
    ZVRLOG(QStringLiteral("download of book %1 started").arg(bookId));
    m_downloadService->startDownload(bookId, m_downloadQueue.get(), this, receiptData);
    updateAllViewContextWithBookID(bookId, kStateDownloading, 0);
}

void ZVRDownloadManager::stopDownloadingBook(qint64 bookId) {
    m_pausedByNetwork.remove(bookId);
    auto &db = ZVRDBAction::sharedDBAction();
    const auto requests = m_downloadQueue->operationsForBook(bookId);
    for (platform::HttpDownload *request : requests)
        m_downloadQueue->cancelOperation(request);
    // A download refused for its session and waiting for the re-login stays stopped.
    if (m_downloadService && m_downloadService->bookID == bookId)
        m_downloadService->dropDownload();
    const bool wasCurrent = bookId != -1 && bookId == m_downloadingBookID;
    if (requests.isEmpty() && !wasCurrent)
        return; // nothing of this book was running: its stored state stays as it is
    db.updateBookDownloadState(bookId, kStatePaused);
    db.updateBookDownloadSize(bookId, double(ZVRFileManager::getTempBookFileSize(bookId)));
    ZVRLOG(QStringLiteral("download of book %1 paused").arg(bookId));
    if (wasCurrent)
        m_downloadingBookID = -1;
    updateAllViewContextWithBookID(bookId, kStatePaused, 0);
}

void ZVRDownloadManager::stopAllDownloadingBook() {
    m_downloadQueue->cancelAllOperations();
    if (m_downloadService)
        m_downloadService->dropDownload();
    m_downloadingBookID = -1;
}

void ZVRDownloadManager::stopAllDownloadingBookByNoNetwork() {
    const qint64 current = m_downloadingBookID;
    if (current != -1) {
        stopDownloadingBook(current);
        // Paused by the network, not by the user: the queue takes it again when it returns.
        m_pausedByNetwork.insert(current);
    }
    stopAllDownloadingBook();
}

void ZVRDownloadManager::resetProgressDelegate(ZVRDownloadProgressDelegate *view) {
    // Only a QObject receiver is kept: it is forgotten when it is destroyed.
    m_progressDelegate = view;
    if (!m_progressDelegate.isQObject())
        m_progressDelegate = nullptr;
}

void ZVRDownloadManager::setProgress(qint64 bookId, qint64 bytesReceived, qint64 bytesExpected) {
    if (ZVRDownloadProgressDelegate *d = m_progressDelegate.get())
        d->setProgress(bookId, bytesReceived, bytesExpected);
}

QString ZVRDownloadManager::failureMessage(int errorCode) {
    const QString message = ZVRRequest::messageForErrorCode(ZVRErrorCode(errorCode));
    return message.isEmpty() || errorCode == 0
               ? ZVRRequest::messageForErrorCode(ZVRErrorCode::RequestFailed)
               : message;
}

void ZVRDownloadManager::updateAllViewContextWithBookID(qint64 bookId, int downloadStatus,
                                                        int errorCode) {
    ZVREventManager::FireEvent(
        this, ZVREventManager::BookDownloadStatusDidChangedNotification,
        ZVREventManager::downloadStatusInfo(bookId, downloadStatus, errorCode));
}

void ZVRDownloadManager::updateAllViewContextWithBookID(qint64 bookId, int downloadStatus) {
    updateAllViewContextWithBookID(bookId, downloadStatus, 0);
}

void ZVRDownloadManager::finishCurrentIfItIs(qint64 bookId) {
    if (bookId == m_downloadingBookID)
        m_downloadingBookID = -1;
}

void ZVRDownloadManager::markFailed(qint64 bookId, ZVRErrorCode errorCode) {
    if (errorCode == ZVRErrorCode::Success)
        errorCode = ZVRErrorCode::RequestFailed;
    const int code = int(errorCode);
    ZVRDBAction::sharedDBAction().updateBookDownloadState(bookId, kStateFailed);
    ZVRLOG(QStringLiteral("download of book %1 failed with code %2").arg(bookId).arg(code));
    finishCurrentIfItIs(bookId);
    updateAllViewContextWithBookID(bookId, kStateFailed, code);
}

void ZVRDownloadManager::requestDidSuccess(const std::shared_ptr<ZVRDownload> &download) {
    if (!download || download->bookId < 0)
        return;
    const qint64 bookId = download->bookId;
    const bool wasCurrent = bookId == m_downloadingBookID || m_downloadingBookID == -1;
    auto &db = ZVRDBAction::sharedDBAction();
    const auto book = db.queryBookByID(bookId);
    const QString path = archivePath(bookId);
    const qint64 fileBytes = QFileInfo(path).size();
    const double storedMegabytes = book ? book->bookSize : 0.0;

    bool whole = false;
    if (storedMegabytes > 0) {
        // The stored size is bytes / 1024 / 1024 as a double: compare whole bytes.
        whole = std::llround(storedMegabytes * ZVRDownloadService::kBytesPerMegabyte) == fileBytes;
    } else if (ZVRZipArchive::canOpen(path)) {
        // The answer did not say its length: an archive that opens is taken as it is.
        whole = true;
    } else {
        ZVRLOG(QStringLiteral("book %1: an answer of unknown length that is not an archive")
                   .arg(bookId));
        QFile::remove(path);
        markFailed(bookId, ZVRErrorCode::RequestFailed);
        return;
    }

    if (whole) {
        m_wrongSize.remove(bookId);
        m_receipts.remove(bookId);
        // A paid full copy has arrived: the receipt that stood for it has done its work.
        if (book && book->bookType == 1)
            ZVRIAPManager::receiptDelivered(book->bookServerId);
        if (storedMegabytes <= 0)
            db.updateBookSize(bookId, double(fileBytes) / ZVRDownloadService::kBytesPerMegabyte);
        db.updateBookDownloadFinish(bookId,
                                    double(fileBytes) / ZVRDownloadService::kBytesPerMegabyte);
        ZVRLOG(QStringLiteral("book %1 downloaded: %2 bytes").arg(bookId).arg(fileBytes));
        updateAllViewContextWithBookID(bookId, kStateDownloaded, 0);
        ZVRReadingStateUpload::shared().updateUserInfoFromServer();
    } else if (m_wrongSize.contains(bookId)) {
        // The second wrong archive in a row: downloading it again would only repeat this.
        m_wrongSize.remove(bookId);
        QFile::remove(path);
        markFailed(bookId, ZVRErrorCode::RequestFailed);
        return;
    } else {
        ZVRLOG(QStringLiteral("book %1: archive of %2 bytes, %3 MB announced; waiting again")
                   .arg(bookId)
                   .arg(fileBytes)
                   .arg(storedMegabytes, 0, 'f', 6));
        m_wrongSize.insert(bookId);
        QFile::remove(path);
        db.updateBookDownloadState(bookId, kStateWaiting);
    }

    if (wasCurrent) {
        m_downloadingBookID = -1;
        startDownloadTopTask();
    }
    platform::NotificationCenter::defaultCenter().post(DownloadFinishedNotification);
}

void ZVRDownloadManager::requestDidFailed(const std::shared_ptr<ZVRDownload> &download) {
    if (!download || download->bookId < 0)
        return;
    // A withdrawn book is the book's state, for every screen that asks what its payment is.
    if (ZVRAnswerReading::isWithdrawal(int(download->errorCode)))
        if (const auto book = ZVRDBAction::sharedDBAction().queryBookByID(download->bookId);
            book && book->bookType != 2)
            ZVRKeptReceipts::noteWithdrawn(book->bookServerId, int(download->errorCode));
    // A receipt went with it: the purchase manager hears the answer (a refusal is counted)
    // before the screens hear of the failure.
    ZVRIAPManager::downloadFailed(download->receiptData, download->errorCode, download->httpStatus);
    markFailed(download->bookId, download->errorCode);
}

void ZVRDownloadManager::startUnzipTask() {
    const auto books = ZVRDBAction::sharedDBAction().queryAllUnzipedBook();
    for (const auto &book : books) {
        const qint64 bookId = book->bookId;
        // The destructor waits for running tasks, so `this` outlives each of them; a result that
        // arrives after the manager is gone is dropped with its event.
        m_unzipQueue.start([this, bookId] {
            const bool ok = ZVRFileManager::unzipBook(bookId);
            QMetaObject::invokeMethod(
                this,
                [this, bookId, ok] {
                    auto &db = ZVRDBAction::sharedDBAction();
                    if (ok) {
                        db.updateBookDownloadState(bookId, kStateUnpacked);
                        updateAllViewContextWithBookID(bookId, kStateUnpacked, 0);
                    } else {
                        ZVRLOG(QStringLiteral("book %1 did not unpack").arg(bookId));
                        db.updateBookDownloadState(bookId, kStateFailed);
                    }
                },
                Qt::QueuedConnection);
        });
    }
}

void ZVRDownloadManager::stopAllUnzipingBook() {
    m_unzipQueue.clear();
}

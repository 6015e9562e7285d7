/*
 * Delivers paid books that no screen took. deliver() asks the single-book query for a server id,
 * and its success hands the record to take(), which builds a delivered-variant order for
 * ZVRBookTaker and emits delivered. m_asking holds the ids whose query is running, so a repeated
 * deliver() for one of them does nothing until onEnd clears it. m_tried holds the stored-receipt
 * books already tried in this run, so deliverStoredPurchases() tries each once unless an unreached
 * query removed it. The constructor subscribes to the web service's answers-again notification,
 * and the destructor unsubscribes with the same key.
 */
#include "Logic/Store/ZVRPurchaseDelivery.h"

#include "Logic/Reading/ZVRServiceCall.h"
#include "Logic/Reading/ZVRTrialBar.h"
#include "Logic/Store/ZVRBookTaker.h"
#include "Models/Requests/ZVRBookByIdRequest.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRBookDownload.h"
#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Presentation.h"
#include "Services/ZVRBookByIdService.h"
#include "Services/ZVRDownloadManager.h"
#include "Services/ZVRIAPManager.h"
#include "Services/ZVRService.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRSharedValues.h"

#include <QPointer>
#include <QUrl>

ZVRPurchaseDelivery::ZVRPurchaseDelivery(QObject *parent) : QObject(parent) {
    platform::NotificationCenter::defaultCenter().addObserver(
        this, ZVRService::AnswersAgainNotification,
        [this](const platform::Notification &) { webServiceAnswersAgain(); });
}

ZVRPurchaseDelivery::~ZVRPurchaseDelivery() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void ZVRPurchaseDelivery::webServiceAnswersAgain() {
    ZVRLOG(QStringLiteral("the web service answers again: paid purchases go on"));
    ZVRIAPManager::shareInstance().verifyOrder();
    deliverStoredPurchases();
}

void ZVRPurchaseDelivery::deliver(qint64 bookServerId, const QString &receipt) {
    // Returns for an id of zero or less, an id whose record is already being asked for, or a book
    // whose full copy is already stored, so one purchase has at most one query running.
    if (bookServerId <= 0 || m_asking.contains(bookServerId) ||
        ZVRTrialBar::storedFullCopy(bookServerId))
        return;
    // Marked before the query goes out; onEnd removes it.
    m_asking.insert(bookServerId);
    auto *call = new ZVRServiceCall<ZVRBookByIdService, ZVRBookByIdRequest>(this);
    call->onSuccess = [this, bookServerId, receipt](const std::shared_ptr<ZVRBookByIdRequest> &r) {
        // The id check keeps a reply for another book from being taken under this purchase's
        // receipt.
        if (r->book && r->book->bookServerId == bookServerId)
            take(r->book, receipt);
        else
            ZVRLOG(QStringLiteral("book %1 was not found for its purchase").arg(bookServerId));
    };
    call->onFailure = [this, bookServerId](const std::shared_ptr<ZVRBookByIdRequest> &r) {
        ZVRLOG(QStringLiteral("the record of paid book %1 could not be read (code %2)")
                   .arg(bookServerId)
                   .arg(int(r->errorCode)));
        // Not reached: the next network report tries again.
        if (r->errorCode == ZVRErrorCode::RequestFailed)
            m_tried.remove(bookServerId);
    };
    // Clearing the mark lets a later deliver() for the same id ask again.
    call->onEnd = [this, bookServerId] { m_asking.remove(bookServerId); };
    auto request = std::make_shared<ZVRBookByIdRequest>();
    request->bookId = bookServerId;
    call->service()->getBookById(request);
    call->watchEnd();
}

void ZVRPurchaseDelivery::deliverStoredPurchases() {
    for (const qint64 book : ZVRIAPManager::booksOfStoredReceipts()) {
        if (m_tried.contains(book) || ZVRTrialBar::storedFullCopy(book))
            continue;
        // The book is marked even when deliver() returns at once because a query for it is
        // running, so this sweep does not send it twice.
        m_tried.insert(book);
        deliver(book, ZVRIAPManager::storedReceiptForBook(book));
    }
    // A paid full copy whose download failed (its receipt is kept until it arrives whole) is
    // not left failed: the download goes again, with the receipt.
    if (ZVRSharedValues::shared().currentNetworkStatus != 2)
        return;
    auto &downloads = ZVRDownloadManager::share();
    for (const qint64 book : ZVRIAPManager::booksOfKeptReceipts()) {
        const auto full = ZVRTrialBar::storedFullCopy(book);
        // Skips a book with no stored full copy, one whose download did not fail, and the book
        // being downloaded now.
        if (!full || full->bookDownload->downloadState != ZVRDownloadManager::kStateFailed ||
            downloads.downloadingBookID() == full->bookId)
            continue;
        ZVRLOG(QStringLiteral("paid book %1 is downloaded again").arg(book));
        // The book downloading now goes on; this one waits its turn.
        if (downloads.downloadingBookID() == -1) {
            downloads.startDownloadBook(full->bookId);
        } else {
            // The waiting state is written both to the database and to every view showing the
            // book, so the stored state and the screens agree.
            ZVRDBAction::sharedDBAction().updateBookDownloadState(
                full->bookId, ZVRDownloadManager::kStateWaiting);
            downloads.updateAllViewContextWithBookID(full->bookId,
                                                     ZVRDownloadManager::kStateWaiting);
        }
    }
}

void ZVRPurchaseDelivery::take(const std::shared_ptr<ZVRBook> &book, const QString &receipt) {
    // A screen may have taken it while the record was on its way.
    if (ZVRTrialBar::storedFullCopy(book->bookServerId))
        return;
    ZVRBookTaker::Order order;
    order.variant = ZVRBookTaker::Variant::Delivered;
    // The publisher, translator and readable version are set on the copy after copy(), and
    // bookType is forced to 1 whatever the record held.
    order.book = book->copy();
    order.book->bookPublisher = book->bookPublisher;
    order.book->transtor = book->transtor;
    order.book->readableVersion = book->readableVersion;
    order.book->bookType = 1;
    if (!book->bookThumbnailURL.isEmpty())
        order.cover = platform::Presentation::images().cachedImage(QUrl(book->bookThumbnailURL));
    // With no thumbnail URL, or none in the image cache, the cover stays null and the order is
    // marked as having a placeholder cover.
    order.coverIsPlaceholder = order.cover.isNull();
    order.receipt = receipt;
    // On Wi-Fi it starts now; otherwise it waits in the queue.
    order.startDownload = ZVRSharedValues::shared().currentNetworkStatus == 2;
    const ZVRBookTaker::Result result = ZVRBookTaker::take(order);
    // On failure nothing is emitted, and a stored-receipt book stays in m_tried, so this run does
    // not try it again.
    if (!result.ok) {
        ZVRLOG(QStringLiteral("paid book %1 could not be taken").arg(book->bookServerId));
        return;
    }
    ZVRLOG(QStringLiteral("paid book %1 delivered as book %2")
               .arg(book->bookServerId)
               .arg(result.bookId));
    emit delivered(book->bookServerId, result.bookId);
}

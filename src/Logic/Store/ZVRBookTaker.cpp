/*
 * Brings a store book onto the device for every screen that takes one, in one fixed order inside
 * take(): optional deletion of the trial copy, the local id, cover and record saved together, then
 * the reading state, the download and, for the hub, the trial's cover handed over and its data
 * deleted. localIdFor() and storeCover() are the id and cover steps, public so callers can run
 * them alone. The helpers read shared singletons: the database action, the download manager, the
 * file manager and user defaults.
 */
#include "Logic/Store/ZVRBookTaker.h"

#include "Models/Requests/ZVRBookState.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRBookDownload.h"
#include "Models/ZVRCurrentBookState.h"
#include "Platform/Folders.h"
#include "Platform/Log.h"
#include "Platform/UserDefaults.h"
#include "Services/ZVRDownloadManager.h"
#include "Utils/ZVRCommon.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRDataBase.h"
#include "Utils/ZVRFileManager.h"

#include <QBuffer>
#include <QFile>

namespace {

// An empty or absent account id gives "0", so a reading state always has an account value.
QString accountOrZero() {
    const QString id = platform::UserDefaults::standard().stringForKey(QStringLiteral("accountID"));
    return id.isEmpty() ? QStringLiteral("0") : id;
}

bool signedIn() {
    return ZVRCommon::isAccountLogin();
}

// Besides building the path, e.g. "<folder of 42>/42Image", this makes sure the book's folder
// exists before the cover is written.
QString coverPath(qint64 bookId) {
    ZVRFileManager::getBookSavePath(bookId); // creates the folder
    return ZVRFileManager::getBookCoverFilePath(bookId, QStringLiteral("%1Image").arg(bookId));
}

// Deletes a stored copy's data, stopping its download first (a running download would write
// into the folder of a book that is gone).
void deleteStoredCopy(qint64 bookId) {
    auto &downloads = ZVRDownloadManager::share();
    if (downloads.downloadingBookID() == bookId)
        downloads.stopDownloadingBook(bookId);
    ZVRFileManager::removeBookTempPartFile(bookId);
    ZVRCommon::deleteBookData(bookId);
}

} // namespace

// A stored copy with the same server id and type keeps its id; otherwise the id is one past the
// highest stored id, e.g. highest 7 gives 8. `wasStored` may be null when the caller does not need
// it.
qint64 ZVRBookTaker::localIdFor(qint64 serverId, int bookType, bool *wasStored) {
    auto &db = ZVRDBAction::sharedDBAction();
    if (const auto stored = db.queryBookByServerID(serverId, bookType)) {
        if (wasStored)
            *wasStored = true;
        return stored->bookId;
    }
    if (wasStored)
        *wasStored = false;
    return db.getMaxBookID() + 1;
}

// Encodes into memory first, so a null picture, a failed encode or an empty result returns false
// without touching the file; the bytes go to disk in one atomic write.
bool ZVRBookTaker::storeCover(qint64 bookId, const QImage &cover) {
    if (cover.isNull())
        return false;
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!cover.save(&buffer, "JPEG", 100) || jpeg.isEmpty())
        return false;
    return platform::Folders::writeFileAtomically(coverPath(bookId), jpeg, true);
}

ZVRBookTaker::Result ZVRBookTaker::take(const Order &order) {
    Result result;
    // Without a book or with a server id of 0 or less, the default result comes back: ok false, id
    // -1.
    if (!order.book || order.book->bookServerId <= 0) {
        ZVRLOG(QStringLiteral("taking a book without a server id: nothing taken"));
        return result;
    }
    auto &db = ZVRDBAction::sharedDBAction();
    const bool hub = order.variant == Variant::HubFullCopyOfTrial;
    std::shared_ptr<ZVRBook> copy = order.book->copy();
    // The fields copy() leaves out but the record keeps.
    copy->bookPublisher = order.book->bookPublisher;
    copy->transtor = order.book->transtor;
    copy->readableVersion = order.book->readableVersion;
    // -1 for every variant but the hub's, which keeps the cover hand-over at the end from running.
    const qint64 trialId = hub ? order.book->bookId : -1;
    if (hub)
        copy->bookType = 1;
    // Every type other than 2 becomes 1, e.g. 3 gives 1; the hub's copy is already 1.
    if (copy->bookType != 2)
        copy->bookType = 1;

    // 1. Taking the page's full copy deletes the trial copy's data, found at this moment.
    if (order.variant == Variant::Page && copy->bookType == 1) {
        // The trial is the stored record with the same server id and type 2.
        if (const auto trial = db.queryBookByServerID(copy->bookServerId, 2))
            deleteStoredCopy(trial->bookId);
    }

    // 2.-4. The id, the cover and the record, with nothing in between.
    bool saved = false;
    ZVRDataBase::share().runAsUnit([&] {
        // The id is read inside the unit, right before the record that takes it is saved.
        result.bookId = localIdFor(copy->bookServerId, copy->bookType, &result.wasStored);
        copy->bookId = result.bookId;
        // Every taken copy is saved with a new download record in state 0.
        auto download = std::make_shared<ZVRBookDownload>();
        download->downloadState = 0;
        copy->bookDownload = download;
        // The hub stores no picture here; its cover is the trial's file, copied at the end.
        if (!hub) {
            if (!storeCover(result.bookId, order.cover))
                ZVRLOG(QStringLiteral("the cover of book %1 was not stored").arg(result.bookId));
            else if (!order.coverIsPlaceholder)
                db.updateBookThumbnailURL(result.bookId);
        }
        saved = db.saveBook(*copy);
        return saved;
    });
    // On a failed save no reading state is written and no download starts; the result carries id
    // -1 and ok false.
    if (!saved) {
        ZVRLOG(QStringLiteral("book %1 could not be saved").arg(copy->bookServerId));
        result.bookId = -1;
        return result;
    }

    // 5. The reading state.
    if (order.variant == Variant::PurchasedItem && order.serverState) {
        ZVRBookState state = *order.serverState;
        db.saveServerBookState(state);
    } else {
        ZVRCurrentBookState state;
        state.bookId = result.bookId;
        state.serverBookId = copy->bookServerId;
        state.accountId = accountOrZero();
        state.lastOprationTime = ZVRCommon::currentTimeStr();
        db.saveCurrentState(state);
    }

    // 6. The download.
    if (order.startDownload) {
        // The receipt is kept only for PagePaidWithoutAccount, RestoredWithoutAccount, Delivered
        // and a hub take with nobody signed in; an empty receipt uses the download call without
        // one.
        QString receipt = order.receipt;
        if (hub && signedIn())
            receipt.clear();
        if (order.variant == Variant::Page || order.variant == Variant::PurchasedItem)
            receipt.clear();
        if (receipt.isEmpty())
            ZVRDownloadManager::share().startDownloadBook(result.bookId);
        else
            ZVRDownloadManager::share().startDownloadBook(result.bookId, receipt);
    }

    // Skipped when the full copy was given the trial's own local id. A trial cover that cannot be
    // opened is not copied, but the trial is still deleted.
    if (hub && trialId >= 0 && trialId != result.bookId) {
        // The trial's cover becomes the full copy's, then the trial goes.
        QFile trialCover(
            ZVRFileManager::getBookCoverFilePath(trialId, QStringLiteral("%1Image").arg(trialId)));
        if (trialCover.open(QIODevice::ReadOnly))
            platform::Folders::writeFileAtomically(coverPath(result.bookId), trialCover.readAll(),
                                                   true);
        deleteStoredCopy(trialId);
        // Deleting the trial drops the price row of its server id, which the full copy shares.
        db.saveBookPrice(*copy);
    }
    result.ok = true;
    return result;
}

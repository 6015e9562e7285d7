/*
 * Answers questions about the stored purchase rows that hold a receipt, and changes them: it keeps
 * a new receipt, deletes a book's rows without an order once the book is delivered, and counts a
 * refusal heard at a download. Two process-wide tables remember, for the current run, the receipts
 * refused at a download and the books answered with a withdrawal; beginRun empties both. Every
 * query reads the rows afresh and filters them through these tables, and goesByItself is the rule
 * for whether a receipt travels with a download unasked.
 */
#include "Services/ZVRKeptReceipts.h"

#include "Models/Requests/ZVRRequest.h"
#include "Models/ZVRPurchaseData.h"
#include "Platform/Log.h"
#include "Services/ZVRAnswerReading.h"
#include "Utils/ZVRDBAction.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

// Receipts the web service refused at a download in this run.
QSet<QString> &refusedAtDownloadThisRun() {
    static QSet<QString> receipts;
    return receipts;
}

// Books (server ids) whose download the web service answered with a withdrawal in this run,
// with its code.
QHash<qint64, int> &withdrawnThisRun() {
    static QHash<qint64, int> books;
    return books;
}

// Whether the program sends a kept receipt with a download by itself.
bool goesByItself(const ZVRPurchaseData &row) {
    // A receipt refused at a download, or a book withdrawn, in this run holds every such row back,
    // whatever its counted refusals.
    if (refusedAtDownloadThisRun().contains(row.receiptData) ||
        withdrawnThisRun().contains(ZVRKeptReceipts::bookIdOfProduct(row.productId)))
        return false;
    // A row never refused always goes. A row without an order keeps going below kMaxRefusals,
    // because its download is its only question. A row with an order stops at its first refusal.
    // For example, refusals 1 gives false with an order and true without one.
    return row.refusals == 0 ||
           (row.orderId.isEmpty() && row.refusals < ZVRKeptReceipts::kMaxRefusals);
}

auto keptRows() {
    return ZVRDBAction::sharedDBAction().selectPurchaseDataWithReceipt();
}

// The books (server ids) of the receipts that go with downloads by themselves and pass `take`,
// each once, in the order stored.
template <typename Take> QList<qint64> booksGoingByThemselves(Take take) {
    QList<qint64> books;
    for (const auto &row : keptRows()) {
        const qint64 book = ZVRKeptReceipts::bookIdOfProduct(row->productId);
        // A product identifier without three parts gives book 0, which is skipped. The contains
        // check keeps each book's first stored position.
        if (goesByItself(*row) && take(*row) && book > 0 && !books.contains(book))
            books.append(book);
    }
    return books;
}

} // namespace

void ZVRKeptReceipts::beginRun() {
    refusedAtDownloadThisRun().clear();
    withdrawnThisRun().clear();
}

void ZVRKeptReceipts::noteWithdrawn(qint64 bookServerId, int code) {
    // Only positive ids with a code that reads as a withdrawal are noted; a later note for the
    // same book replaces its code, and withdrawalOf gives 0 for none.
    if (bookServerId > 0 && ZVRAnswerReading::isWithdrawal(code))
        withdrawnThisRun().insert(bookServerId, code);
}

int ZVRKeptReceipts::withdrawalOf(qint64 bookServerId) {
    return withdrawnThisRun().value(bookServerId, 0);
}

QString ZVRKeptReceipts::withdrawnMessage(int code) {
    return ZVRErrorCode(code) == ZVRErrorCode::WithdrawnByRegulation
               ? ZVRRequest::messageForErrorCode(ZVRErrorCode::WithdrawnByRegulation)
               : QStringLiteral("该图书已下架，请您浏览其它图书");
}

qint64 ZVRKeptReceipts::bookIdOfProduct(const QString &productId) {
    const QStringList parts = productId.split(QLatin1Char('.'));
    // For example, "a.b.42" gives 42, while "a.42" gives 0; a last part that is not a number also
    // gives 0 through toLongLong.
    return parts.size() == 3 ? parts.last().toLongLong() : 0;
}

ZVRKeptReceipts::KeptPayment ZVRKeptReceipts::keptPaymentOf(qint64 bookServerId) {
    KeptPayment kept = KeptPayment::None;
    if (bookServerId <= 0)
        return kept;
    for (const auto &row : keptRows()) {
        if (bookIdOfProduct(row->productId) != bookServerId)
            continue;
        // A receipt refused at a download in this run is refused, though its verification
        // (a row with an order) has not said so.
        const bool refusedNow = refusedAtDownloadThisRun().contains(row->receiptData);
        // GivenUp wins over a refusal in this run. Across the book's rows, std::min keeps the
        // state declared first in KeptPayment.
        const KeptPayment k = row->refusals >= kMaxRefusals     ? KeptPayment::GivenUp
                              : row->refusals > 0 || refusedNow ? KeptPayment::Refused
                                                                : KeptPayment::Waiting;
        kept = kept == KeptPayment::None ? k : std::min(kept, k);
    }
    // Withdrawn replaces the result only when the book has a kept row; with none, None stands.
    if (kept != KeptPayment::None && withdrawnThisRun().contains(bookServerId))
        return KeptPayment::Withdrawn;
    return kept;
}

bool ZVRKeptReceipts::goesWithDownloads(const QString &receipt) {
    if (receipt.isEmpty() || refusedAtDownloadThisRun().contains(receipt))
        return false;
    bool kept = false;
    for (const auto &row : keptRows()) {
        if (row->receiptData != receipt)
            continue;
        if (goesByItself(*row))
            return true;
        kept = true;
    }
    // A receipt that no row holds goes. One held only by rows that may not go by themselves does
    // not.
    return !kept;
}

QString ZVRKeptReceipts::storedReceiptForBook(qint64 bookServerId) {
    QString found;
    if (bookServerId <= 0)
        return found;
    for (const auto &row : keptRows()) {
        if (bookIdOfProduct(row->productId) != bookServerId || !goesByItself(*row))
            continue;
        // A row never refused is returned at once. Otherwise the first stored row that may still
        // go is returned, or a null string when there is none.
        if (row->refusals == 0)
            return row->receiptData;
        if (found.isNull())
            found = row->receiptData;
    }
    return found;
}

QList<qint64> ZVRKeptReceipts::booksOfStoredReceipts() {
    return booksGoingByThemselves([](const ZVRPurchaseData &row) { return row.orderId.isEmpty(); });
}

QList<qint64> ZVRKeptReceipts::booksOfKeptReceipts() {
    return booksGoingByThemselves([](const ZVRPurchaseData &) { return true; });
}

// Ignores this run's refusals and withdrawals. It picks the book's row without an order that has
// the fewest refusals, the first stored one on a tie, and returns a null string when there is
// none.
QString ZVRKeptReceipts::receiptWithoutOrder(qint64 bookServerId) {
    std::shared_ptr<ZVRPurchaseData> least;
    for (const auto &row : keptRows())
        if (row->orderId.isEmpty() && bookIdOfProduct(row->productId) == bookServerId &&
            (!least || row->refusals < least->refusals))
            least = row;
    return least ? least->receiptData : QString();
}

bool ZVRKeptReceipts::keep(const QString &productId, const QString &receipt,
                           const QString &accountId) {
    if (receipt.isEmpty() || productId.isEmpty())
        return false;
    ZVRPurchaseData row;
    row.receiptData = receipt;
    row.status = 1;
    row.accountId = accountId;
    row.productId = productId;
    // A row of this product and account that holds another receipt keeps it: either delivers.
    if (!ZVRDBAction::sharedDBAction().insertPurchaseData(row)) {
        ZVRLOG(QStringLiteral("a paid purchase could not be stored"));
        return false;
    }
    return true;
}

QStringList ZVRKeptReceipts::delivered(qint64 bookServerId) {
    QStringList receipts;
    if (bookServerId <= 0)
        return receipts;
    auto &db = ZVRDBAction::sharedDBAction();
    for (const auto &stored : keptRows()) {
        // Rows with an order are left to wait for their confirmation. Each row of the book without
        // an order is deleted and its receipt returned; the delete's result is not checked.
        if (!stored->orderId.isEmpty() || bookIdOfProduct(stored->productId) != bookServerId)
            continue;
        db.deletePurchaseData(*stored);
        receipts.append(stored->receiptData);
    }
    return receipts;
}

int ZVRKeptReceipts::countDownloadRefusal(const QString &receipt) {
    auto &db = ZVRDBAction::sharedDBAction();
    int refusals = 0;
    bool kept = false;
    for (const auto &row : keptRows()) {
        if (row->receiptData != receipt)
            continue;
        kept = true;
        // A row with an order is asked about by its verification; without one, the download
        // was the question.
        if (row->orderId.isEmpty())
            refusals = std::max(refusals, db.purchases().countRefusal(*row));
    }
    if (kept) {
        // Noted even when every row has an order, so keptPaymentOf reads it as refused and
        // goesByItself holds it back for the rest of the run.
        refusedAtDownloadThisRun().insert(receipt);
        ZVRLOG(QStringLiteral("the web service refused a kept receipt at its download (%1 times)")
                   .arg(refusals));
    }
    return refusals;
}

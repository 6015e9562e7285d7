// The purchase side of the loopback web service: orders, product identifiers, the check of the
// sandbox store's receipts, restores, and the store's products catalogue of the paid books.

#include "support/LoopbackJson.h"
#include "support/LoopbackServer.h"
#include "support/LoopbackServerState.h"

#include "Platform/Folders.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>

namespace zvrtest {

namespace {

// The book of a product identifier: three "."-separated parts, the last one the book's id.
qint64 bookOfProduct(const QString &productId) {
    // "zevrin.book.42" gives 42. "a.b" or "a.b.c.d" gives 0, and so does a non-numeric last part,
    // because toLongLong returns 0 when it fails.
    const QStringList parts = productId.split(QLatin1Char('.'));
    return parts.size() == 3 ? parts.last().toLongLong() : 0;
}

// A book with a discount type set sells at its discount price; otherwise at its list price.
double storePrice(const ServerBook &b) {
    return b.discountType != 0 ? b.discountPriceUSD : b.priceUSD;
}

} // namespace

// A receipt is base64 of a JSON object whose "payload" is a JSON text and whose "signature" is the
// lowercase hex HMAC-SHA256 of that text's bytes under receiptKey, the form makeReceipt builds. It
// is turned down when there is no key or no receipt, when the base64 does not decode, when either
// field is missing, when the signature does not match, or when the product or transaction id is
// missing.
std::optional<LoopbackServer::State::Receipt>
LoopbackServer::State::checkReceipt(const QByteArray &receiptBase64) const {
    if (receiptKey.isEmpty() || receiptBase64.isEmpty())
        return std::nullopt;
    const auto decoded =
        QByteArray::fromBase64Encoding(receiptBase64, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const QJsonObject outer = QJsonDocument::fromJson(*decoded).object();
    const QByteArray payload = outer.value("payload").toString().toUtf8();
    const QByteArray signature = outer.value("signature").toString().toLatin1();
    if (payload.isEmpty() || signature.isEmpty())
        return std::nullopt;
    const QByteArray expected =
        QMessageAuthenticationCode::hash(payload, receiptKey, QCryptographicHash::Sha256).toHex();
    // Constant-time comparison of the two digests.
    if (expected.size() != signature.size())
        return std::nullopt;
    int diff = 0;
    for (int i = 0; i < expected.size(); ++i)
        diff |= expected[i] ^ signature[i];
    if (diff != 0)
        return std::nullopt;
    // A payload that is not a JSON object leaves every field empty, which the check below then
    // turns down.
    const QJsonObject p = QJsonDocument::fromJson(payload).object();
    Receipt r;
    r.productId = p.value("product_id").toString();
    r.transactionId = p.value("transaction_id").toString();
    r.originalTransactionId = p.value("original_transaction_id").toString();
    // Without an original transaction, the purchase counts as its own original, as makeReceipt
    // writes it.
    if (r.originalTransactionId.isEmpty())
        r.originalTransactionId = r.transactionId;
    if (r.productId.isEmpty() || r.transactionId.isEmpty())
        return std::nullopt;
    return r;
}

// productId and transactionId are left untouched when the receipt fails.
bool LoopbackServer::State::verifyReceipt(const QByteArray &receipt, QString &productId,
                                          QString &transactionId) const {
    const auto r = checkReceipt(receipt);
    if (!r)
        return false;
    productId = r->productId;
    transactionId = r->transactionId;
    return true;
}

QJsonObject LoopbackServer::State::answerPurchase(const QString &path, const QJsonObject &b,
                                                  const QString &account, bool &known) {
    if (path == "/PayService.svc/order") {
        const QJsonArray items = b.value("items").toArray();
        // Only orders of exactly one item are taken; none or two items answer 6.
        if (items.size() != 1)
            return code(6);
        const qint64 bookId = toId(items.first().toObject().value("book_id"));
        if (!books.contains(bookId))
            return code(6);
        // A withdrawn book answers with its own withdrawal code instead of a generic one.
        if (books[bookId].withdrawnCode != 0)
            return code(books[bookId].withdrawnCode);
        // An account that already owns the book cannot order it again and gets 11.
        if (owned.value(account).contains(bookId))
            return code(11);
        // The counter is padded to six digits, so 7 gives "ZO000007" and 1234567 gives
        // "ZO1234567".
        const QString orderId = QStringLiteral("ZO%1").arg(nextOrderId++, 6, 10, QLatin1Char('0'));
        orders.insert(orderId, QJsonObject{{"order_id", orderId},
                                           {"accountId", account},
                                           {"bookId", bookId},
                                           {"price", toNumber(b.value("total_payments"))},
                                           {"paid", false}});
        // orderIds keeps the creation order, which the orders map keyed by text does not.
        orderIds.append(orderId);
        QJsonObject r = code(0);
        r["order_id"] = orderId;
        return r;
    }
    if (path == "/PayService.svc/IosProduct") {
        const qint64 bookId = toId(b.value("bookId"));
        if (!books.contains(bookId))
            return code(6);
        if (books[bookId].withdrawnCode != 0)
            return code(books[bookId].withdrawnCode);
        QJsonObject r = code(0);
        r["productId"] = LoopbackServer::productIdForBook(bookId);
        return r;
    }
    if (path == "/PayService.svc/IosPayResult") {
        // Valid when the order is the account's, the receipt's signature holds, it names the
        // product of the order's book, its transaction paid no other order and its purchase
        // belongs to no other account. Sending the same receipt for the same order again
        // answers 0 again.
        const QString orderId = b.value("order_id").toString();
        // Unknown orders and orders of other accounts answer the same 6.
        if (!orders.contains(orderId) || orders[orderId].value("accountId").toString() != account)
            return code(6);
        const auto receipt = checkReceipt(b.value("receipt_data").toString().toLatin1());
        if (!receipt)
            return code(4);
        const qint64 bookId = toId(orders[orderId].value("bookId"));
        if (receipt->productId != LoopbackServer::productIdForBook(bookId))
            return code(4);
        // Each transaction can pay only one order, though it can pay that order again.
        if (usedTransactions.contains(receipt->transactionId) &&
            usedTransactions[receipt->transactionId] != orderId)
            return code(4);
        // originalOwners ties an original purchase to its first account, so neither a payment nor
        // a restore can pass it to another.
        const QString owner = originalOwners.value(receipt->originalTransactionId);
        if (!owner.isEmpty() && owner != account)
            return code(4);
        usedTransactions[receipt->transactionId] = orderId;
        originalOwners[receipt->originalTransactionId] = account;
        // Marking the order paid and granting the book happen together, only after every check has
        // passed.
        orders[orderId]["paid"] = true;
        owned[account].insert(bookId);
        return code(0);
    }
    if (path == "/PayService.svc/IosRestore") {
        // Each item whose receipt holds, names the item's product of a known book and whose
        // purchase belongs to no other account gives the account that book.
        int count = 0;
        // Each item is judged on its own: a bad item is skipped, not fatal. Two items carrying the
        // same receipt both count, so successCount can exceed the number of books gained.
        for (const QJsonValue &v : b.value("list").toArray()) {
            const QJsonObject item = v.toObject();
            const auto receipt = checkReceipt(item.value("receiptData").toString().toLatin1());
            // The product the item claims has to be the one its signed receipt names.
            if (!receipt || receipt->productId != item.value("productId").toString())
                continue;
            // The book comes from the product id's shape, since a restore names no order.
            const qint64 bookId = bookOfProduct(receipt->productId);
            if (!books.contains(bookId))
                continue;
            const QString owner = originalOwners.value(receipt->originalTransactionId);
            if (!owner.isEmpty() && owner != account)
                continue;
            originalOwners[receipt->originalTransactionId] = account;
            owned[account].insert(bookId);
            ++count;
        }
        QJsonObject r = code(0);
        r["successCount"] = count;
        return r;
    }
    // known is written only here, set false when no path matches; the matched paths leave the
    // caller's value as it was.
    known = false;
    return code(5);
}

// Books with no positive store price, and withdrawn books, are left out of the products.
QJsonObject LoopbackServer::State::storeCatalogue() const {
    QJsonArray products;
    for (const ServerBook &book : books) {
        const double price = storePrice(book);
        if (price <= 0 || book.withdrawnCode != 0)
            continue;
        products.append(
            QJsonObject{{"productIdentifier", LoopbackServer::productIdForBook(book.id)},
                        {"localizedTitle", book.title},
                        {"localizedDescription", book.abstract},
                        {"price", price}});
    }
    return QJsonObject{{"products", products}};
}

// Builds a receipt in the exact form checkReceipt reads. It passes there only when key equals the
// server's receiptKey. The signature covers the compact payload bytes, which checkReceipt gets
// back by turning the stored payload string into UTF-8. The purchase date is written in UTC with
// an " Etc/GMT" suffix, and an empty original transaction id falls back to transactionId.
QByteArray LoopbackServer::makeReceipt(const QByteArray &key, const QString &productId,
                                       const QString &transactionId, const QDateTime &purchaseDate,
                                       const QString &originalTransactionId) {
    const QByteArray payload =
        QJsonDocument(
            QJsonObject{{"product_id", productId},
                        {"transaction_id", transactionId},
                        {"original_transaction_id",
                         originalTransactionId.isEmpty() ? transactionId : originalTransactionId},
                        {"purchase_date", purchaseDate.toUTC().toString("yyyy-MM-dd HH:mm:ss") +
                                              QStringLiteral(" Etc/GMT")},
                        {"quantity", 1},
                        {"bundle_id", "org.zevrin.reader"},
                        {"environment", "Sandbox"}})
            .toJson(QJsonDocument::Compact);
    const QByteArray signature =
        QMessageAuthenticationCode::hash(payload, key, QCryptographicHash::Sha256).toHex();
    return QJsonDocument(QJsonObject{{"payload", QString::fromUtf8(payload)},
                                     {"signature", QString::fromLatin1(signature)}})
        .toJson(QJsonDocument::Compact)
        .toBase64();
}

// The catalogue is built under the lock, so it reflects a single moment of the book list.
QJsonObject LoopbackServer::storeProductsCatalogue() const {
    std::lock_guard lock(m_mutex);
    return m_state->storeCatalogue();
}

// The lock is held only while the catalogue is built; writing the file happens outside it.
bool LoopbackServer::writeStoreProductsCatalogue(const QString &path) const {
    // Replaced whole: a program reading it meanwhile sees the old catalogue or the new one.
    return platform::Folders::writeFileAtomically(
        path, QJsonDocument(storeProductsCatalogue()).toJson(), true);
}

} // namespace zvrtest

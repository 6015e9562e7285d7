/*
 * Keeps pending purchases in ZVRPURCHASEDATA, each row with its order id, receipt, status,
 * account, product and a refusal count. purchaseFilter defines which rows a purchase stands for,
 * and insert, update, delete and countRefusal all share it. insertPurchaseData and countRefusal
 * run their read and write together inside runAsUnit.
 */
#include "Utils/Database/ZVRPurchaseStore.h"

#include "Models/ZVRPurchaseData.h"

using namespace zvrstore;

namespace {

// AccountId is not read here; only selectPurchaseDataWithReceipt fills it.
std::shared_ptr<ZVRPurchaseData> readPurchase(const Row &r) {
    auto p = std::make_shared<ZVRPurchaseData>();
    p->purchaseDataId = r.integer("PurchaseDataId");
    p->orderId = r.text("OrderId");
    p->receiptData = r.text("Receipt");
    p->status = int(r.integer("Status"));
    p->productId = r.text("ProductId");
    p->refusals = int(r.integer("Refusals"));
    return p;
}

// Which pending-purchase rows a purchase stands for: its order AND its account, and, for a
// purchase without an order id, its product too.
Filter purchaseFilter(const ZVRPurchaseData &p) {
    Filter f;
    // Null strings are bound as empty text so that they compare equal to stored empty values.
    // Example: no order id, product "p1" gives OrderId = '' AND AccountId = ? AND
    // IFNULL(ProductId, '') = 'p1'.
    f.add(QStringLiteral("OrderId = ?"), p.orderId.isNull() ? QStringLiteral("") : p.orderId);
    f.add(QStringLiteral("AccountId = ?"), p.accountId.isNull() ? QStringLiteral("") : p.accountId);
    if (p.orderId.isEmpty())
        f.add(QStringLiteral("IFNULL(ProductId, '') = ?"),
              p.productId.isNull() ? QStringLiteral("") : p.productId);
    return f;
}

} // namespace

// A purchase whose rows already exist goes through updatePurchaseData instead, so repeated calls
// do not add duplicate rows. That update may leave a paid row untouched.
bool ZVRPurchaseStore::insertPurchaseData(const ZVRPurchaseData &p) {
    return db().runAsUnit([&] {
        const Filter f = purchaseFilter(p);
        if (exists(QStringLiteral("SELECT 1 FROM ZVRPURCHASEDATA") + f.where(), f.values))
            return updatePurchaseData(p);
        return db().updateDB(QStringLiteral("INSERT INTO ZVRPURCHASEDATA (OrderId, Receipt, "
                                            "Status, AccountId, ProductId) VALUES (?,?,?,?,?)"),
                             {orEmpty(p.orderId), orEmpty(p.receiptData), p.status,
                              orEmpty(p.accountId), orEmpty(p.productId)});
    });
}

bool ZVRPurchaseStore::updatePurchaseData(const ZVRPurchaseData &p) {
    // Example: a row at status 1 with receipt "A" is not changed by an update carrying "B", but is
    // by one carrying "A". A row at any other status, or with an empty receipt, takes the new
    // receipt.
    Filter f = purchaseFilter(p);
    // A paid row keeps its receipt: it only takes the same receipt again.
    f.add(QStringLiteral("NOT (IFNULL(Status, 0) = 1 AND IFNULL(Receipt, '') <> '' AND "
                         "Receipt <> ?)"),
          orEmpty(p.receiptData));
    return db().updateDB(
        QStringLiteral("UPDATE ZVRPURCHASEDATA SET Status = ?, Receipt = ?, ProductId = ?") +
            f.where(),
        QVariantList{p.status, orEmpty(p.receiptData), orEmpty(p.productId)} + f.values);
}

bool ZVRPurchaseStore::deletePurchaseData(const ZVRPurchaseData &p) {
    const Filter f = purchaseFilter(p);
    return db().updateDB(QStringLiteral("DELETE FROM ZVRPURCHASEDATA") + f.where(), f.values);
}

// Example: two matching rows holding 1 and 3 refusals become 2 and 4, and 4 is returned. A failed
// increment, or a failed unit, returns -1.
int ZVRPurchaseStore::countRefusal(const ZVRPurchaseData &p) {
    int count = -1;
    const bool stored = db().runAsUnit([&] {
        const Filter f = purchaseFilter(p);
        if (!db().updateDB(
                QStringLiteral("UPDATE ZVRPURCHASEDATA SET Refusals = IFNULL(Refusals, 0) + 1") +
                    f.where(),
                f.values))
            return false;
        count = int(queryFirst(QStringLiteral("SELECT MAX(IFNULL(Refusals, 0)) AS n FROM "
                                              "ZVRPURCHASEDATA") +
                                   f.where(),
                               f.values, [](const Row &r) { return r.integer("n"); }));
        return true;
    });
    return stored ? count : -1;
}

// Every pending row of one account, in no set order.
PurchaseList ZVRPurchaseStore::selectAllPurchaseData(const QString &accountId) {
    return queryList(QStringLiteral("SELECT * FROM ZVRPURCHASEDATA WHERE AccountId = ?"),
                     {orEmpty(accountId)}, readPurchase);
}

PurchaseList ZVRPurchaseStore::selectPurchaseDataWithOrder(const QString &orderId,
                                                           const QString &accountId) {
    return queryList(
        QStringLiteral("SELECT * FROM ZVRPURCHASEDATA WHERE OrderId = ? AND AccountId = ?"),
        {orEmpty(orderId), orEmpty(accountId)}, readPurchase);
}

PurchaseList ZVRPurchaseStore::selectPurchaseDataWithProduct(const QString &productId,
                                                             const QString &accountId) {
    return queryList(
        QStringLiteral("SELECT * FROM ZVRPURCHASEDATA WHERE ProductId = ? AND AccountId = ?"),
        {orEmpty(productId), orEmpty(accountId)}, readPurchase);
}

PurchaseList ZVRPurchaseStore::selectPurchaseDataWithStatus(int status, const QString &accountId) {
    return queryList(
        QStringLiteral("SELECT * FROM ZVRPURCHASEDATA WHERE Status = ? AND AccountId = ?"),
        {status, orEmpty(accountId)}, readPurchase);
}

// Rows of every account whose receipt is neither empty nor the literal text '(null)', ordered by
// id. AccountId is filled so that the caller knows whose purchase each row is.
PurchaseList ZVRPurchaseStore::selectPurchaseDataWithReceipt() {
    return queryList(QStringLiteral("SELECT * FROM ZVRPURCHASEDATA WHERE IFNULL(Receipt, '') <> '' "
                                    "AND Receipt <> '(null)' ORDER BY PurchaseDataId"),
                     {}, [](const Row &r) {
                         auto p = readPurchase(r);
                         p->accountId = r.text("AccountId");
                         return p;
                     });
}

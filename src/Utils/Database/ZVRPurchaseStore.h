#pragma once

#include "Utils/Database/ZVRStoreSupport.h"

#include <QString>

class ZVRPurchaseData;

// Purchases that the server has not confirmed yet (ZVRPURCHASEDATA).
// Stateless; every statement runs on ZVRDataBase's serialised connection with bound values.
class ZVRPurchaseStore {
public:
    using BookPtr = zvrstore::BookPtr;
    using BookList = zvrstore::BookList;
    using NotePtr = zvrstore::NotePtr;
    using NoteList = zvrstore::NoteList;
    using PurchaseList = zvrstore::PurchaseList;
    using BookMarkList = zvrstore::BookMarkList;

    // A purchase is identified by its order id AND its account (and, for a purchase without an
    // order, its product id). A paid row (status 1) keeps its receipt: it is never overwritten
    // by a different one.
    bool insertPurchaseData(const ZVRPurchaseData &purchase);
    bool updatePurchaseData(const ZVRPurchaseData &purchase);
    bool deletePurchaseData(const ZVRPurchaseData &purchase);
    // The web service refused the purchase's receipt once more: its rows count it (the count
    // stays with the row, which is never deleted for it). The count now; -1 when it could not
    // be stored, 0 when no row stands for the purchase.
    int countRefusal(const ZVRPurchaseData &purchase);
    PurchaseList selectAllPurchaseData(const QString &accountId);
    PurchaseList selectPurchaseDataWithOrder(const QString &orderId, const QString &accountId);
    PurchaseList selectPurchaseDataWithProduct(const QString &productId, const QString &accountId);
    PurchaseList selectPurchaseDataWithStatus(int status, const QString &accountId);
    // The rows of every account that hold a receipt (not empty, not "(null)"), oldest first, each
    // with its account: what was paid on this device and has not been delivered or confirmed.
    PurchaseList selectPurchaseDataWithReceipt();
};

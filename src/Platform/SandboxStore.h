#pragma once

#include "Platform/StoreTypes.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace platform {

// Asks the user to confirm one payment (the UI layer shows a dialog with the product's title
// and price and the buttons "购买" and "取消"). The answer may come later, or never.
class PaymentConfirmation {
public:
    enum class Answer { Buy, Cancel };
    virtual ~PaymentConfirmation() = default;
    virtual void confirmPayment(const Product &product, std::function<void(Answer)> answer) = 0;
};

// The sandbox store behind ProductsRequest and PaymentQueue: what it sells, how it signs
// receipts, how payments are answered, and where it keeps its transactions.
//
// Products come from a catalogue file (JSON):
//   {"products": [{"productIdentifier": "zevrin.book.1002", "localizedTitle": "...",
//                  "localizedDescription": "...", "price": 1.99}, ...]}
// A receipt is the compact JSON text {"payload": P, "signature": S}, where P is the text of
//   {"product_id", "transaction_id", "original_transaction_id", "purchase_date", "quantity",
//    "bundle_id", "environment"}
// and S the lower-case hexadecimal HMAC-SHA256 of P's UTF-8 bytes under the receipt key of the
// configuration. The store cannot take payments without a catalogue file and a receipt key.
//
// Transactions not finished yet and the purchases made so far (what a restore brings back)
// belong to the store's account, not to one program's data, as on the platform: they are kept
// in "transactions.json" (0600, replaced atomically) of the user's store folder
// (Configuration::userFolder; by default "zevrin-sandbox-store" in the user's data home,
// $XDG_DATA_HOME or ~/.local/share), so a program starting on a fresh data folder restores
// them. A file that an earlier version kept under the documents folder ("StoreKit/
// transactions.json") is taken over into it once.
class SandboxStore {
public:
    struct Configuration {
        QString catalogueFile;
        QByteArray receiptKey;
        QString bundleIdentifier; // the program's when empty
        QString environment = QStringLiteral("Sandbox");
        QString userFolder; // the store account's folder; empty: the default (above)
    };
    static void configure(const Configuration &configuration);
    static const Configuration &configuration();
    // A catalogue file and a receipt key are configured.
    static bool isConfigured();

    // How payments are answered. Ask: the installed PaymentConfirmation asks the user (without
    // one, payments fail with code 1). The others stand in for the user and the store in tests:
    //   Approve, Cancel (code 2), Fail (failCode), NotAllowed (payments not allowed: code 4),
    //   Hold (the payment waits for approval: deferred, see resolveHeldPayments),
    //   NoAnswer (products requests never answer, payments stay purchasing).
    enum class Policy { Ask, Approve, Cancel, Fail, NotAllowed, Hold, NoAnswer };
    static void setPolicy(Policy policy, int failCode = 0);
    static Policy policy();
    static int failCode();
    // The confirmation the Ask policy uses (not owned; null: none).
    static void setConfirmation(PaymentConfirmation *confirmation);
    static PaymentConfirmation *confirmation();
    // A restore that fails with this code (none: restores work).
    static void setRestoreFailure(std::optional<int> code);
    static std::optional<int> restoreFailure();

    // The products of the catalogue file; none when it cannot be read.
    static std::optional<QList<Product>> loadCatalogue();
    // The signed receipt of a payload (see above).
    static QByteArray signReceipt(const QJsonObject &payload);
    // Checks a receipt's signature under the configured key; gives its payload when it holds.
    static std::optional<QJsonObject> verifyReceipt(const QByteArray &receipt);
    // The store account's folder and the file in it where the queue keeps its transactions.
    static QString userFolder();
    static QString stateFilePath();
    // Takes the transactions file an earlier version kept under the program's documents folder
    // into the user's store folder (merged with what is there: every transaction and purchase
    // of both, the transaction counter of the further one) and removes it once that is written.
    // The queue does it before it loads.
    static void takeOverEarlierState();

    // A purchase the store's account made before (on another device): a restore brings it back.
    static void addPastPurchase(const QString &productIdentifier);

    // Test hook: the default queue goes (as when the program ends: what is on disk stays),
    // the policy goes back to Ask and the confirmation is forgotten. The configuration stays.
    static void reset();
};

} // namespace platform

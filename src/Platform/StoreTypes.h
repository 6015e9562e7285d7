#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// The store's error codes.
enum class StoreErrorCode {
    Unknown = 0,
    ClientInvalid = 1,
    PaymentCancelled = 2,
    PaymentInvalid = 3,
    PaymentNotAllowed = 4,
};

// An error of the store: its code and the description the store gives it.
struct StoreError {
    int code = 0;
    QString localizedDescription;

    static StoreError withCode(int code);
    static StoreError withCode(StoreErrorCode code) { return withCode(int(code)); }
    // "未知错误，购买失败", "请求发送失败", "操作已取消", "参数错误，购买失败",
    // "用户不允许支付，购买失败" for codes 0 to 4; a null text for any other code.
    static QString descriptionForCode(int code);
};

// A product of the store's catalogue.
struct Product {
    QString productIdentifier;
    QString localizedTitle;
    QString localizedDescription;
    double price = 0; // in US dollars

    // The price as the payment dialog shows it ("$1.99").
    QString priceText() const;
};

// The answer of a products request: the products found, in the order of the catalogue, and the
// identifiers the catalogue does not know.
struct ProductsResponse {
    QList<Product> products;
    QStringList invalidProductIdentifiers;
};

struct Payment {
    QString productIdentifier;
    int quantity = 1;

    static Payment paymentWithProduct(const Product &product);
};

enum class TransactionState {
    Purchasing = 0,
    Purchased = 1,
    Failed = 2,
    Restored = 3,
    Deferred = 4,
};

// One transaction of the payment queue as it stood when it was reported.
struct PaymentTransaction {
    QString transactionIdentifier;
    Payment payment;
    TransactionState transactionState = TransactionState::Purchasing;
    QDateTime transactionDate;
    // The signed receipt of a purchased or restored transaction (see SandboxStore).
    QByteArray transactionReceipt;
    // Why a failed transaction failed.
    std::optional<StoreError> error;
    // A restored transaction: the identifier of the purchase it restores.
    QString originalTransactionIdentifier;
};

} // namespace platform

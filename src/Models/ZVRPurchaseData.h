#pragma once

#include <QString>

// An App Store purchase the server has not confirmed yet. Status 2: product found and payment
// started (no receipt yet); 1: paid, receipt kept, awaiting the server. `refusals` counts the
// answers of the web service that refused the receipt (an answer with an error code, not a call
// that went unanswered).
class ZVRPurchaseData {
public:
    qint64 purchaseDataId = 0; // row id
    QString orderId;           // the server's order id; empty without an account
    QString receiptData;       // Base64 App Store receipt; empty until paid
    int status = 0;
    QString accountId; // the account's id from the user default "accountID"
    QString productId; // App Store product id
    int refusals = 0;  // the web service refused the receipt this many times
};

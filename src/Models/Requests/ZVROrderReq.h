#pragma once

#include "Models/Requests/ZVRRequest.h"

#include <QList>

// Body of the order call: one book at its price, paid through the store (pay type 13).
class ZVROrderReq : public ZVRRequest {
public:
    struct Item {
        qint64 book_id = 0;
        float payments = 0;
    };
    qint64 pay_type = 13;
    qint64 status = 0;
    float total_payments = 0;
    qint64 book_num = 1;
    QList<Item> items;
    QString pay_oid; // never set by the program

    // "pay_type", "status", "total_payments", "book_num" and "items" ({"book_id", "payments"})
    // always; "pay_oid" when set.
    QJsonObject getJSONDictionary() const override;

    // A single-precision price as the JSON number its shortest text gives (1.99f -> 1.99).
    static double priceNumber(float price);
};

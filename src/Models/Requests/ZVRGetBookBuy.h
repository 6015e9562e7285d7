#pragma once

#include "Models/Requests/ZVRRequest.h"

// Body of the ownership query: does the account own the book?
class ZVRGetBookBuy : public ZVRRequest {
public:
    qint64 acountId = 0; // "accountId", only when not 0
    qint64 bookId = 0;   // the book's server id; "bookId", only when not 0

    QJsonObject getJSONDictionary() const override;
};

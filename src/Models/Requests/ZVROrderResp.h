#pragma once

#include "Models/Requests/ZVRRequest.h"

// Reply of the order call. `bookId` is not in the reply: the order service copies in the book
// id it sent (also into the record of a transport failure).
class ZVROrderResp : public ZVRRequest {
public:
    QString order_id; // "order_id"; null when absent
    qint64 bookId = 0;

    void initWithJSONDictionary(const QJsonObject &json) override;
};

#pragma once

#include "Models/Requests/ZVRRequest.h"

// Request and reply of the receipt verification. As a reply it reads only the error code; the
// verification service puts the order id it sent into `order_id`.
class ZVRIosPayResultReq : public ZVRRequest {
public:
    QString order_id;     // "order_id" when set
    QString receipt_data; // "receipt_data" when set: the Base64 store receipt

    QJsonObject getJSONDictionary() const override;
};

#pragma once

#include "Models/Requests/ZVRRequest.h"

// Reply of the product query: the store product identifier of the book.
class ZVRIosProductResp : public ZVRRequest {
public:
    QString productId; // "productId"

    void initWithJSONDictionary(const QJsonObject &json) override;
};

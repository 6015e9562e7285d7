#pragma once

#include "Models/Requests/ZVRRequest.h"

// Body of the product query: the book whose store product identifier is asked for.
class ZVRIosProductReq : public ZVRRequest {
public:
    qint64 bookId = 0;

    // "bookId", only when not 0.
    QJsonObject getJSONDictionary() const override;
};

#pragma once

#include "Models/Requests/ZVRRequest.h"

// Reply of the ownership query.
class ZVRGetBookBuyResp : public ZVRRequest {
public:
    bool isBuy = false; // "isBuy"; false when missing

    void initWithJSONDictionary(const QJsonObject &json) override;
};

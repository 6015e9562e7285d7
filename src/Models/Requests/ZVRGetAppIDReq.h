#pragma once

#include "Models/Requests/ZVRRequest.h"

// Request and reply of the query for the application's id at a social network.
class ZVRGetAppIDReq : public ZVRRequest {
public:
    QString QqAppID;

    void initWithJSONDictionary(const QJsonObject &json) override;
};

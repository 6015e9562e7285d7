#pragma once

#include "Models/Requests/ZVRRequest.h"

// Request and reply of the registration of a new account.
class ZVRRegisterRequest : public ZVRRequest {
public:
    QString email;
    QString password; // the typed password until the service replaces it by its MD5 hex
    QString nickname;
    QString accountId;

    // With code 0: "accountId".
    void initWithJSONDictionary(const QJsonObject &json) override;
    // "email", "password", "nickname" (each when set).
    QJsonObject getJSONDictionary() const override;
};

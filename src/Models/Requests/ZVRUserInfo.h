#pragma once

#include "Models/Requests/ZVRRequest.h"

// Request and reply of the e-mail login.
class ZVRUserInfo : public ZVRRequest {
public:
    QString email;
    QString password; // lower-case hex MD5 of the typed password; null when none was typed
    QString accountId;
    QString accountName;
    QString sessionId;

    // With code 0: "sessionId", and "accountId", "accountName", "email" of the object "account".
    void initWithJSONDictionary(const QJsonObject &json) override;
    // "email", "password" (each when set).
    QJsonObject getJSONDictionary() const override;
};

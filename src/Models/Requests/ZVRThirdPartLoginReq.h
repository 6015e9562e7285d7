#pragma once

#include "Models/Requests/ZVRRequest.h"

// Request and reply of the login through a social network.
class ZVRThirdPartLoginReq : public ZVRRequest {
public:
    // Request: "sina", "QQ", "RenRen" or "douban"; the network's user id and display name.
    QString source;
    QString userId;
    QString userName;
    // Reply (read whatever the code).
    QString accountId;
    QString accountName;
    QString sessionId;
    QString email;
    QString password;

    void initWithJSONDictionary(const QJsonObject &json) override;
    // "source", "userId", "userName" (each when set).
    QJsonObject getJSONDictionary() const override;
};

#pragma once

#include "Services/ZVRService.h"

#include <QString>

// Login through a social network ("/AccountService.svc/ThirdPartyLogin").
// Replies: ZVRThirdPartLoginReq.
class ZVRThirdPartLoginSrv : public ZVRService {
    Q_OBJECT
public:
    using ZVRService::ZVRService;
    // `source`: "sina", "QQ", "RenRen" or "douban". Sent with the session cookie.
    void loginWithUserId(const QString &userId, const QString &userName, const QString &source);

protected:
    void requestFinished(const QJsonObject &json) override;
    void requestFailed(const platform::HttpResponse &response) override;
};

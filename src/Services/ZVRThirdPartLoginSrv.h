#pragma once

#include "Models/Requests/ZVRThirdPartLoginReq.h"
#include "Services/ZVRService.h"

#include <QString>

// Login through a social network ("/AccountService.svc/ThirdPartyLogin").
// Replies and failures: ZVRThirdPartLoginReq.
class ZVRThirdPartLoginSrv : public ZVRTypedService<ZVRThirdPartLoginReq> {
    Q_OBJECT
public:
    using ZVRTypedService::ZVRTypedService;
    // `source`: "sina", "QQ", "RenRen" or "douban". Sent with the session cookie.
    void loginWithUserId(const QString &userId, const QString &userName, const QString &source);

protected:
    // A sign-in answers for itself: a refused session is not renewed through another sign-in.
    bool renewsRefusedSession() const override { return false; }
};

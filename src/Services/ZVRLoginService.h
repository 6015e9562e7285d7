#pragma once

#include "Models/Requests/ZVRUserInfo.h"
#include "Services/ZVRService.h"

#include <QString>

// The e-mail login ("/AccountService.svc/Login"). Replies and failures: ZVRUserInfo.
class ZVRLoginService : public ZVRTypedService<ZVRUserInfo> {
    Q_OBJECT
public:
    using ZVRTypedService::ZVRTypedService;
    // Sends the e-mail and the MD5 hex of the typed password (no "password" when it is
    // empty). Carries the session cookie only when `email` is the stored "email".
    void getLoginByEmail(const QString &email, const QString &password);

protected:
    // A sign-in answers for itself: a refused session is not renewed through another sign-in.
    bool renewsRefusedSession() const override { return false; }
};

#pragma once

#include "Services/ZVRService.h"

#include <QString>

// The e-mail login ("/AccountService.svc/Login"). Replies: ZVRUserInfo.
class ZVRLoginService : public ZVRService {
    Q_OBJECT
public:
    using ZVRService::ZVRService;
    // Sends the e-mail and the MD5 hex of the typed password (no "password" when it is
    // empty). Carries the session cookie only when `email` is the stored "email".
    void getLoginByEmail(const QString &email, const QString &password);

protected:
    void requestFinished(const QJsonObject &json) override;
    void requestFailed(const platform::HttpResponse &response) override;
};

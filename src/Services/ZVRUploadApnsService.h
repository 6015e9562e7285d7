#pragma once

#include "Services/ZVRService.h"

#include <QString>

// Upload of the push token ("/APNSService.svc/UploadApnsToken"), with the session cookie.
// Replies and failures: ZVRUploadApnsRequest.
class ZVRUploadApnsService : public ZVRService {
    Q_OBJECT
public:
    using ZVRService::ZVRService;
    void uploadApnsToken(const QString &token);

protected:
    void requestFinished(const QJsonObject &json) override;
    void requestFailed(const platform::HttpResponse &response) override;
};

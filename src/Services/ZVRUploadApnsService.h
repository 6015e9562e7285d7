#pragma once

#include "Models/Requests/ZVRUploadApnsRequest.h"
#include "Services/ZVRService.h"

#include <QString>

// Upload of the push token ("/APNSService.svc/UploadApnsToken"), with the session cookie.
// Replies and failures: ZVRUploadApnsRequest.
class ZVRUploadApnsService : public ZVRTypedService<ZVRUploadApnsRequest> {
    Q_OBJECT
public:
    using ZVRTypedService::ZVRTypedService;
    void uploadApnsToken(const QString &token);
};

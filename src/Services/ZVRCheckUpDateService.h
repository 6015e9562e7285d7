#pragma once

#include "Services/ZVRService.h"

// The version check ("/Version.svc/VersionController"), sent without the session cookie.
// Replies: ZVRCheckUpDateRequest; a failure: a plain ZVRRequest with code 10.
class ZVRCheckUpDateService : public ZVRService {
    Q_OBJECT
public:
    using ZVRService::ZVRService;
    void getVersion();

protected:
    void requestFinished(const QJsonObject &json) override;
    void requestFailed(const platform::HttpResponse &response) override;
};

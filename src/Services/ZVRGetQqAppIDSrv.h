#pragma once

#include "Services/ZVRService.h"

#include <memory>

class ZVRGetAppIDReq;

// The query for the application's id at a social network ("/AccountService.svc/GetAppID").
// Replies and failures: ZVRGetAppIDReq.
class ZVRGetQqAppIDSrv : public ZVRService {
    Q_OBJECT
public:
    using ZVRService::ZVRService;
    void GetQqappID(const std::shared_ptr<ZVRGetAppIDReq> &record);

protected:
    void requestFinished(const QJsonObject &json) override;
    void requestFailed(const platform::HttpResponse &response) override;
};

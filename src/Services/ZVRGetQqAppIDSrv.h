#pragma once

#include "Models/Requests/ZVRGetAppIDReq.h"
#include "Services/ZVRService.h"

#include <memory>

// The query for the application's id at a social network ("/AccountService.svc/GetAppID").
// Replies and failures: ZVRGetAppIDReq.
class ZVRGetQqAppIDSrv : public ZVRTypedService<ZVRGetAppIDReq> {
    Q_OBJECT
public:
    using ZVRTypedService::ZVRTypedService;
    void GetQqappID(const std::shared_ptr<ZVRGetAppIDReq> &record);
};

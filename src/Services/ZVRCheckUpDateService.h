#pragma once

#include "Models/Requests/ZVRCheckUpDateRequest.h"
#include "Services/ZVRService.h"

// The version check ("/Version.svc/VersionController"), sent without the session cookie.
// Replies and failures: ZVRCheckUpDateRequest.
class ZVRCheckUpDateService : public ZVRTypedService<ZVRCheckUpDateRequest> {
    Q_OBJECT
public:
    using ZVRTypedService::ZVRTypedService;
    void getVersion();
};

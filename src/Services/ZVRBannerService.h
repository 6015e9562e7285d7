#pragma once

#include "Models/Requests/ZVRBannerListRequest.h"
#include "Services/ZVRService.h"

// The banners of the store's carousel ("/SearchService.svc/GetBanner"), asked without the
// session cookie. Replies and failures: ZVRBannerListRequest (a transport failure: code 10).
class ZVRBannerService : public ZVRTypedService<ZVRBannerListRequest> {
    Q_OBJECT
public:
    using ZVRTypedService::ZVRTypedService;
    void getBanner();
};

#pragma once

#include "Services/ZVRService.h"

// The banners of the store's carousel ("/SearchService.svc/GetBanner"), asked without the
// session cookie. Replies and failures: ZVRBannerListRequest (a transport failure: code 10).
class ZVRBannerService : public ZVRService {
    Q_OBJECT
public:
    using ZVRService::ZVRService;
    void getBanner();

protected:
    void requestFinished(const QJsonObject &json) override;
    void requestFailed(const platform::HttpResponse &response) override;
};

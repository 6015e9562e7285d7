#pragma once

#include "Models/Requests/ZVRRequest.h"
#include "Models/ZVRBanner.h"

#include <QList>

#include <optional>

// The request and the reply of the banner call ("/SearchService.svc/GetBanner"). The request
// carries only the device fields. The reply's banners are in reply order; the list is empty when
// "bannerList" is missing or empty and unset when the error code is not 0, or when a banner's
// numbers do not fit their fields (the reply is then code 10).
class ZVRBannerListRequest : public ZVRRequest {
public:
    std::optional<QList<ZVRBanner>> bannerList;

    void initWithJSONDictionary(const QJsonObject &json) override;
};

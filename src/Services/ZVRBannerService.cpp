/*
 * Posts a default banner-list record without the session cookie.
 */
#include "Services/ZVRBannerService.h"

#include "Utils/ZVRURLUtil.h"

void ZVRBannerService::getBanner() {
    ZVRBannerListRequest request;
    post(ZVRURLUtil::getBannerUrl(), request, Cookie::None);
}

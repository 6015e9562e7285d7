/*
 * Posts a default-built version-check request to the version URL without any cookie.
 */
#include "Services/ZVRCheckUpDateService.h"

#include "Utils/ZVRURLUtil.h"

void ZVRCheckUpDateService::getVersion() {
    ZVRCheckUpDateRequest record;
    post(ZVRURLUtil::getVersion(), record, Cookie::None);
}

/*
 * Posts the caller's app-id query record with the session cookie.
 */
#include "Services/ZVRGetQqAppIDSrv.h"

#include "Utils/ZVRURLUtil.h"

void ZVRGetQqAppIDSrv::GetQqappID(const std::shared_ptr<ZVRGetAppIDReq> &record) {
    post(ZVRURLUtil::getQqAppID(), *record, Cookie::Session);
}

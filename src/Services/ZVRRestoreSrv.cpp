/*
 * Wraps the store products in one ZVRIosRestore record and posts it with the session cookie.
 */
#include "Services/ZVRRestoreSrv.h"

#include "Utils/ZVRURLUtil.h"

void ZVRRestoreSrv::restoreProduct(const QList<std::shared_ptr<ZVRRestoreProduct>> &products) {
    ZVRIosRestore record;
    record.list = products;
    post(ZVRURLUtil::getIosRestoreUrl(), record, Cookie::Session);
}

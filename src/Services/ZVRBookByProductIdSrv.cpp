/*
 * Wraps the product identifiers in a fresh record and posts it with the session cookie, so the
 * caller keeps no record.
 */
#include "Services/ZVRBookByProductIdSrv.h"

#include "Utils/ZVRURLUtil.h"

void ZVRBookByProductIdSrv::getBookDetailByProductIds(const QStringList &productIds) {
    ZVRBookByProductId record;
    record.productIds = productIds;
    post(ZVRURLUtil::getBookByProductIdUrl(), record, Cookie::Session);
}

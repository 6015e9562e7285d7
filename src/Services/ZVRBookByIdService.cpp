/*
 * Posts the caller's record, which must not be null, without the session cookie.
 */
#include "Services/ZVRBookByIdService.h"

#include "Utils/ZVRURLUtil.h"

void ZVRBookByIdService::getBookById(const std::shared_ptr<ZVRBookByIdRequest> &record) {
    post(ZVRURLUtil::getBookByIdUrl(), *record, Cookie::None);
}

/*
 * Starts one POST that uploads the push token with the session cookie.
 */
#include "Services/ZVRUploadApnsService.h"

#include "Utils/ZVRURLUtil.h"

void ZVRUploadApnsService::uploadApnsToken(const QString &token) {
    ZVRUploadApnsRequest record;
    record.apnsToken = token;
    post(ZVRURLUtil::getApnsToken(), record, Cookie::Session);
}

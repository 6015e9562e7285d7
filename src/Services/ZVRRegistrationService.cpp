/*
 * Registers an account: the caller's password is hashed in place (an empty one becomes null)
 * before posting.
 */
#include "Services/ZVRRegistrationService.h"

#include "Utils/ZVRURLUtil.h"

void ZVRRegistrationService::getRegisterByRequest(
    const std::shared_ptr<ZVRRegisterRequest> &record) {
    record->password = record->password.isEmpty() ? QString() : md5Hex(record->password);
    post(ZVRURLUtil::getRegisterUrl(), *record, Cookie::Session);
}

/*
 * Starts the social-network sign-in: one POST of the user's id, name and source.
 */
#include "Services/ZVRThirdPartLoginSrv.h"

#include "Utils/ZVRURLUtil.h"

void ZVRThirdPartLoginSrv::loginWithUserId(const QString &userId, const QString &userName,
                                           const QString &source) {
    ZVRThirdPartLoginReq record;
    record.userId = userId;
    record.userName = userName;
    record.source = source;
    // post also fills the device fields before it starts the call.
    post(ZVRURLUtil::getThirdPartLoginUrl(), record, Cookie::Session);
}

/*
 * Builds a paged query of the stored account's books, from a start index and a maximum count, and
 * posts it with the session cookie.
 */
#include "Services/ZVRCongradientUserInfoService.h"

#include "Models/Requests/ZVRCongradientUserInfo.h"
#include "Platform/UserDefaults.h"
#include "Utils/ZVRURLUtil.h"

void ZVRCongradientUserInfoService::getCongradientByStartNumber(qint64 start, qint64 maxiMumSize) {
    ZVRCongradientUserInfo record;
    record.start = start;
    record.maximumSize = maxiMumSize;
    const QString account =
        platform::UserDefaults::standard().stringForKey(QStringLiteral("accountID"));
    // Only a null string falls back to "0"; a stored empty account is sent as it is.
    record.accountId = account.isNull() ? QStringLiteral("0") : account;
    post(ZVRURLUtil::getCongradientUrl(), record, Cookie::Session);
}

#include "Services/ZVRCongradientUserInfoService.h"

#include "Utils/ZVRURLUtil.h"

#include "Models/Requests/ZVRBookStateList.h"
#include "Models/Requests/ZVRCongradientUserInfo.h"
#include "Platform/UserDefaults.h"

void ZVRCongradientUserInfoService::getCongradientByStartNumber(qint64 start, qint64 maxiMumSize) {
    ZVRCongradientUserInfo record;
    record.start = start;
    record.maximumSize = maxiMumSize;
    const QString account =
        platform::UserDefaults::standard().stringForKey(QStringLiteral("accountID"));
    record.accountId = account.isNull() ? QStringLiteral("0") : account;
    fillDeviceFields(record);
    initRequest(QUrl(ZVRURLUtil::getCongradientUrl()), record.getJSONString());
    addSessionCookie();
    startAsynRequest();
}

void ZVRCongradientUserInfoService::requestFinished(const QJsonObject &json) {
    auto reply = std::make_shared<ZVRBookStateList>();
    reply->initWithJSONDictionary(json);
    dispatchReply(reply);
}

void ZVRCongradientUserInfoService::requestFailed(const platform::HttpResponse &) {
    dispatchTransportFailure(std::make_shared<ZVRRequest>());
}

#include "Services/ZVRLoginService.h"

#include "Utils/ZVRURLUtil.h"

#include "Models/Requests/ZVRUserInfo.h"
#include "Platform/UserDefaults.h"

void ZVRLoginService::getLoginByEmail(const QString &email, const QString &password) {
    ZVRUserInfo record;
    record.email = email;
    if (!password.isEmpty())
        record.password = md5Hex(password);
    fillDeviceFields(record);
    initRequest(QUrl(ZVRURLUtil::getLoginUrl()), record.getJSONString());
    const QString stored = platform::UserDefaults::standard().stringForKey(QStringLiteral("email"));
    if (!stored.isNull() && stored == email)
        addSessionCookie();
    startAsynRequest();
}

void ZVRLoginService::requestFinished(const QJsonObject &json) {
    auto reply = std::make_shared<ZVRUserInfo>();
    reply->initWithJSONDictionary(json);
    dispatchReply(reply);
}

void ZVRLoginService::requestFailed(const platform::HttpResponse &) {
    dispatchTransportFailure(std::make_shared<ZVRUserInfo>());
}

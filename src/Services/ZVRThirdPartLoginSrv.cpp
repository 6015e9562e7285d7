#include "Services/ZVRThirdPartLoginSrv.h"

#include "Utils/ZVRURLUtil.h"

#include "Models/Requests/ZVRThirdPartLoginReq.h"

void ZVRThirdPartLoginSrv::loginWithUserId(const QString &userId, const QString &userName,
                                           const QString &source) {
    ZVRThirdPartLoginReq record;
    record.userId = userId;
    record.userName = userName;
    record.source = source;
    fillDeviceFields(record);
    initRequest(QUrl(ZVRURLUtil::getThirdPartLoginUrl()), record.getJSONString());
    addSessionCookie();
    startAsynRequest();
}

void ZVRThirdPartLoginSrv::requestFinished(const QJsonObject &json) {
    auto reply = std::make_shared<ZVRThirdPartLoginReq>();
    reply->initWithJSONDictionary(json);
    dispatchReply(reply);
}

void ZVRThirdPartLoginSrv::requestFailed(const platform::HttpResponse &) {
    dispatchTransportFailure(std::make_shared<ZVRThirdPartLoginReq>());
}

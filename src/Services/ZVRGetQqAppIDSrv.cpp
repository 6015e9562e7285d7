#include "Services/ZVRGetQqAppIDSrv.h"

#include "Utils/ZVRURLUtil.h"

#include "Models/Requests/ZVRGetAppIDReq.h"

void ZVRGetQqAppIDSrv::GetQqappID(const std::shared_ptr<ZVRGetAppIDReq> &record) {
    fillDeviceFields(*record);
    initRequest(QUrl(ZVRURLUtil::getQqAppID()), record->getJSONString());
    addSessionCookie();
    startAsynRequest();
}

void ZVRGetQqAppIDSrv::requestFinished(const QJsonObject &json) {
    auto reply = std::make_shared<ZVRGetAppIDReq>();
    reply->initWithJSONDictionary(json);
    dispatchReply(reply);
}

void ZVRGetQqAppIDSrv::requestFailed(const platform::HttpResponse &) {
    dispatchTransportFailure(std::make_shared<ZVRGetAppIDReq>());
}

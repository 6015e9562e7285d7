#include "Services/ZVRCheckUpDateService.h"

#include "Utils/ZVRURLUtil.h"

#include "Models/Requests/ZVRCheckUpDateRequest.h"

void ZVRCheckUpDateService::getVersion() {
    ZVRCheckUpDateRequest record;
    fillDeviceFields(record);
    initRequest(QUrl(ZVRURLUtil::getVersion()), record.getJSONString());
    startAsynRequest();
}

void ZVRCheckUpDateService::requestFinished(const QJsonObject &json) {
    auto reply = std::make_shared<ZVRCheckUpDateRequest>();
    reply->initWithJSONDictionary(json);
    dispatchReply(reply);
}

void ZVRCheckUpDateService::requestFailed(const platform::HttpResponse &) {
    dispatchTransportFailure(std::make_shared<ZVRRequest>());
}

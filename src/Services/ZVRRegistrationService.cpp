#include "Services/ZVRRegistrationService.h"

#include "Utils/ZVRURLUtil.h"

#include "Models/Requests/ZVRRegisterRequest.h"

void ZVRRegistrationService::getRegisterByRequest(
    const std::shared_ptr<ZVRRegisterRequest> &record) {
    record->password = record->password.isEmpty() ? QString() : md5Hex(record->password);
    fillDeviceFields(*record);
    initRequest(QUrl(ZVRURLUtil::getRegisterUrl()), record->getJSONString());
    addSessionCookie();
    startAsynRequest();
}

void ZVRRegistrationService::requestFinished(const QJsonObject &json) {
    auto reply = std::make_shared<ZVRRegisterRequest>();
    reply->initWithJSONDictionary(json);
    dispatchReply(reply);
}

void ZVRRegistrationService::requestFailed(const platform::HttpResponse &) {
    dispatchTransportFailure(std::make_shared<ZVRRegisterRequest>());
}

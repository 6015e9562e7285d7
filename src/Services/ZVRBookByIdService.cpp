#include "Services/ZVRBookByIdService.h"

#include "Utils/ZVRURLUtil.h"

#include "Models/Requests/ZVRBookByIdRequest.h"

void ZVRBookByIdService::getBookById(const std::shared_ptr<ZVRBookByIdRequest> &record) {
    fillDeviceFields(*record);
    initRequest(QUrl(ZVRURLUtil::getBookByIdUrl()), record->getJSONString());
    startAsynRequest();
}

void ZVRBookByIdService::requestFinished(const QJsonObject &json) {
    auto reply = std::make_shared<ZVRBookByIdRequest>();
    reply->initWithJSONDictionary(json);
    dispatchReply(reply);
}

void ZVRBookByIdService::requestFailed(const platform::HttpResponse &) {
    dispatchTransportFailure(std::make_shared<ZVRBookByIdRequest>());
}

#include "Services/ZVRBookReviewService.h"

#include "Models/Requests/ZVRBookReviewRequest.h"
#include "Utils/ZVRURLUtil.h"

void ZVRBookReviewService::getBookReview(const std::shared_ptr<ZVRBookReviewRequest> &record) {
    fillDeviceFields(*record);
    initRequest(QUrl(ZVRURLUtil::getBookReviewUrl()), record->getJSONString());
    addSessionCookie();
    startAsynRequest();
}

void ZVRBookReviewService::requestFinished(const QJsonObject &json) {
    auto reply = std::make_shared<ZVRBookReviewRequest>();
    reply->initWithJSONDictionary(json);
    dispatchReply(reply);
}

void ZVRBookReviewService::requestFailed(const platform::HttpResponse &) {
    dispatchTransportFailure(std::make_shared<ZVRBookReviewRequest>());
}

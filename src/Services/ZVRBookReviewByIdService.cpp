#include "Services/ZVRBookReviewByIdService.h"

#include "Models/Requests/ZVRBookReviewByIdRequest.h"
#include "Utils/ZVRURLUtil.h"

void ZVRBookReviewByIdService::uploadBookReview(
    const std::shared_ptr<ZVRBookReviewByIdRequest> &record) {
    fillDeviceFields(*record);
    initRequest(QUrl(ZVRURLUtil::getUploadadBookReviewUrl()), record->getJSONString());
    addSessionCookie();
    startAsynRequest();
}

void ZVRBookReviewByIdService::requestFinished(const QJsonObject &json) {
    auto reply = std::make_shared<ZVRBookReviewByIdRequest>();
    reply->initWithJSONDictionary(json);
    dispatchReply(reply);
}

void ZVRBookReviewByIdService::requestFailed(const platform::HttpResponse &) {
    dispatchTransportFailure(std::make_shared<ZVRBookReviewByIdRequest>());
}

#include "Services/ZVRBannerService.h"

#include "Models/Requests/ZVRBannerListRequest.h"
#include "Platform/Log.h"
#include "Utils/ZVRURLUtil.h"

void ZVRBannerService::getBanner() {
    ZVRBannerListRequest request;
    fillDeviceFields(request);
    initRequest(QUrl(ZVRURLUtil::getBannerUrl()), request.getJSONString());
    startAsynRequest();
}

void ZVRBannerService::requestFinished(const QJsonObject &json) {
    auto reply = std::make_shared<ZVRBannerListRequest>();
    reply->initWithJSONDictionary(json);
    dispatchReply(reply);
}

void ZVRBannerService::requestFailed(const platform::HttpResponse &) {
    auto reply = std::make_shared<ZVRBannerListRequest>();
    reply->setErrorCode(10);
    ZVRLOG(QStringLiteral("error Message:%1").arg(reply->errorMessage));
    dispatchTransportFailure(reply);
}

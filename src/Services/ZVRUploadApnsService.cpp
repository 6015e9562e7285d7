#include "Services/ZVRUploadApnsService.h"

#include "Utils/ZVRURLUtil.h"

#include "Models/Requests/ZVRUploadApnsRequest.h"
#include "Platform/Log.h"

void ZVRUploadApnsService::uploadApnsToken(const QString &token) {
    ZVRUploadApnsRequest record;
    record.apnsToken = token;
    fillDeviceFields(record);
    const QString json = record.getJSONString();
    ZVRLOG(QStringLiteral("request json: %1").arg(json));
    initRequest(QUrl(ZVRURLUtil::getApnsToken()), json);
    addSessionCookie();
    startAsynRequest();
}

void ZVRUploadApnsService::requestFinished(const QJsonObject &json) {
    auto reply = std::make_shared<ZVRUploadApnsRequest>();
    reply->initWithJSONDictionary(json);
    dispatchReply(reply);
}

void ZVRUploadApnsService::requestFailed(const platform::HttpResponse &) {
    dispatchTransportFailure(std::make_shared<ZVRUploadApnsRequest>());
}

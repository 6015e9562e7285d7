#include "Services/ZVRBookByProductIdSrv.h"

#include "Models/Requests/ZVRBookByProductId.h"
#include "Utils/ZVRURLUtil.h"

void ZVRBookByProductIdSrv::getBookDetailByProductIds(const QStringList &productIds) {
    ZVRBookByProductId record;
    record.productIds = productIds;
    fillDeviceFields(record);
    initRequest(QUrl(ZVRURLUtil::getBookByProductIdUrl()), record.getJSONString());
    addSessionCookie();
    startAsynRequest();
}

void ZVRBookByProductIdSrv::requestFinished(const QJsonObject &json) {
    auto reply = std::make_shared<ZVRBookByProductId>();
    reply->initWithJSONDictionary(json);
    dispatchReply(reply);
}

void ZVRBookByProductIdSrv::requestFailed(const platform::HttpResponse &) {
    dispatchTransportFailure(std::make_shared<ZVRBookByProductId>());
}

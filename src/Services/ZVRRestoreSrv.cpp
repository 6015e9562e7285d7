#include "Services/ZVRRestoreSrv.h"

#include "Models/Requests/ZVRIosRestore.h"
#include "Utils/ZVRURLUtil.h"

void ZVRRestoreSrv::restoreProduct(const QList<std::shared_ptr<ZVRRestoreProduct>> &products) {
    ZVRIosRestore record;
    record.list = products;
    fillDeviceFields(record);
    initRequest(QUrl(ZVRURLUtil::getIosRestoreUrl()), record.getJSONString());
    addSessionCookie();
    startAsynRequest();
}

void ZVRRestoreSrv::requestFinished(const QJsonObject &json) {
    auto reply = std::make_shared<ZVRIosRestore>();
    reply->initWithJSONDictionary(json);
    dispatchReply(reply);
}

void ZVRRestoreSrv::requestFailed(const platform::HttpResponse &) {
    dispatchTransportFailure(std::make_shared<ZVRIosRestore>());
}

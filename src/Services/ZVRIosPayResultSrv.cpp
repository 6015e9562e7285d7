#include "Services/ZVRIosPayResultSrv.h"

#include "Models/Requests/ZVRIosPayResultReq.h"
#include "Utils/ZVRURLUtil.h"

void ZVRIosPayResultSrv::getIosPayResultBy(const QString &orderId, const QString &receipt) {
    _orderId = orderId;
    ZVRIosPayResultReq record;
    record.order_id = orderId;
    record.receipt_data = receipt;
    fillDeviceFields(record);
    initRequest(QUrl(ZVRURLUtil::getIosPayResultUrl()), record.getJSONString());
    addSessionCookie();
    startAsynRequest();
}

void ZVRIosPayResultSrv::requestFinished(const QJsonObject &json) {
    auto reply = std::make_shared<ZVRIosPayResultReq>();
    reply->initWithJSONDictionary(json);
    reply->order_id = _orderId;
    dispatchReply(reply);
}

void ZVRIosPayResultSrv::requestFailed(const platform::HttpResponse &) {
    auto record = std::make_shared<ZVRIosPayResultReq>();
    record->order_id = _orderId;
    dispatchTransportFailure(record);
}

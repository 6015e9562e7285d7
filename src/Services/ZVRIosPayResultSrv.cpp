/*
 * Posts a receipt and its order id for verification and passes each answer or failure to the
 * delegate as a reply carrying that order id.
 */
#include "Services/ZVRIosPayResultSrv.h"

#include "Utils/ZVRURLUtil.h"

void ZVRIosPayResultSrv::getIosPayResultBy(const QString &orderId, const QString &receipt) {
    _orderId = orderId;
    ZVRIosPayResultReq record;
    record.order_id = orderId;
    record.receipt_data = receipt;
    post(ZVRURLUtil::getIosPayResultUrl(), record, Cookie::Session);
}

void ZVRIosPayResultSrv::requestFinished(const QJsonObject &json) {
    auto reply = std::make_shared<ZVRIosPayResultReq>();
    reply->initWithJSONDictionary(json);
    // Set from the call, not from the body, so the replies of several services in flight can be
    // told apart.
    reply->order_id = _orderId;
    dispatchTo(delegate(), reply, dispatchRule());
}

void ZVRIosPayResultSrv::requestFailed(const platform::HttpResponse &) {
    auto record = std::make_shared<ZVRIosPayResultReq>();
    record->setErrorCode(ZVRErrorCode::RequestFailed);
    record->order_id = _orderId;
    if (Delegate *owner = delegate())
        owner->requestDidFailed(record);
}

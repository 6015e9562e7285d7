#include "Services/ZVROrderSrv.h"

#include "Models/Requests/ZVROrderReq.h"
#include "Models/Requests/ZVROrderResp.h"
#include "Utils/ZVRURLUtil.h"

void ZVROrderSrv::submitOrderWithBookId(qint64 bookId, float price) {
    this->bookId = bookId;
    ZVROrderReq record;
    record.pay_type = 13;
    record.status = 0;
    record.total_payments = price;
    record.book_num = 1;
    record.items = {ZVROrderReq::Item{bookId, price}};
    fillDeviceFields(record);
    initRequest(QUrl(ZVRURLUtil::getOrderUrl()), record.getJSONString());
    addSessionCookie();
    startAsynRequest();
}

void ZVROrderSrv::requestFinished(const QJsonObject &json) {
    auto reply = std::make_shared<ZVROrderResp>();
    reply->initWithJSONDictionary(json);
    reply->bookId = bookId;
    dispatchReply(reply);
}

void ZVROrderSrv::requestFailed(const platform::HttpResponse &) {
    auto record = std::make_shared<ZVROrderResp>();
    record->bookId = bookId;
    dispatchTransportFailure(record);
}

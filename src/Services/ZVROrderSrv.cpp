/*
 * Orders one copy of a book and hands every outcome back as a ZVROrderResp that carries the book
 * id stored when the order was submitted.
 */
#include "Services/ZVROrderSrv.h"

#include "Models/Requests/ZVROrderReq.h"
#include "Utils/ZVRURLUtil.h"

void ZVROrderSrv::submitOrderWithBookId(qint64 bookId, float price) {
    this->bookId = bookId;
    ZVROrderReq record;
    record.pay_type = 13;
    record.status = 0;
    record.total_payments = price;
    record.book_num = 1;
    record.items = {ZVROrderReq::Item{bookId, price}};
    post(ZVRURLUtil::getOrderUrl(), record, Cookie::Session);
}

void ZVROrderSrv::requestFinished(const QJsonObject &json) {
    auto reply = std::make_shared<ZVROrderResp>();
    reply->initWithJSONDictionary(json);
    // The book comes from the stored bookId, not from the answer, so the owner always knows which
    // order answered.
    reply->bookId = bookId;
    dispatchTo(delegate(), reply, dispatchRule());
}

void ZVROrderSrv::requestFailed(const platform::HttpResponse &) {
    auto record = std::make_shared<ZVROrderResp>();
    // No answer: the owner hears RequestFailed directly, not through the dispatch rule; nothing
    // happens without a delegate.
    record->setErrorCode(ZVRErrorCode::RequestFailed);
    record->bookId = bookId;
    if (Delegate *owner = delegate())
        owner->requestDidFailed(record);
}

#include "Services/ZVRIosProductSrv.h"

#include "Models/Requests/ZVRIosProductReq.h"
#include "Models/Requests/ZVRIosProductResp.h"
#include "Utils/ZVRURLUtil.h"

void ZVRIosProductSrv::getIOSProductByBookId(qint64 bookId) {
    ZVRIosProductReq record;
    record.bookId = bookId;
    fillDeviceFields(record);
    initRequest(QUrl(ZVRURLUtil::getIosProductUrl()), record.getJSONString());
    addSessionCookie();
    startAsynRequest();
}

void ZVRIosProductSrv::requestFinished(const QJsonObject &json) {
    auto reply = std::make_shared<ZVRIosProductResp>();
    reply->initWithJSONDictionary(json);
    dispatchReply(reply);
}

void ZVRIosProductSrv::requestFailed(const platform::HttpResponse &) {
    dispatchTransportFailure(std::make_shared<ZVRIosProductResp>());
}

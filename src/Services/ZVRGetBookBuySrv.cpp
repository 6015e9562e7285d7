#include "Services/ZVRGetBookBuySrv.h"

#include "Models/Requests/ZVRGetBookBuy.h"
#include "Models/Requests/ZVRGetBookBuyResp.h"
#include "Platform/UserDefaults.h"
#include "Utils/ZVRURLUtil.h"

void ZVRGetBookBuySrv::authenticatBookById(qint64 bookId) {
    ZVRGetBookBuy record;
    record.acountId = platform::UserDefaults::standard()
                          .stringForKey(QStringLiteral("accountID"))
                          .trimmed()
                          .toLongLong();
    record.bookId = bookId;
    fillDeviceFields(record);
    initRequest(QUrl(ZVRURLUtil::getBookBuyUrl()), record.getJSONString());
    addSessionCookie();
    startAsynRequest();
}

void ZVRGetBookBuySrv::requestFinished(const QJsonObject &json) {
    auto reply = std::make_shared<ZVRGetBookBuyResp>();
    reply->initWithJSONDictionary(json);
    dispatchReply(reply);
}

void ZVRGetBookBuySrv::requestFailed(const platform::HttpResponse &) {
    dispatchTransportFailure(std::make_shared<ZVRRequest>());
}

#include "Services/ZVRSynchroService.h"

#include "Utils/ZVRURLUtil.h"

#include "Models/Requests/ZVRUpdateUserInfo.h"

void ZVRSynchroService::uploadToServer(const QString &accountId,
                                       const QList<std::shared_ptr<ZVRUpdateBook>> &bookList) {
    ZVRUpdateUserInfo record;
    record.accountId = accountId;
    record.bookListArray = bookList;
    fillDeviceFields(record);
    // Sent exactly as the JSON writer makes it ("/" is not escaped by it).
    initRequest(QUrl(ZVRURLUtil::getUploadadUserInfoUrl()), record.getJSONString());
    addSessionCookie();
    startAsynRequest();
}

void ZVRSynchroService::requestFinished(const QJsonObject &json) {
    auto reply = std::make_shared<ZVRUpdateUserInfo>();
    reply->initWithJSONDictionary(json);
    dispatchReply(reply);
}

void ZVRSynchroService::requestFailed(const platform::HttpResponse &) {
    dispatchTransportFailure(std::make_shared<ZVRRequest>());
}

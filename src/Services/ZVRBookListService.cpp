#include "Services/ZVRBookListService.h"

#include "Models/Requests/ZVRBookListRequest.h"
#include "Platform/Log.h"
#include "Utils/ZVRSharedValues.h"
#include "Utils/ZVRURLUtil.h"

void ZVRBookListService::getBookList(const std::shared_ptr<ZVRBookListRequest> &request) {
    send(ZVRURLUtil::getBookListUrl(), *request);
}

void ZVRBookListService::getRecommendBookList(const std::shared_ptr<ZVRBookListRequest> &request) {
    send(ZVRURLUtil::getRecommendBookList(), *request);
}

void ZVRBookListService::getSearchKeywords(const std::shared_ptr<ZVRBookListRequest> &request) {
    send(ZVRURLUtil::getSearchKeyWords(), *request);
}

void ZVRBookListService::getSpecialBookList(const std::shared_ptr<ZVRBookListRequest> &request) {
    send(ZVRURLUtil::getSpecialBookList(), *request);
}

void ZVRBookListService::send(const QString &url, ZVRBookListRequest &request) {
    fillDeviceFields(request);
    const QString body = request.getJSONString();
    ZVRLOG(QStringLiteral("request json: %1").arg(body));
    initRequest(QUrl(url), body);
    addSessionCookie();
    startAsynRequest();
}

void ZVRBookListService::requestFinished(const QJsonObject &json) {
    auto reply = std::make_shared<ZVRBookListRequest>();
    if (m_n == 1) {
        reply->initWithNewRecommendJSONDictionary(json);
        if (reply->errorCode == 0) {
            auto &shared = ZVRSharedValues::shared();
            shared.name0 = reply->name0;
            shared.name1 = reply->name1;
            shared.sid1 = reply->sid1;
            shared.sid2 = reply->sid2;
        }
    } else if (m_n == 2) {
        reply->initSpecialBookListWithJSONDictionary(json);
    } else {
        reply->initWithJSONDictionary(json);
    }
    dispatchReply(reply);
}

void ZVRBookListService::requestFailed(const platform::HttpResponse &) {
    auto reply = std::make_shared<ZVRBookListRequest>();
    reply->setErrorCode(10);
    ZVRLOG(QStringLiteral("error Message: %1").arg(reply->errorMessage));
    dispatchTransportFailure(reply);
}

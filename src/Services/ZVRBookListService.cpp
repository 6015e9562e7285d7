/*
 * Posts the store's book-list calls with the session cookie and reads each answer with the reader
 * that m_n chooses. Whatever the reader, the reply then goes to the delegate under the dispatch
 * rule.
 */
#include "Services/ZVRBookListService.h"

#include "Models/Requests/ZVRBookListRequest.h"
#include "Utils/ZVRSharedValues.h"
#include "Utils/ZVRURLUtil.h"

void ZVRBookListService::getBookList(const std::shared_ptr<ZVRBookListRequest> &request) {
    post(ZVRURLUtil::getBookListUrl(), *request, Cookie::Session);
}

void ZVRBookListService::getRecommendBookList(const std::shared_ptr<ZVRBookListRequest> &request) {
    post(ZVRURLUtil::getRecommendBookList(), *request, Cookie::Session);
}

void ZVRBookListService::getSearchKeywords(const std::shared_ptr<ZVRBookListRequest> &request) {
    post(ZVRURLUtil::getSearchKeyWords(), *request, Cookie::Session);
}

void ZVRBookListService::getSpecialBookList(const std::shared_ptr<ZVRBookListRequest> &request) {
    post(ZVRURLUtil::getSpecialBookList(), *request, Cookie::Session);
}

void ZVRBookListService::requestFinished(const QJsonObject &json) {
    auto reply = std::make_shared<ZVRBookListRequest>();
    // Only a succeeded home reply copies its section titles and ids into the shared values; a
    // failed one leaves the values of an earlier reply in place.
    if (m_n == 1) {
        reply->initWithNewRecommendJSONDictionary(json);
        if (reply->succeeded()) {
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
    // The reply is dispatched whether or not it succeeded, so the delegate sees failures as well.
    dispatchTo(delegate(), reply, dispatchRule());
}

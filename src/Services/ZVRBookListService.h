#pragma once

#include "Services/ZVRService.h"

#include <memory>

class ZVRBookListRequest;

// The store's four book-list calls; one service per call. `n` chooses how the answer is read:
// 1 the home reader, 2 the node reader, any other value the list reader. Every call carries the
// session cookie. Replies and failures: ZVRBookListRequest (a transport failure: code 10).
//
// A home reply with code 0 also leaves the titles and list-node ids of sections 0 and 2 in the
// shared values (`name0`, `sid1`, `name1`, `sid2` of ZVRSharedValues) for the other store
// screens.
class ZVRBookListService : public ZVRService {
    Q_OBJECT
public:
    using ZVRService::ZVRService;

    int n() const { return m_n; }
    void setN(int n) { m_n = n; }

    // "/SearchService.svc/GetBookList"
    void getBookList(const std::shared_ptr<ZVRBookListRequest> &request);
    // "/Page/Home" (the record carries no field of its own)
    void getRecommendBookList(const std::shared_ptr<ZVRBookListRequest> &request);
    // "/Search/FrequencyKeywords" (no field of its own)
    void getSearchKeywords(const std::shared_ptr<ZVRBookListRequest> &request);
    // "/Node/Books"
    void getSpecialBookList(const std::shared_ptr<ZVRBookListRequest> &request);

protected:
    void requestFinished(const QJsonObject &json) override;
    void requestFailed(const platform::HttpResponse &response) override;

private:
    void send(const QString &url, ZVRBookListRequest &request);
    int m_n = 0;
};

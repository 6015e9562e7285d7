#pragma once

#include "Models/Requests/ZVRBookListRequest.h"
#include "Services/ZVRService.h"

#include <memory>

// The store's four book-list calls; one service per call. `n` chooses how the answer is read:
// 1 the home reader, 2 the node reader, any other value the list reader. Every call carries the
// session cookie. Replies and failures: ZVRBookListRequest (a transport failure: code 10).
//
// A home reply with code 0 also leaves the titles and list-node ids of sections 0 and 2 in the
// shared values (`name0`, `sid1`, `name1`, `sid2` of ZVRSharedValues) for the other store
// screens.
class ZVRBookListService : public ZVRTypedService<ZVRBookListRequest> {
    Q_OBJECT
public:
    using ZVRTypedService::ZVRTypedService;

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
    // Reads the answer by `n` (the home reply also fills the shared values).
    void requestFinished(const QJsonObject &json) override;

private:
    int m_n = 0;
};

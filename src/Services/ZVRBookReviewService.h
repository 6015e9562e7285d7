#pragma once

#include "Services/ZVRService.h"

#include <memory>

class ZVRBookReviewRequest;

// The review list ("/SearchService.svc/GetBookReview"), with the session cookie. Replies and
// failures: ZVRBookReviewRequest.
class ZVRBookReviewService : public ZVRService {
    Q_OBJECT
public:
    using ZVRService::ZVRService;
    // Fills in the device fields and posts the record.
    void getBookReview(const std::shared_ptr<ZVRBookReviewRequest> &record);

protected:
    void requestFinished(const QJsonObject &json) override;
    void requestFailed(const platform::HttpResponse &response) override;
};

#pragma once

#include "Services/ZVRService.h"

#include <memory>

class ZVRBookReviewByIdRequest;

// The upload of one review ("/BookReview.svc/UploadBookReview"), with the session cookie. Replies
// and failures: ZVRBookReviewByIdRequest (the base record).
class ZVRBookReviewByIdService : public ZVRService {
    Q_OBJECT
public:
    using ZVRService::ZVRService;
    // Fills in the device fields and posts the record.
    void uploadBookReview(const std::shared_ptr<ZVRBookReviewByIdRequest> &record);

protected:
    void requestFinished(const QJsonObject &json) override;
    void requestFailed(const platform::HttpResponse &response) override;
};

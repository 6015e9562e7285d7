#pragma once

#include "Models/Requests/ZVRBookReviewRequest.h"
#include "Services/ZVRService.h"

#include <memory>

// The review list ("/SearchService.svc/GetBookReview"), with the session cookie. Replies and
// failures: ZVRBookReviewRequest.
class ZVRBookReviewService : public ZVRTypedService<ZVRBookReviewRequest> {
    Q_OBJECT
public:
    using ZVRTypedService::ZVRTypedService;
    // Fills in the device fields and posts the record.
    void getBookReview(const std::shared_ptr<ZVRBookReviewRequest> &record);
};

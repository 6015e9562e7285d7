#pragma once

#include "Models/Requests/ZVRBookReviewByIdRequest.h"
#include "Services/ZVRService.h"

#include <memory>

// The upload of one review ("/BookReview.svc/UploadBookReview"), with the session cookie. Replies
// and failures: ZVRBookReviewByIdRequest.
class ZVRBookReviewByIdService : public ZVRTypedService<ZVRBookReviewByIdRequest> {
    Q_OBJECT
public:
    using ZVRTypedService::ZVRTypedService;
    // Fills in the device fields and posts the record.
    void uploadBookReview(const std::shared_ptr<ZVRBookReviewByIdRequest> &record);

protected:
    // Its answer decides what the program keeps: read the one way (ZVRAnswerReading).
    bool answerDecidesWhatIsKept() const override { return true; }
};

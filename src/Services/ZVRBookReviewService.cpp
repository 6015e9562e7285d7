/*
 * Posts the caller's review record to the review URL with the session cookie.
 */
#include "Services/ZVRBookReviewService.h"

#include "Utils/ZVRURLUtil.h"

void ZVRBookReviewService::getBookReview(const std::shared_ptr<ZVRBookReviewRequest> &record) {
    post(ZVRURLUtil::getBookReviewUrl(), *record, Cookie::Session);
}

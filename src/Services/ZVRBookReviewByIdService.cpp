/*
 * Posts the caller's review record, which must not be null, as it stands with the session cookie.
 */
#include "Services/ZVRBookReviewByIdService.h"

#include "Utils/ZVRURLUtil.h"

void ZVRBookReviewByIdService::uploadBookReview(
    const std::shared_ptr<ZVRBookReviewByIdRequest> &record) {
    post(ZVRURLUtil::getUploadadBookReviewUrl(), *record, Cookie::Session);
}

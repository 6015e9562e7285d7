#pragma once

#include "Models/Requests/ZVRRequest.h"

#include <memory>
#include <optional>

class ZVRBookReview;

// The upload of one review ("/BookReview.svc/UploadBookReview"); its reply is the base record.
class ZVRBookReviewByIdRequest : public ZVRRequest {
public:
    QString accountId;                         // "accountId": the stored "accountID" unchanged
    std::optional<qint64> bookId;              // "bookId": the book's server id
    std::shared_ptr<ZVRBookReview> bookReview; // "bookReview": its upload form

    // "accountId", "bookId", "bookReview" (each when set).
    QJsonObject getJSONDictionary() const override;
};

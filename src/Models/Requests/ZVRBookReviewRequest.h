#pragma once

#include "Models/Requests/ZVRRequest.h"

#include <QList>

#include <memory>
#include <optional>

class ZVRBookReview;

// Request and reply of the review list ("/SearchService.svc/GetBookReview").
class ZVRBookReviewRequest : public ZVRRequest {
public:
    std::optional<qint64> bookId;   // "bookId": the book's server id (request)
    std::optional<int> start;       // "start": where the page begins (request)
    std::optional<int> maximumSize; // "maximumSize": the page size (request)
    int total = 0;                  // "total": reviews of the book (reply)
    QList<std::shared_ptr<ZVRBookReview>> bookReviewList; // "bookReviewList" (reply)

    // Reads "total" and "bookReviewList" only when the error code is 0 (the list then always
    // exists, empty when the key is missing). A total out of range refuses the reply.
    void initWithJSONDictionary(const QJsonObject &json) override;
    // "bookId", "start", "maximumSize" (each when set).
    QJsonObject getJSONDictionary() const override;
};

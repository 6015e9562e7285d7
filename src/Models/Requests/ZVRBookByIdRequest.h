#pragma once

#include "Models/Requests/ZVRRequest.h"

#include <memory>

class ZVRBook;

// Request and reply of the single-book query.
class ZVRBookByIdRequest : public ZVRRequest {
public:
    std::optional<qint64> bookId;  // the server book id (request)
    std::shared_ptr<ZVRBook> book; // the book (reply, code 0 only; without editions)

    void initWithJSONDictionary(const QJsonObject &json) override;
    // "bookId" (when set).
    QJsonObject getJSONDictionary() const override;
};

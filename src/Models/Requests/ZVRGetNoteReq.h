#pragma once

#include "Models/Requests/ZVRRequest.h"

// The query for the server's notes of one book.
class ZVRGetNoteReq : public ZVRRequest {
public:
    QString acountId;
    std::optional<qint64> bookId; // the book's server id

    // "accountId", "bookId" (each when set).
    QJsonObject getJSONDictionary() const override;
};

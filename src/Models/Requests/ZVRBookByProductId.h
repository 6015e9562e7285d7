#pragma once

#include "Models/Requests/ZVRRequest.h"

#include <QList>
#include <QStringList>

#include <memory>
#include <optional>

class ZVRBook;

// Request and reply of the book query by store product identifiers (restored purchases
// without an account).
class ZVRBookByProductId : public ZVRRequest {
public:
    std::optional<QStringList> productIds;    // "pids" when set
    QList<std::shared_ptr<ZVRBook>> bookList; // the reply's "books", in order; empty when none

    void initWithJSONDictionary(const QJsonObject &json) override;
    QJsonObject getJSONDictionary() const override;
};

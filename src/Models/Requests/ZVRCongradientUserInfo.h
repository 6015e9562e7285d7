#pragma once

#include "Models/Requests/ZVRRequest.h"

// The query for the account's books and positions on the server.
class ZVRCongradientUserInfo : public ZVRRequest {
public:
    std::optional<qint64> start;       // 1-based first entry
    std::optional<qint64> maximumSize; // page size (0: all)
    QString accountId;

    // "start", "maximumSize", "accountId" (each when set).
    QJsonObject getJSONDictionary() const override;
};

#pragma once

#include "Models/Requests/ZVRRequest.h"

#include <QJsonArray>
#include <QJsonValue>

// Reply of both reading-record calls: the account's reading statistics, values as they come.
class ZVRExperienceResp : public ZVRRequest {
public:
    QJsonValue accountId;
    QJsonValue ranking;         // place among readers as a fraction
    QJsonValue readingQuantity; // books read
    QJsonArray readingHabit;    // the series the statistics screen draws; empty when absent
    QJsonValue zhReadingTime;
    QJsonValue enReadingTime;
    QJsonValue totalReadingTime;
    QJsonValue useDays;

    // Read whatever the error code. A count ("readingQuantity", "useDays") that is not a
    // whole number within 32 bits, or a figure out of the double range, makes the reply
    // unusable (error code 10) instead of reading as 0 or a wrapped value.
    void initWithJSONDictionary(const QJsonObject &json) override;
    QJsonObject getJSONDictionary() const override;
};

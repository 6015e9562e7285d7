#pragma once

#include <QJsonArray>
#include <QString>
#include <QStringList>

#include <optional>

class ZVRExperienceResp;

// The account's reading statistics as the reading-record screen shows them.
class ZVRExperience {
public:
    QString accountId;
    double ranking = 0; // fraction; shown as a percentage
    int readingQuantity = 0;
    QJsonArray readingHabit;
    double zhReadingTime = 0;
    double enReadingTime = 0;
    double totalReadingTime = 0;
    int useDays = 0;

    // Numbers read with their integer or floating value; text that is a number counts too.
    // A reply with a number out of its field's range gives no record (see outOfRangeKeys).
    static std::optional<ZVRExperience> fromReply(const ZVRExperienceResp &reply);
    // The keys of the reply whose numbers do not fit: the counts must fit 32 bits, the times
    // and the ranking must be finite.
    static QStringList outOfRangeKeys(const ZVRExperienceResp &reply);
};

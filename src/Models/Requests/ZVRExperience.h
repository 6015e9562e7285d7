#pragma once

#include <QJsonArray>
#include <QString>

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
    static ZVRExperience fromReply(const ZVRExperienceResp &reply);
};

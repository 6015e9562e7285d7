/*
 * Reads the statistics reply into raw JSON values whatever the error code, then refuses it when
 * the number checks of ZVRExperience find a key that does not fit. The same values can be written
 * back out.
 */
#include "Models/Requests/ZVRExperienceResp.h"

#include "Models/Requests/ZVRExperience.h"

void ZVRExperienceResp::initWithJSONDictionary(const QJsonObject &json) {
    ZVRRequest::initWithJSONDictionary(json);
    accountId = json.value(QStringLiteral("accountId"));
    ranking = json.value(QStringLiteral("ranking"));
    readingQuantity = json.value(QStringLiteral("readingQuantity"));
    readingHabit = json.value(QStringLiteral("readingHabit")).toArray();
    zhReadingTime = json.value(QStringLiteral("zhReadingTime"));
    enReadingTime = json.value(QStringLiteral("enReadingTime"));
    totalReadingTime = json.value(QStringLiteral("totalReadingTime"));
    useDays = json.value(QStringLiteral("useDays"));
    // The check runs only after every field is stored, because it reads the values back from this
    // object.
    const QStringList outOfRange = ZVRExperience::outOfRangeKeys(*this);
    if (!outOfRange.isEmpty())
        rejectOutOfRange(outOfRange);
}

QJsonObject ZVRExperienceResp::getJSONDictionary() const {
    QJsonObject o;
    // Undefined and null values are left out, so a key missing from the reply stays missing when
    // the values are written back.
    auto put = [&o](const char *key, const QJsonValue &value) {
        if (!value.isUndefined() && !value.isNull())
            o.insert(QLatin1String(key), value);
    };
    put("accountId", accountId);
    put("ranking", ranking);
    put("readingQuantity", readingQuantity);
    put("readingHabit", readingHabit);
    put("zhReadingTime", zhReadingTime);
    put("enReadingTime", enReadingTime);
    put("totalReadingTime", totalReadingTime);
    put("useDays", useDays);
    return o;
}

#include "Models/Requests/ZVRExperience.h"

#include "Models/Requests/ZVRExperienceResp.h"

namespace {
double number(const QJsonValue &v) {
    if (v.isDouble())
        return v.toDouble();
    if (v.isString())
        return v.toString().trimmed().toDouble();
    if (v.isBool())
        return v.toBool() ? 1 : 0;
    return 0;
}
QString text(const QJsonValue &v) {
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 16);
    return QString();
}
} // namespace

ZVRExperience ZVRExperience::fromReply(const ZVRExperienceResp &reply) {
    ZVRExperience e;
    e.accountId = text(reply.accountId);
    e.ranking = number(reply.ranking);
    e.readingQuantity = int(number(reply.readingQuantity));
    e.readingHabit = reply.readingHabit;
    e.zhReadingTime = number(reply.zhReadingTime);
    e.enReadingTime = number(reply.enReadingTime);
    e.totalReadingTime = number(reply.totalReadingTime);
    e.useDays = int(number(reply.useDays));
    return e;
}

#include "Models/Requests/ZVRExperience.h"

#include "Models/Requests/ZVRExperienceResp.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
// The whole part of a number, kept within an int (a value out of range or not finite would
// otherwise convert to anything).
int wholeInt(double v) {
    if (!std::isfinite(v))
        return 0;
    return int(std::trunc(std::clamp(v, double(std::numeric_limits<int>::min()),
                                     double(std::numeric_limits<int>::max()))));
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
    e.readingQuantity = wholeInt(number(reply.readingQuantity));
    e.readingHabit = reply.readingHabit;
    e.zhReadingTime = number(reply.zhReadingTime);
    e.enReadingTime = number(reply.enReadingTime);
    e.totalReadingTime = number(reply.totalReadingTime);
    e.useDays = wholeInt(number(reply.useDays));
    return e;
}

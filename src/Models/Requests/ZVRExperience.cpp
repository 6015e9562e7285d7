/*
 * Turns the raw statistics reply into the record the reading-record screen uses. Each number is
 * checked through shared helpers, the same checks name the keys that fail, and a record is made
 * only when every number fits.
 */
#include "Models/Requests/ZVRExperience.h"

#include "Models/Requests/ZVRExperienceResp.h"
#include "Models/ZVRJSONValue.h"

namespace {
QString text(const QJsonValue &v) {
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 16);
    return QString();
}

struct Numbers {
    std::optional<double> ranking, zh, en, total;
    std::optional<int> quantity, days;
};

// Both outOfRangeKeys and fromReply use these checks, so a record is refused exactly when some key
// would be reported.
Numbers numbersOf(const ZVRExperienceResp &reply) {
    Numbers n;
    n.ranking = zvrjson::checkedDouble(reply.ranking);
    n.quantity = zvrjson::checkedIntegerOf<int>(reply.readingQuantity);
    n.zh = zvrjson::checkedDouble(reply.zhReadingTime);
    n.en = zvrjson::checkedDouble(reply.enReadingTime);
    n.total = zvrjson::checkedDouble(reply.totalReadingTime);
    n.days = zvrjson::checkedIntegerOf<int>(reply.useDays);
    return n;
}
} // namespace

QStringList ZVRExperience::outOfRangeKeys(const ZVRExperienceResp &reply) {
    const Numbers n = numbersOf(reply);
    QStringList keys;
    if (!n.ranking)
        keys << QStringLiteral("ranking");
    if (!n.quantity)
        keys << QStringLiteral("readingQuantity");
    if (!n.zh)
        keys << QStringLiteral("zhReadingTime");
    if (!n.en)
        keys << QStringLiteral("enReadingTime");
    if (!n.total)
        keys << QStringLiteral("totalReadingTime");
    if (!n.days)
        keys << QStringLiteral("useDays");
    return keys;
}

std::optional<ZVRExperience> ZVRExperience::fromReply(const ZVRExperienceResp &reply) {
    const Numbers n = numbersOf(reply);
    // An unset optional marks a failed check; the reading habit and the account id are not
    // checked.
    if (!n.ranking || !n.quantity || !n.zh || !n.en || !n.total || !n.days)
        return std::nullopt;
    ZVRExperience e;
    e.accountId = text(reply.accountId);
    e.ranking = *n.ranking;
    e.readingQuantity = *n.quantity;
    e.readingHabit = reply.readingHabit;
    e.zhReadingTime = *n.zh;
    e.enReadingTime = *n.en;
    e.totalReadingTime = *n.total;
    e.useDays = *n.days;
    return e;
}

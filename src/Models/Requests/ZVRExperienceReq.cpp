/*
 * Builds the reading-record request: a session object always carries all five keys, while the body
 * carries the account id and the session array only when set.
 */
#include "Models/Requests/ZVRExperienceReq.h"

QJsonObject ZVRExperienceReq::session(const QString &startTime, const QString &endTime,
                                      double readingLong, int language, qint64 bookId) {
    QJsonObject o;
    o.insert(QStringLiteral("startTime"), startTime);
    o.insert(QStringLiteral("endTime"), endTime);
    o.insert(QStringLiteral("readingLong"), readingLong);
    o.insert(QStringLiteral("language"), language);
    // The 64-bit book id is sent as a JSON double.
    o.insert(QStringLiteral("bookId"), double(bookId));
    return o;
}

QJsonObject ZVRExperienceReq::getJSONDictionary() const {
    QJsonObject o;
    if (!acountId.isNull())
        o.insert(QStringLiteral("accountId"), acountId);
    if (experiences)
        o.insert(QStringLiteral("experiences"), *experiences);
    return o;
}

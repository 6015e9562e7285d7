/*
 * Builds the query body, sending start and page size as JSON doubles and each field only when it
 * is set.
 */
#include "Models/Requests/ZVRCongradientUserInfo.h"

QJsonObject ZVRCongradientUserInfo::getJSONDictionary() const {
    QJsonObject o;
    if (start)
        o.insert(QStringLiteral("start"), double(*start));
    if (maximumSize)
        o.insert(QStringLiteral("maximumSize"), double(*maximumSize));
    if (!accountId.isNull())
        o.insert(QStringLiteral("accountId"), accountId);
    return o;
}

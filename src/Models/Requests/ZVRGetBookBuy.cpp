/*
 * Builds the ownership query body, leaving out a zero account or book id; both are sent as JSON
 * doubles.
 */
#include "Models/Requests/ZVRGetBookBuy.h"

QJsonObject ZVRGetBookBuy::getJSONDictionary() const {
    QJsonObject o;
    if (acountId != 0)
        o.insert(QStringLiteral("accountId"), double(acountId));
    if (bookId != 0)
        o.insert(QStringLiteral("bookId"), double(bookId));
    return o;
}

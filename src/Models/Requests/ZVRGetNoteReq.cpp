/*
 * Builds the note query body: the account id when it is not null, and the book id as a double.
 */
#include "Models/Requests/ZVRGetNoteReq.h"

QJsonObject ZVRGetNoteReq::getJSONDictionary() const {
    QJsonObject o;
    if (!acountId.isNull())
        o.insert(QStringLiteral("accountId"), acountId);
    if (bookId)
        o.insert(QStringLiteral("bookId"), double(*bookId));
    return o;
}

/*
 * Builds the reading-state upload: each non-null position goes in list-entry form under
 * "bookList", which is sent even when empty.
 */
#include "Models/Requests/ZVRUpdateUserInfo.h"

#include <QJsonArray>

QJsonObject ZVRUpdateUserInfo::getJSONDictionary() const {
    QJsonObject o;
    if (!accountId.isNull())
        o.insert(QStringLiteral("accountId"), accountId);
    QJsonArray list;
    for (const auto &book : bookListArray)
        if (book)
            list.append(book->getJSONDictinary());
    o.insert(QStringLiteral("bookList"), list);
    return o;
}

/*
 * Reads the reply of the account's book list; with error code 0 it keeps the total as given and
 * builds one entry per object of the list.
 */
#include "Models/Requests/ZVRBookStateList.h"

#include <QJsonArray>

void ZVRBookStateList::initWithJSONDictionary(const QJsonObject &json) {
    ZVRRequest::initWithJSONDictionary(json);
    if (!succeeded())
        return;
    total = json.value(QStringLiteral("total"));
    const QJsonArray list = json.value(QStringLiteral("bookStateList")).toArray();
    QStringList outOfRange;
    for (const QJsonValue &entry : list)
        if (entry.isObject())
            bookStateList.append(
                ZVRBookState::initWithJSONDictionary(entry.toObject(), &outOfRange));
    if (!outOfRange.isEmpty()) {
        // One bad entry drops every entry, so a refused reply holds none.
        bookStateList.clear();
        rejectOutOfRange(outOfRange);
    }
}

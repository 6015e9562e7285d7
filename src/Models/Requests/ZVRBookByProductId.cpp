/*
 * Reads the books of a product-id query reply and builds a request body from the store product
 * ids.
 */
#include "Models/Requests/ZVRBookByProductId.h"

#include "Models/ZVRBook.h"

#include <QJsonArray>

void ZVRBookByProductId::initWithJSONDictionary(const QJsonObject &json) {
    ZVRRequest::initWithJSONDictionary(json);
    // Books are read whatever the error code. The list is cleared first, so a reused request keeps
    // no books from an earlier reply.
    bookList.clear();
    const QJsonArray books = json.value(QStringLiteral("books")).toArray();
    QStringList outOfRange;
    for (const QJsonValue &entry : books)
        if (entry.isObject())
            bookList.append(ZVRBook::initWithJSONDictionary(entry.toObject(), &outOfRange));
    // One overflowing book empties the whole list.
    if (!outOfRange.isEmpty()) {
        bookList.clear();
        rejectOutOfRange(outOfRange);
    }
}

QJsonObject ZVRBookByProductId::getJSONDictionary() const {
    QJsonObject o;
    if (productIds)
        o.insert(QStringLiteral("pids"), QJsonArray::fromStringList(*productIds));
    return o;
}

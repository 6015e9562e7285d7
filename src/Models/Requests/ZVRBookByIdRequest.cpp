/*
 * Reads the single-book reply and builds its request body. A book with numbers that do not fit is
 * refused: the book is dropped and the reply rejected.
 */
#include "Models/Requests/ZVRBookByIdRequest.h"

#include "Models/ZVRBook.h"

void ZVRBookByIdRequest::initWithJSONDictionary(const QJsonObject &json) {
    ZVRRequest::initWithJSONDictionary(json);
    if (!succeeded())
        return;
    QStringList outOfRange;
    book =
        ZVRBook::initWithJSONDictionary(json.value(QStringLiteral("book")).toObject(), &outOfRange);
    if (!outOfRange.isEmpty()) {
        book.reset();
        rejectOutOfRange(outOfRange);
    }
}

QJsonObject ZVRBookByIdRequest::getJSONDictionary() const {
    QJsonObject o;
    // Without a bookId, the body is an empty object.
    if (bookId)
        o.insert(QStringLiteral("bookId"), double(*bookId));
    return o;
}

#include "Models/Requests/ZVRBookByIdRequest.h"

#include "Models/ZVRBook.h"

void ZVRBookByIdRequest::initWithJSONDictionary(const QJsonObject &json) {
    ZVRRequest::initWithJSONDictionary(json);
    if (succeeded())
        book = ZVRBook::initWithJSONDictionary(json.value(QStringLiteral("book")).toObject());
}

QJsonObject ZVRBookByIdRequest::getJSONDictionary() const {
    QJsonObject o;
    if (bookId)
        o.insert(QStringLiteral("bookId"), double(*bookId));
    return o;
}

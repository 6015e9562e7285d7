/*
 * Builds the product query body; a zero book id leaves the body empty.
 */
#include "Models/Requests/ZVRIosProductReq.h"

QJsonObject ZVRIosProductReq::getJSONDictionary() const {
    QJsonObject o;
    if (bookId != 0)
        o.insert(QStringLiteral("bookId"), double(bookId));
    return o;
}

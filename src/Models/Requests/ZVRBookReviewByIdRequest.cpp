/*
 * Builds the upload body of one review, adding each field only when it is set; the 64-bit book id
 * is sent as a JSON double.
 */
#include "Models/Requests/ZVRBookReviewByIdRequest.h"

#include "Models/ZVRBookReview.h"

QJsonObject ZVRBookReviewByIdRequest::getJSONDictionary() const {
    QJsonObject o;
    if (!accountId.isNull())
        o.insert(QStringLiteral("accountId"), accountId);
    if (bookId)
        o.insert(QStringLiteral("bookId"), double(*bookId));
    if (bookReview)
        o.insert(QStringLiteral("bookReview"), bookReview->getJSONDictinary());
    return o;
}

/*
 * Reads the review-list reply and writes its request body; the total and the list are filled only
 * after the base reader reports error code 0.
 */
#include "Models/Requests/ZVRBookReviewRequest.h"

#include "Models/ZVRBookReview.h"
#include "Models/ZVRJSONValue.h"

#include <QJsonArray>

void ZVRBookReviewRequest::initWithJSONDictionary(const QJsonObject &json) {
    ZVRRequest::initWithJSONDictionary(json);
    if (!succeeded())
        return;
    zvrjson::Reader reader(json);
    const int count = reader.integer<int>(QStringLiteral("total"));
    if (!reader.ok() || count < 0) {
        // When the reader could not fit the total, its own keys are reported; when the total fits
        // but is negative, "total" itself is reported.
        rejectOutOfRange(reader.ok() ? QStringList{QStringLiteral("total")} : reader.outOfRange());
        return;
    }
    total = count;
    // A missing or non-array key reads as an empty array, so the list stays empty; entries that
    // are not objects are skipped.
    const QJsonArray list = json.value(QStringLiteral("bookReviewList")).toArray();
    for (const QJsonValue &entry : list)
        if (entry.isObject())
            bookReviewList.append(ZVRBookReview::initWithJSONDictionary(entry.toObject()));
}

QJsonObject ZVRBookReviewRequest::getJSONDictionary() const {
    QJsonObject o;
    if (bookId)
        o.insert(QStringLiteral("bookId"), double(*bookId));
    if (start)
        o.insert(QStringLiteral("start"), *start);
    if (maximumSize)
        o.insert(QStringLiteral("maximumSize"), *maximumSize);
    return o;
}

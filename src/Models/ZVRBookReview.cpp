/*
 * Builds a review from a server record, turns it back into an upload form and cleans the comment
 * text for display. Fields are read through zvrjson::stringValue, so a missing key leaves the null
 * text. A null field is later left out of the upload form.
 */
#include "Models/ZVRBookReview.h"

#include "Models/ZVRJSONValue.h"

std::shared_ptr<ZVRBookReview> ZVRBookReview::initWithJSONDictionary(const QJsonObject &json) {
    auto r = std::make_shared<ZVRBookReview>();
    r->bookReviewId = zvrjson::stringValue(json, QStringLiteral("bookReviewId"));
    r->reviewer = zvrjson::stringValue(json, QStringLiteral("reviewer"));
    r->commentTime = zvrjson::stringValue(json, QStringLiteral("commentTime"));
    r->title = zvrjson::stringValue(json, QStringLiteral("title"));
    const QString comment = zvrjson::stringValue(json, QStringLiteral("comment"));
    // Only a comment that is present is cleaned. Keeping the null text lets getJSONDictinary skip
    // the key.
    r->comment = comment.isNull() ? comment : cleanComment(comment);
    return r;
}

QJsonObject ZVRBookReview::getJSONDictinary() const {
    QJsonObject o;
    if (!title.isNull())
        o.insert(QStringLiteral("title"), title);
    if (!comment.isNull())
        o.insert(QStringLiteral("comment"), comment);
    if (!commentTime.isNull())
        o.insert(QStringLiteral("commentTime"), commentTime);
    return o;
}

QString ZVRBookReview::cleanComment(const QString &comment) {
    QString s = comment;
    s.replace(QStringLiteral("<br />"), QStringLiteral("\n"));
    s.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    s.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    s.replace(QStringLiteral("&#59;"), QStringLiteral(";"));
    // Removing "<p>" cannot touch "</p>", which does not contain it. For example, "a<p>b</p>"
    // becomes "ab" followed by a line break.
    s.remove(QStringLiteral("<p>"));
    s.replace(QStringLiteral("</p>"), QStringLiteral("\n"));
    return s;
}

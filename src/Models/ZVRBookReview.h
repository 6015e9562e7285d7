#pragma once

#include <QJsonObject>
#include <QString>

#include <memory>

// One review of a book, as the web service sends it (every field is text).
class ZVRBookReview {
public:
    QString bookReviewId; // "bookReviewId"
    QString reviewer;     // "reviewer": the name shown as the author
    QString commentTime;  // "commentTime": "yyyy-MM-dd HH:mm:ss" for reviews written here
    QString title;        // "title"
    QString comment;      // "comment", cleaned when read (cleanComment)

    // Reads the five keys (a number is taken as its decimal text); the comment is cleaned.
    static std::shared_ptr<ZVRBookReview> initWithJSONDictionary(const QJsonObject &json);
    // The upload form: "title", "comment" and "commentTime", each only when set (the id and the
    // reviewer are not sent).
    QJsonObject getJSONDictinary() const;

    // The review text as shown, in this order: "<br />" and the two characters backslash-n
    // become line breaks, "&#39;" becomes "'", "&#59;" becomes ";", "<p>" goes and "</p>"
    // becomes a line break. Nothing else is touched (the text is shown as plain text).
    static QString cleanComment(const QString &comment);
};

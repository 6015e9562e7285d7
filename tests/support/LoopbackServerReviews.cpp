// The review paths of the loopback web service: the paged list of a book's reviews and the
// upload of one review, answered from the server's state.
#include "support/LoopbackJson.h"
#include "support/LoopbackServerState.h"

#include <QDateTime>
#include <QJsonArray>

#include <algorithm>

namespace zvrtest {

namespace {} // namespace

// Builds the JSON record of one review without storing it. The id comes from the post-incremented
// nextReviewId counter and is written as text, so successive calls give ids such as "5", "6" and
// so on. Callers choose where the record goes: uploads go to the front of a book's list and seeded
// reviews go to the end.
QJsonObject LoopbackServer::State::storeReview(const QString &reviewer, const QString &title,
                                               const QString &comment, const QString &commentTime) {
    return QJsonObject{{"bookReviewId", QString::number(nextReviewId++)},
                       {"reviewer", reviewer},
                       {"commentTime", commentTime},
                       {"title", title},
                       {"comment", comment}};
}

// Answers the two review paths and returns nullopt for any other path, so that answerJson can go
// on to its later handlers. A bookId that is not in books gives error 6 on both paths.
std::optional<QJsonObject> LoopbackServer::State::answerReviews(const QString &path,
                                                                const QJsonObject &b,
                                                                const QString &account) {
    if (path == "/SearchService.svc/GetBookReview") {
        const qint64 bookId = toId(b.value("bookId"));
        if (!books.contains(bookId))
            return code(6);
        const QList<QJsonObject> all = reviews.value(bookId);
        // "start" is 1-based (0 reads as 1); no "maximumSize" or one <= 0 means to the end.
        const qint64 first = std::max<qint64>(toId(b.value("start")), 1) - 1;
        const qint64 size = toId(b.value("maximumSize"));
        QJsonArray list;
        // Worked example: with five reviews, start 3 and maximumSize 2, first is 2, so the loop
        // copies indices 2 and 3, which are the third and fourth reviews. "total" stays 5 whatever
        // page is asked for.
        for (qint64 i = first; i < all.size() && (size <= 0 || i < first + size); ++i)
            list.append(all.at(i));
        QJsonObject r = code(0);
        r["total"] = all.size();
        r["bookReviewList"] = list;
        return r;
    }
    if (path == "/BookReview.svc/UploadBookReview") {
        // The session was checked before (an account call).
        const qint64 bookId = toId(b.value("bookId"));
        const QJsonObject review = b.value("bookReview").toObject();
        // A missing or unknown book, or a comment that is empty or only whitespace, is refused
        // before anything is stored.
        if (!books.contains(bookId) || review.value("comment").toString().trimmed().isEmpty())
            return code(6);
        // A client-sent commentTime is kept as given, without checking its format. Without one,
        // the local current time is written in the same pattern the seeded reviews use.
        const QString time = review.contains("commentTime")
                                 ? review.value("commentTime").toString()
                                 : QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss");
        // Uploads are prepended, so the newest upload is first on page 1. The reviewer name is the
        // nickname of the session's account, not a name taken from the body.
        reviews[bookId].prepend(storeReview(accounts.value(account).nickname,
                                            review.value("title").toString(),
                                            review.value("comment").toString(), time));
        // Keeps the raw request for later inspection by tests. bookId is stored as a double
        // because JSON numbers are doubles.
        reviewUploads.append(QJsonObject{
            {"accountId", account}, {"bookId", double(bookId)}, {"bookReview", review}});
        return code(0);
    }
    return std::nullopt;
}

// Seeds a review directly under the server mutex, bypassing the session and comment checks of the
// upload path. It returns the new id so a test can look the review up later with review().
QString LoopbackServer::addReview(qint64 bookId, const QString &reviewer, const QString &title,
                                  const QString &comment, const QString &commentTime) {
    std::lock_guard lock(m_mutex);
    const QJsonObject r = m_state->storeReview(reviewer, title, comment, commentTime);
    m_state->reviews[bookId].append(r);
    return r.value("bookReviewId").toString();
}

QList<QJsonObject> LoopbackServer::reviews(qint64 bookId) const {
    std::lock_guard lock(m_mutex);
    return m_state->reviews.value(bookId);
}

// Searches every book's list in turn and returns the first review whose id text matches.
QJsonObject LoopbackServer::review(const QString &reviewId) const {
    std::lock_guard lock(m_mutex);
    for (const QList<QJsonObject> &list : std::as_const(m_state->reviews))
        for (const QJsonObject &r : list)
            if (r.value("bookReviewId").toString() == reviewId)
                return r;
    // An unknown id gives an empty object rather than an error.
    return {};
}

QList<QJsonObject> LoopbackServer::reviewUploads() const {
    std::lock_guard lock(m_mutex);
    return m_state->reviewUploads;
}

} // namespace zvrtest

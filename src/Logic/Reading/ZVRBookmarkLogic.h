#pragma once

#include <QList>
#include <QString>

#include <memory>

class ZVRBookMark;
class ZVRParagraph;

// The arithmetic and the store work behind bookmarks, kept apart from the screens so that the
// reading screen and the tests share one rule. A bookmark marks the page whose top lies inside
// its paragraph: it is stored as the chapter (index), the paragraph id and the fraction of the
// paragraph above the page top. Paragraph ids start again in every chapter, so a page's marks
// are those of its book, account, edition and chapter. Offsets are flow values of a laid-out
// chapter; H is the page height.
class ZVRBookmarkLogic {
public:
    // (pageTop - start) / (end - start): the fraction of the paragraph above the page top.
    // A paragraph without height (end == start) gives 0, never NaN or infinity.
    static float paragraphOffset(double pageOffsetH, double paragraphStart, double paragraphEnd);

    // The offset a stored fraction stands for: start + fraction x (end - start).
    static double markOffset(double paragraphStart, double paragraphEnd, float fraction);

    // Whether an offset w lies on the page that starts at `pageTop` (with a 0.01 tolerance, so
    // an offset exactly at the page top belongs to that page and not to the previous one).
    static bool isOnPage(double w, double pageTop, double pageHeight);

    // Whether marks can be looked up for an account id: an id whose integer value is 0 or less
    // only counts when it is the text "0" (nobody signed in).
    static bool accountCanHoldMarks(const QString &accountId);

    // The id of the next bookmark: the largest stored id + 1 (1 in an empty store).
    static int nextMarkId();

    // A new bookmark (not yet stored) for the page whose top is `pageOffsetH` and whose top
    // paragraph is `top`.
    static std::shared_ptr<ZVRBookMark> makeBookmark(qint64 bookId, const QString &accountId,
                                                     int edition, int chapterId,
                                                     const ZVRParagraph &top, double pageOffsetH,
                                                     int lineNumber, float markPosition,
                                                     const QString &excerpt);

    // Stores a bookmark made by makeBookmark() under a fresh id; false when the store refused.
    static bool addBookmark(const std::shared_ptr<ZVRBookMark> &mark);

    // Removes the account's bookmarks on a paragraph of one chapter of a book (local id) and
    // edition.
    static bool removeBookmark(qint64 bookId, const QString &accountId, int edition, int chapterId,
                               int paragraphId);

    // Whether the page at `pageOffsetH` carries a bookmark: every paragraph of the chapter whose
    // id is not smaller than the top paragraph id is checked, in list order, against the stored
    // bookmarks on it for the book, account, edition and chapter (`chapterId`, whose paragraphs
    // `paragraphs` are).
    static bool pageHasBookmark(const QList<std::shared_ptr<ZVRParagraph>> &paragraphs,
                                int topParagraphId, double pageOffsetH, double pageHeight,
                                qint64 bookId, const QString &accountId, int edition,
                                int chapterId);

    // Removes the bookmark of the page at `pageOffsetH`: exactly the stored bookmarks that make
    // the page marked (pageHasBookmark), whichever of its paragraphs they are on, so that a
    // bookmark on another page of a long paragraph stays. Only when none lies on the page (a mark
    // shown from another layout) do the top paragraph's bookmarks go. False when the store
    // refused a deletion.
    static bool removeBookmarkOfPage(const QList<std::shared_ptr<ZVRParagraph>> &paragraphs,
                                     int topParagraphId, double pageOffsetH, double pageHeight,
                                     qint64 bookId, const QString &accountId, int edition,
                                     int chapterId);

    // The stored bookmarks lying on the page (same walk as pageHasBookmark), in list order.
    static QList<std::shared_ptr<ZVRBookMark>>
    marksOnPage(const QList<std::shared_ptr<ZVRParagraph>> &paragraphs, int topParagraphId,
                double pageOffsetH, double pageHeight, qint64 bookId, const QString &accountId,
                int edition, int chapterId);

    // The page of the chapter (from 0) that shows a bookmark: int(w / H + 0.02). A paragraph
    // not in the list, or a page height of 0, gives the chapter's first page.
    static int pageInChapter(const QList<std::shared_ptr<ZVRParagraph>> &paragraphs,
                             const ZVRBookMark &mark, double pageHeight);
};

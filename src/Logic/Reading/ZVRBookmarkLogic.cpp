/*
 * Places bookmarks inside paragraphs and finds them again after layout. A mark stores its
 * paragraph and a fraction of that paragraph's height, not a page. paragraphOffset turns a page
 * top into such a fraction, and markOffset turns a fraction back into a vertical offset, which
 * isOnPage or pageInChapter maps to a page of the current layout. Storage goes through the shared
 * ZVRDBAction, keyed by book, account, edition, chapter and paragraph.
 */
#include "Logic/Reading/ZVRBookmarkLogic.h"

#include "Models/ZVRBookMark.h"
#include "Models/ZVRParagraph.h"
#include "Utils/ZVRDBAction.h"

#include <cmath>
#include <functional>

float ZVRBookmarkLogic::paragraphOffset(double pageOffsetH, double paragraphStart,
                                        double paragraphEnd) {
    // A zero or non-finite height gives 0, so an empty paragraph maps to its own start.
    const double height = paragraphEnd - paragraphStart;
    if (!(std::fabs(height) > 0.0) || !std::isfinite(height))
        return 0.0f;
    // Example: a paragraph from 100 to 300 with the page top at 150 gives 0.25; a page top at 50,
    // above the paragraph, gives -0.25.
    const double fraction = (pageOffsetH - paragraphStart) / height;
    return std::isfinite(fraction) ? float(fraction) : 0.0f;
}

double ZVRBookmarkLogic::markOffset(double paragraphStart, double paragraphEnd, float fraction) {
    const double f = std::isfinite(fraction) ? double(fraction) : 0.0;
    // Inverse of paragraphOffset: 100, 300 and 0.25 give 150. A non-finite fraction lands on the
    // paragraph start.
    return paragraphStart + f * (paragraphEnd - paragraphStart);
}

bool ZVRBookmarkLogic::isOnPage(double w, double pageTop, double pageHeight) {
    // The page is half-open with a 0.01 tolerance. For top 1000 and height 800, 999.995 is on the
    // page; 1799.995 is not, since it falls within 0.01 of the next page's top.
    return w - pageTop > -0.01 && w - (pageTop + pageHeight) < -0.01;
}

bool ZVRBookmarkLogic::accountCanHoldMarks(const QString &accountId) {
    bool ok = false;
    // Accepts a positive integer after trimming spaces, such as " 12 ", or exactly "0". Values
    // like "-5" or "abc" are refused.
    const qint64 value = accountId.trimmed().toLongLong(&ok);
    return (ok && value > 0) || accountId == QLatin1String("0");
}

int ZVRBookmarkLogic::nextMarkId() {
    // One past the largest stored id; a negative maximum is clamped, so the first mark gets 1.
    return qMax(0, ZVRDBAction::sharedDBAction().getMaxBookMark()) + 1;
}

std::shared_ptr<ZVRBookMark>
ZVRBookmarkLogic::makeBookmark(qint64 bookId, const QString &accountId, int edition, int chapterId,
                               const ZVRParagraph &top, double pageOffsetH, int lineNumber,
                               float markPosition, const QString &excerpt) {
    auto mark = std::make_shared<ZVRBookMark>();
    mark->bookServerId = bookId; // the bookmark table keys bookmarks by the LOCAL id
    mark->accountId = accountId;
    mark->edition = edition;
    mark->chapterId = chapterId;
    mark->paragraphId = top.paragraphId;
    mark->paragraphOffset =
        paragraphOffset(pageOffsetH, top.paragraphStartOffset, top.paragraphEndOffset);
    mark->lineNumber = lineNumber;
    // A non-finite position is stored as 0 so the record never carries NaN.
    mark->markPosition = std::isfinite(markPosition) ? markPosition : 0.0f;
    mark->log = excerpt;
    return mark;
}

bool ZVRBookmarkLogic::addBookmark(const std::shared_ptr<ZVRBookMark> &mark) {
    // The id is taken just before the save, so a mark that is never added never uses up an id.
    if (!mark)
        return false;
    mark->markId = nextMarkId();
    return ZVRDBAction::sharedDBAction().saveBookmark(*mark);
}

bool ZVRBookmarkLogic::removeBookmark(qint64 bookId, const QString &accountId, int edition,
                                      int chapterId, int paragraphId) {
    return ZVRDBAction::sharedDBAction().deleteBookmarkByAccount(accountId, paragraphId, bookId,
                                                                 edition, chapterId);
}

namespace {
// Calls `visit` for each stored bookmark lying on the page, walking the paragraphs whose id is
// not smaller than the top paragraph id in list order; `visit` answers false to stop.
void forEachMarkOnPage(const QList<std::shared_ptr<ZVRParagraph>> &paragraphs, int topParagraphId,
                       double pageOffsetH, double pageHeight, qint64 bookId,
                       const QString &accountId, int edition, int chapterId,
                       const std::function<bool(const std::shared_ptr<ZVRBookMark> &)> &visit) {
    auto &db = ZVRDBAction::sharedDBAction();
    for (const auto &g : paragraphs) {
        // Paragraphs before the top one cannot reach this page. Later ones are all queried, one
        // database call each, and the page test filters them.
        if (!g || g->paragraphId < topParagraphId)
            continue;
        const auto marks =
            db.queryBookmarkBy(g->paragraphId, bookId, accountId, edition, chapterId);
        for (const auto &m : marks) {
            if (m &&
                ZVRBookmarkLogic::isOnPage(ZVRBookmarkLogic::markOffset(g->paragraphStartOffset,
                                                                        g->paragraphEndOffset,
                                                                        m->paragraphOffset),
                                           pageOffsetH, pageHeight) &&
                !visit(m))
                return;
        }
    }
}
} // namespace

bool ZVRBookmarkLogic::pageHasBookmark(const QList<std::shared_ptr<ZVRParagraph>> &paragraphs,
                                       int topParagraphId, double pageOffsetH, double pageHeight,
                                       qint64 bookId, const QString &accountId, int edition,
                                       int chapterId) {
    bool found = false;
    forEachMarkOnPage(paragraphs, topParagraphId, pageOffsetH, pageHeight, bookId, accountId,
                      edition, chapterId, [&found](const std::shared_ptr<ZVRBookMark> &) {
                          // Returning false ends the walk at the first mark found.
                          found = true;
                          return false;
                      });
    return found;
}

QList<std::shared_ptr<ZVRBookMark>>
ZVRBookmarkLogic::marksOnPage(const QList<std::shared_ptr<ZVRParagraph>> &paragraphs,
                              int topParagraphId, double pageOffsetH, double pageHeight,
                              qint64 bookId, const QString &accountId, int edition, int chapterId) {
    QList<std::shared_ptr<ZVRBookMark>> marks;
    forEachMarkOnPage(paragraphs, topParagraphId, pageOffsetH, pageHeight, bookId, accountId,
                      edition, chapterId, [&marks](const std::shared_ptr<ZVRBookMark> &m) {
                          marks << m;
                          return true;
                      });
    return marks;
}

bool ZVRBookmarkLogic::removeBookmarkOfPage(const QList<std::shared_ptr<ZVRParagraph>> &paragraphs,
                                            int topParagraphId, double pageOffsetH,
                                            double pageHeight, qint64 bookId,
                                            const QString &accountId, int edition, int chapterId) {
    const auto marks = marksOnPage(paragraphs, topParagraphId, pageOffsetH, pageHeight, bookId,
                                   accountId, edition, chapterId);
    // With no mark on the page, the marks keyed by the top paragraph are deleted instead, whether
    // or not they lie on this page.
    if (marks.isEmpty())
        return removeBookmark(bookId, accountId, edition, chapterId, topParagraphId);
    bool removed = true;
    for (const auto &m : marks)
        removed = ZVRDBAction::sharedDBAction().deleteBookmarkById(m->markId, bookId, accountId) &&
                  removed;
    return removed;
}

int ZVRBookmarkLogic::pageInChapter(const QList<std::shared_ptr<ZVRParagraph>> &paragraphs,
                                    const ZVRBookMark &mark, double pageHeight) {
    // A non-positive or NaN page height maps every mark to page 0.
    if (!(pageHeight > 0.0))
        return 0;
    for (const auto &g : paragraphs) {
        if (g && g->paragraphId == mark.paragraphId) {
            const double w =
                markOffset(g->paragraphStartOffset, g->paragraphEndOffset, mark.paragraphOffset);
            // The 0.02 of a page pushes a mark lying just above a page boundary onto the next
            // page. For example, offset 1590 at height 800 gives 1.9875 + 0.02, which is page 2.
            const double page = w / pageHeight + 0.02;
            if (!std::isfinite(page) || page < 0)
                return 0;
            return int(page);
        }
    }
    // A mark whose paragraph is not in this chapter's list falls on page 0.
    return 0;
}

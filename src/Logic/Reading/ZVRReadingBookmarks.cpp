/*
 * Tells whether the page on screen carries a bookmark and adds or removes it through
 * ZVRBookmarkLogic. It reads the page, edition and language from the shown book and the top
 * paragraph from the place. A press made before the page's chapter has paragraphs is kept with its
 * page. pageMarked does it later, or drops it when that page is no longer shown. A bookmark chosen
 * in the panel waits until takeChosen turns it into a chapter and offset.
 */
#include "Logic/Reading/ZVRReadingBookmarks.h"

#include "Logic/Reading/ZVRBookOnScreen.h"
#include "Logic/Reading/ZVRBookmarkLogic.h"
#include "Logic/Reading/ZVRReadingMath.h"
#include "Logic/Reading/ZVRReadingPlace.h"
#include "Models/Layout/ZVRChapter.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRBookEdition.h"
#include "Models/ZVRBookMark.h"
#include "Models/ZVRPage.h"
#include "Models/ZVRParagraph.h"
#include "Platform/Log.h"
#include "Platform/Screen.h"

#include <utility>

namespace {

// Passed to ZVRBookmarkLogic as the page's height when finding or removing the page's bookmark.
double markPageHeight() {
    return double(platform::Screen::pageHeight());
}

} // namespace

ZVRReadingBookmarks::ZVRReadingBookmarks(const ZVRBookOnScreen &shown, ZVRReadingPlace &place,
                                         QObject *parent)
    : QObject(parent), m_shown(shown), m_place(place) {}

ZVRReadingBookmarks::~ZVRReadingBookmarks() = default;

bool ZVRReadingBookmarks::shownChapterMeasured() const {
    const auto page = m_shown.page();
    const auto &edition = m_shown.currentBookEdition();
    // A missing page or edition, or a chapter absent from the edition, counts as not measured.
    const auto chapter = page && edition ? edition->chapters.value(page->chapterId) : nullptr;
    return chapter && !chapter->paragraphArray().isEmpty();
}

bool ZVRReadingBookmarks::isShownPage(const KeptPress &kept) const {
    const auto page = m_shown.page();
    // Language, chapter and offset must all match, the offset exactly, so a kept press only counts
    // for the very page it was made on.
    return page && kept.language == m_shown.currentLang() && kept.chapterId == page->chapterId &&
           kept.pageOffset == page->pageOffsetH;
}

bool ZVRReadingBookmarks::press(bool marked) {
    const auto page = m_shown.page();
    if (page && !shownChapterMeasured()) {
        // The page's chapter is measured as its page loads: the press is done then.
        m_kept = KeptPress{marked, m_shown.currentLang(), page->chapterId, page->pageOffsetH};
        return true;
    }
    // A fresh press on a measured chapter drops any older kept press instead of doing it.
    m_kept.reset();
    return markPage(marked);
}

std::optional<bool> ZVRReadingBookmarks::pageMarked(qint64 bookId) {
    const auto page = m_shown.page();
    const auto &edition = m_shown.currentBookEdition();
    if (!page || !edition)
        return std::nullopt;
    // The kept press is settled before the lookup so the answer reflects it. A stale press is
    // logged and dropped, and a press still waiting reports its own state. A ready press is done
    // once: std::exchange clears m_kept before markPage runs.
    if (m_kept) {
        if (!isShownPage(*m_kept)) {
            ZVRLOG(QStringLiteral("a bookmark press of chapter %1 was dropped: the page was turned "
                                  "before its chapter was measured")
                       .arg(m_kept->chapterId));
            m_kept.reset();
        } else if (!shownChapterMeasured()) {
            return m_kept->marked;
        } else {
            markPage(std::exchange(m_kept, std::nullopt)->marked);
        }
    }
    const QString account = m_shown.bookAccountId();
    if (!ZVRBookmarkLogic::accountCanHoldMarks(account))
        return std::nullopt;
    m_place.makeSureTopParagraph();
    const auto chapter = edition->chapters.value(page->chapterId);
    const auto top = m_place.topParagraph();
    // A missing chapter or top paragraph gives false, a definite "unmarked", not nullopt.
    return chapter && top &&
           ZVRBookmarkLogic::pageHasBookmark(chapter->paragraphArray(), int(top->paragraphId),
                                             page->pageOffsetH, markPageHeight(), bookId, account,
                                             m_shown.currentLang(), page->chapterId);
}

bool ZVRReadingBookmarks::markPage(bool marked) {
    const auto page = m_shown.page();
    const auto &edition = m_shown.currentBookEdition();
    const auto chapter = page && edition ? edition->chapters.value(page->chapterId) : nullptr;
    const auto &book = m_shown.readingBook();
    if (!page || !chapter || !book)
        return false;
    const QString account = m_shown.bookAccountId();
    if (marked) {
        // Also determines the top paragraph, its line and the excerpt.
        const qint64 progress = m_place.calculateParaProgress();
        const auto top = m_place.topParagraph();
        // The top paragraph must be found in this chapter's paragraph map, so that a stored mark
        // can be placed again.
        if (!top || !ZVRReadingPlace::paragraphWithId(chapter, top->paragraphId)) {
            ZVRLOG(QStringLiteral("no paragraph map for chapter %1: bookmark not added")
                       .arg(page->chapterId));
            return false;
        }
        const auto mark = ZVRBookmarkLogic::makeBookmark(
            book->bookId, account, m_shown.currentLang(), page->chapterId, *top, page->pageOffsetH,
            m_place.lineInParagraph(), float(progress), m_place.bookMarkString());
        if (ZVRBookmarkLogic::addBookmark(mark))
            return true;
        ZVRLOG(QStringLiteral("the bookmark was not stored"));
        return false;
    }
    m_place.makeSureTopParagraph();
    const auto top = m_place.topParagraph();
    // The page's mark is found by the top paragraph's id, or by 0 when no top paragraph is known.
    if (ZVRBookmarkLogic::removeBookmarkOfPage(
            chapter->paragraphArray(), top ? int(top->paragraphId) : 0, page->pageOffsetH,
            markPageHeight(), book->bookId, account, m_shown.currentLang(), page->chapterId))
        return true;
    ZVRLOG(QStringLiteral("the bookmark was not removed"));
    return false;
}

void ZVRReadingBookmarks::choose(const std::shared_ptr<ZVRBookMark> &mark) {
    m_chosen = mark;
}

std::optional<ZVRReadingBookmarks::Target> ZVRReadingBookmarks::takeChosen() {
    if (!m_chosen)
        return std::nullopt;
    const auto mark = std::exchange(m_chosen, nullptr);
    Target target;
    target.chapterIndex = mark->chapterId;
    const auto &edition = m_shown.currentBookEdition();
    const auto chapter = edition ? edition->chapters.value(mark->chapterId) : nullptr;
    // When the chapter does not hold the paragraph, the offset stays 0, the chapter's start.
    if (const auto p = ZVRReadingPlace::paragraphWithId(chapter, mark->paragraphId))
        target.offset = ZVRReadingMath::bookmarkOffset(
            p->paragraphStartOffset, p->paragraphEndOffset, mark->paragraphOffset);
    return target;
}

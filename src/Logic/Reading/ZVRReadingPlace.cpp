/*
 * Keeps the reader's place for the book on screen. makeSureTopParagraph finds the paragraph at the
 * page top through the chapter's page-end map. calculateParaProgress counts characters up to that
 * point and also sets the line and the bookmark text. currentState builds a ZVRCurrentBookState
 * from those results. The owned ZVRPositionSaver calls currentState whenever it writes, so every
 * record is recomputed from the page shown at that moment. The two save methods write through the
 * saver first and upload only when write returns true.
 */
#include "Logic/Reading/ZVRReadingPlace.h"

#include "Logic/Reading/ZVRBookOnScreen.h"
#include "Logic/Reading/ZVRNoteRules.h"
#include "Logic/Reading/ZVRPositionSaver.h"
#include "Logic/Reading/ZVRReadingEditions.h"
#include "Logic/Reading/ZVRReadingMath.h"
#include "Models/Layout/ZVRChapter.h"
#include "Models/Requests/ZVRUpdateBook.h"
#include "Models/ZVRAccount.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRBookEdition.h"
#include "Models/ZVRCurrentBookState.h"
#include "Models/ZVRPage.h"
#include "Models/ZVRParagraph.h"
#include "Services/ZVRReadingStateUpload.h"

namespace RM = ZVRReadingMath;

namespace {

// Returns the page's chapter, looked up in the edition's chapters by the page's chapterId. It is
// null when the edition or page is missing or nothing is stored under that id.
std::shared_ptr<ZVRChapter> chapterOf(const std::shared_ptr<ZVRBookEdition> &edition,
                                      const std::shared_ptr<ZVRPage> &page) {
    if (!edition || !page)
        return nullptr;
    return edition->chapters.value(page->chapterId);
}

} // namespace

// Scans the paragraphs in order and returns the first one with the id; null entries are skipped.
std::shared_ptr<ZVRParagraph>
ZVRReadingPlace::paragraphWithId(const std::shared_ptr<ZVRChapter> &chapter, qint64 id) {
    if (!chapter)
        return nullptr;
    // This is a linear scan, so each call costs one pass over the chapter's paragraphs.
    for (const auto &p : chapter->paragraphArray())
        if (p && p->paragraphId == id)
            return p;
    return nullptr;
}

// The saver is a QObject child of the place, so it is deleted with it. Its callback reads this
// place's state each time it writes.
ZVRReadingPlace::ZVRReadingPlace(const ZVRBookOnScreen &shown, std::function<int()> switchCount,
                                 QObject *parent)
    : QObject(parent), m_shown(shown), m_switchCount(std::move(switchCount)),
      m_saver(new ZVRPositionSaver([this] { return currentState(); }, this)) {}

ZVRReadingPlace::~ZVRReadingPlace() = default;

// When the page has a listed paragraph, that paragraph becomes the top one.
void ZVRReadingPlace::makeSureTopParagraph() {
    const auto page = m_shown.page();
    const auto chapter = chapterOf(m_shown.currentBookEdition(), page);
    if (chapter && page) {
        // An id from the map whose paragraph is not found falls through to the code below.
        if (const auto id = RM::paragraphAtPageTop(chapter->paragraphEndDict(), page->pageId)) {
            if (const auto p = paragraphWithId(chapter, *id)) {
                m_topParagraph = p;
                return;
            }
        }
    }
    // When the page gives no paragraph, the top paragraph found before is kept. Only when none has
    // been set yet is a new one made.
    if (!m_topParagraph) {
        // Nothing measured for this page: the page top itself, paragraph 0.
        auto p = std::make_shared<ZVRParagraph>();
        p->paragraphId = 0;
        p->paragraphStartOffset = page ? page->pageOffsetH : 0;
        p->paragraphEndOffset = float(p->paragraphStartOffset);
        m_topParagraph = p;
    }
}

// Adds three parts: the words of the chapters before this one, the stringCount of the paragraphs
// listed before the top one, and the characters of the top paragraph above the page top. Example:
// chapters of 1200 and 800, 150 before, and 40 characters at ratio 0.5 give 2170.
qint64 ZVRReadingPlace::calculateParaProgress() {
    const auto page = m_shown.page();
    qint64 sum = 0;
    if (!m_shown.currentBookEdition() || !page)
        return 0;
    // Chapters are taken by index 0 .. chapterId - 1, bounded by the edition's chapter count.
    for (int i = 0; i < page->chapterId && i < m_shown.currentBookEdition()->chapters.size(); ++i)
        if (const auto &c = m_shown.currentBookEdition()->chapters[i])
            sum += c->totalWordsInChapter();
    // This must run before the loop below, which compares against m_topParagraph.
    makeSureTopParagraph();
    const auto chapter = chapterOf(m_shown.currentBookEdition(), page);
    if (chapter)
        for (const auto &p : chapter->paragraphArray()) {
            // The count stops at the first paragraph whose id is not below the top paragraph's;
            // only those listed before it are added.
            if (p->paragraphId >= m_topParagraph->paragraphId)
                break;
            sum += p->stringCount;
        }
    const RM::LineInfo info = RM::lineInfo(page->pageOffsetH, m_topParagraph->paragraphStartOffset,
                                           m_topParagraph->paragraphEndOffset)
                                  .value_or(RM::LineInfo{});
    m_lineInParagraph = info.lineInParagraph;
    // Example: ratio 0.9 on a 40-character paragraph gives t = 36.
    const int t = RM::characterAtRatio(info.ratio, int(m_topParagraph->paragString.size()));
    // The bookmark text runs from character t of the top paragraph to its end.
    m_bookMarkString = RM::textFrom(m_topParagraph->paragString, t);
    return sum + t;
}

// Without a book, edition or page, the record comes back with its default fields only.
std::shared_ptr<ZVRCurrentBookState> ZVRReadingPlace::currentState() {
    const auto page = m_shown.page();
    auto state = std::make_shared<ZVRCurrentBookState>();
    if (!m_shown.readingBook() || !m_shown.currentBookEdition() || !page)
        return state;
    // This call runs first because it refreshes m_topParagraph and m_lineInParagraph, which
    // paragraphNo, lineNo and paragraphSchedule below read.
    const qint64 progress = calculateParaProgress();
    state->bookId = m_shown.readingBook()->bookId;
    state->serverBookId = m_shown.readingBook()->bookServerId;
    // With no account, the record's account is the text "0".
    state->accountId = m_shown.readingBook()->bookAccount
                           ? m_shown.readingBook()->bookAccount->accountID
                           : QStringLiteral("0");
    state->lastReadTime = ZVRNoteRules::nowText();
    state->languageType = m_shown.currentBookEdition()->languageType;
    state->readSchedule = RM::readSchedule(
        progress, m_shown.currentBookEdition()->getTotalWordsInBook(), m_shown.currentIndex(),
        int(m_shown.currentBookEdition()->pageArray.size()));
    const auto chapter = chapterOf(m_shown.currentBookEdition(), page);
    state->chapterNo = chapter ? chapter->serverChapterId() : 0;
    state->paragraphNo = m_topParagraph ? m_topParagraph->paragraphId : 0;
    state->lineNo = m_lineInParagraph;
    // The page as the book's own layout numbers it (a copy with a spacer is not laid out again
    // at the next opening).
    const auto &shown = *m_shown.currentBookEdition();
    state->pageNumber = ZVRReadingEditions::ownPageId(
        shown, ZVRReadingEditions::editionOf(m_shown.readingBook(), shown.languageType).get(),
        *page);
    // The switch count is 0 when no counter was given.
    state->changeTimes = m_switchCount ? m_switchCount() : 0;
    state->lastOprationTime = state->lastReadTime;
    state->paragraphSchedule =
        m_topParagraph
            ? RM::paragraphSchedule(page->pageOffsetH, m_topParagraph->paragraphStartOffset,
                                    m_topParagraph->paragraphEndOffset)
            : 0.0f;
    return state;
}

// Writes the position, then asks for the account's reading states to be uploaded.
void ZVRReadingPlace::saveReadingProgress() {
    // When write returns false, nothing is uploaded.
    if (!m_saver->write())
        return;
    // Only for a signed-in account.
    ZVRReadingStateUpload::shared().updateUserInfoFromServer();
}

// Writes the position, then uploads this book's record alone.
void ZVRReadingPlace::saveReadingProgressByOne() {
    if (!m_saver->write())
        return;
    // The record is built again after the write; its paragraph, chapter, share and language fill
    // the one-book request, stamped with the current time.
    const auto state = currentState();
    auto one = ZVRUpdateBook::init();
    one->bookId = m_shown.readingBook()->bookServerId;
    one->paragraphNo = state->paragraphNo;
    one->chapterNo = state->chapterNo;
    one->timestamp = ZVRNoteRules::nowText();
    one->readShedule = state->readSchedule;
    one->languageType = state->languageType;
    // Only for a signed-in account.
    ZVRReadingStateUpload::shared().updateUserInfoFromServerByOne(one);
}

/*
 * Keeps the two language editions of the open book for its reading session. It lays the second
 * edition out in the background through its own ZVRData driver, which reports back through the
 * delegate callbacks here, and counts chapters until each edition is whole; only then is a
 * language switch let through. A switch finds the first paragraph ending on the page on screen and
 * looks it up in the other edition. It then lands directly on the page where that paragraph
 * starts, or lays that chapter out again in a copy of the book with a spacer at its top. The
 * page-number functions map pages of such a spaced copy back to the numbering of the book's own
 * edition, so numbers stay the same.
 */
#include "Logic/Reading/ZVRReadingEditions.h"

#include "Logic/Reading/ZVRBookOnScreen.h"
#include "Logic/Reading/ZVRNoteActions.h"
#include "Logic/Reading/ZVRReadingMath.h"
#include "Logic/Reading/ZVRReadingPlace.h"
#include "Models/Layout/ZVRChapter.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRBookEdition.h"
#include "Models/ZVRPage.h"
#include "Models/ZVRParagraph.h"
#include "Platform/Log.h"
#include "Platform/Screen.h"
#include "Utils/ZVRData.h"
#include "Utils/ZVREPub.h"

#include <QRectF>
#include <QUrl>

namespace RM = ZVRReadingMath;

namespace {

// One source for the page height, so the landing math and the relayout window below measure the
// same page.
double editionPageHeight() {
    return double(platform::Screen::pageHeight());
}

// Builds a script that inserts an empty div, with the chapter index as its id, before the body's
// first element; a height of 37.5 becomes "37.500000px".
QString spacerScript(int chapterIndex, float height) {
    // The spacer's height carries its unit: a bare number is ignored by standards-mode pages.
    return QStringLiteral(
               "var div = document.createElement(\"div\");div.setAttribute(\"id\", \"%1\");"
               "div.style.height = \"%2px\";var firstchild=document.body.firstElementChild; "
               "document.body.insertBefore(div,firstchild);")
        .arg(chapterIndex)
        .arg(QString::number(double(height), 'f', 6));
}

// The pages of chapter `index` of `own`; 0 when it has none.
int ownChapterPages(const ZVRBookEdition *own, int index) {
    // QList::value gives a null pointer for an index out of range, so a null `own` or a bad index
    // both count as 0 pages.
    const auto chapter = own ? own->chapters.value(index) : nullptr;
    return chapter ? int(chapter->pageArray().size()) : 0;
}

// Whether `shown` is a copy with a spacer whose pages `own` numbers.
bool numberedByOwn(const ZVRBookEdition &shown, const ZVRBookEdition *own) {
    // A non-negative spacedChapterIndex is set only on the copy built in chapterDidFinishLoad; the
    // book's own edition is never numbered by itself.
    return own && own != &shown && shown.spacedChapterIndex >= 0;
}

} // namespace

// The top bar starts on tag 2 when the language on screen is 2, otherwise on tag 1.
ZVRReadingEditions::ZVRReadingEditions(const ZVRBookOnScreen &shown, ZVREditionsHost &host,
                                       Files files, QObject *parent)
    : QObject(parent), m_shown(shown), m_host(host), m_files(std::move(files)),
      m_oldSegmentTag(shown.currentLang() == 2 ? 2 : 1) {}

ZVRReadingEditions::~ZVRReadingEditions() {
    detach();
}

// Clears this object as delegate of both drivers and of the chapter being laid out again, so that
// no callback reaches it after destruction.
void ZVRReadingEditions::detach() {
    for (auto *d : {&m_dataChinese, &m_dataEnglish})
        if (*d)
            (*d)->setDelegate(nullptr);
    if (m_relayoutChapter)
        m_relayoutChapter->setDelegate(nullptr);
}

std::shared_ptr<ZVRBookEdition> ZVRReadingEditions::editionOf(const std::shared_ptr<ZVRBook> &book,
                                                              int language) {
    if (!book)
        return nullptr;
    // Language 1 picks the Chinese edition and any other value the English one; a null book gives
    // null.
    return language == 1 ? book->chineseBookEdition : book->englishBookEdition;
}

int ZVRReadingEditions::pagesBeforeChapter(const std::shared_ptr<ZVRBookEdition> &edition,
                                           int chapter) {
    if (!edition)
        return 0;
    // A null chapter counts as 0 pages, so the indices line up with the edition's chapter list.
    QList<int> counts;
    for (const auto &c : edition->chapters)
        counts << (c ? int(c->pageArray().size()) : 0);
    return RM::pagesBefore(counts, chapter);
}

// ---------------------------------------------------------------------------------------------
// Page numbers

int ZVRReadingEditions::ownPageId(const ZVRBookEdition &shown, const ZVRBookEdition *own,
                                  const ZVRPage &page) {
    // Pages of the book's own edition, or of any copy without a spacer, keep their own id.
    if (!numberedByOwn(shown, own))
        return page.pageId;
    const int pages = ownChapterPages(own, page.chapterId);
    // The spacer can push pages past the own chapter's end: with 5 own pages, id 6 becomes 4. An
    // own chapter with no pages leaves the id as it is.
    return pages > 0 ? qBound(0, page.pageId, pages - 1) : page.pageId;
}

int ZVRReadingEditions::pageNumber(const ZVRBookEdition &shown, const ZVRBookEdition *own,
                                   const ZVRPage &page, int index) {
    // Falls back to the list position when the chapter has no pages in `own` to number against.
    if (!numberedByOwn(shown, own) || ownChapterPages(own, page.chapterId) <= 0)
        return index + 1;
    QList<int> counts;
    for (int i = 0; i < own->chapters.size(); ++i)
        counts << ownChapterPages(own, i);
    // The chapter's offset in `own`, plus the clamped id, plus one because numbers count from 1.
    return RM::pagesBefore(counts, page.chapterId) + ownPageId(shown, own, page) + 1;
}

int ZVRReadingEditions::pageCount(const ZVRBookEdition &shown, const ZVRBookEdition *own) {
    // For a spaced copy the total comes from `own`, so that it agrees with the numbers given by
    // pageNumber.
    return int(numberedByOwn(shown, own) ? own->pageArray.size() : shown.pageArray.size());
}

int ZVRReadingEditions::pageNumberAt(int index) const {
    const auto &shown = m_shown.currentBookEdition();
    const auto page = shown ? shown->pageArray.value(index) : nullptr;
    // An index with no page numbers itself from 1 without looking at editions.
    if (!page)
        return index + 1;
    const auto own = editionOf(m_shown.readingBook(), shown->languageType);
    return pageNumber(*shown, own.get(), *page, index);
}

QString ZVRReadingEditions::pageOfPagesAt(int index) const {
    const auto &shown = m_shown.currentBookEdition();
    if (!shown)
        return RM::pageOfPagesLabel(index, 0);
    const auto own = editionOf(m_shown.readingBook(), shown->languageType);
    // pageOfPagesLabel takes a zero-based number, hence the minus one; with no edition the total
    // is 0.
    return RM::pageOfPagesLabel(pageNumberAt(index) - 1, pageCount(*shown, own.get()));
}

int ZVRReadingEditions::ownPageId(const ZVRPage &page) const {
    const auto &shown = m_shown.currentBookEdition();
    if (!shown)
        return page.pageId;
    const auto own = editionOf(m_shown.readingBook(), shown->languageType);
    return ownPageId(*shown, own.get(), page);
}

// ---------------------------------------------------------------------------------------------
// The other edition behind the first

void ZVRReadingEditions::analyzeAnotherEdition(int language) {
    const auto &book = m_shown.readingBook();
    // Only languages 1 and 2 are laid out.
    if (!book || (language != 1 && language != 2))
        return;
    const auto zh = book->chineseBookEdition;
    const auto en = book->englishBookEdition;
    const auto &shown = m_shown.currentBookEdition();
    // Falls back to the page at the current index when no page is set, and to chapter 0 when there
    // is neither.
    const auto page = m_shown.page()
                          ? m_shown.page()
                          : (shown ? shown->pageArray.value(m_shown.currentIndex()) : nullptr);
    const int chapterIndex = page ? page->chapterId : 0;
    std::shared_ptr<ZVRChapter> reference;
    // The reference chapter comes from the Chinese edition when it has chapters, else from the
    // English one. Its server chapter id seeds the new driver, or 0 when there is none.
    if (zh && !zh->chapters.isEmpty())
        reference = zh->chapters.value(chapterIndex);
    else if (en)
        reference = en->chapters.value(chapterIndex);
    const auto target = editionOf(book, language);
    // An edition that already has chapters is never laid out a second time.
    if (!target || !target->chapters.isEmpty())
        return;
    auto driver = std::make_unique<ZVRData>();
    driver->setFChapterId(reference ? reference->serverChapterId() : 0);
    driver->setBookId(int(book->bookId));
    const QString path = language == 1 ? m_files.chinese : m_files.english;
    // On failure the driver is dropped here and the edition keeps no chapters.
    if (!driver->loadEpub(QUrl::fromLocalFile(path), language, 100, -1)) {
        m_host.showMessage(QStringLiteral("本书文件无效"));
        return;
    }
    // The delegate is set only after a successful load.
    driver->setDelegate(this);
    target->chapters = driver->loadedEpub()->spineArray;
    ZVRNoteActions::findChaptersAgain(book->bookServerId, language, target->chapters);
    // Replaces any earlier driver of this language.
    driverOf(language) = std::move(driver);
}

void ZVRReadingEditions::openBook(const QList<std::shared_ptr<ZVRPage>> &pages, int language) {
    const auto edition = editionOf(m_shown.readingBook(), language);
    if (!edition)
        return;
    // A start chapter that could not be laid out brings no pages; the rest of the edition still
    // comes, and a switch into that chapter lands on the next one laid out.
    edition->pageArray.append(pages);
    // A one-chapter edition is whole with its start chapter. Larger editions finish through
    // countChapterOf instead.
    if (edition->chapters.size() == 1) {
        edition->allFilesParsed = true;
        if (auto &d = driverOf(language))
            d->setDelegate(nullptr);
        m_allParsed = true;
        m_host.showMessage(QStringLiteral("本书已加载完毕"));
    }
}

void ZVRReadingEditions::chapterPaginationFinished(const std::shared_ptr<ZVRChapter> &chapter,
                                                   const QString &location) {
    if (!chapter || !m_shown.readingBook())
        return;
    const int language = chapter->lType();
    const auto edition = editionOf(m_shown.readingBook(), language);
    if (!edition)
        return;
    // A "before" chapter is added in front. Walking it backwards keeps its order: pages a, b, c
    // are prepended as c, then b, then a.
    if (location == QLatin1String("before")) {
        const auto pages = chapter->pageArray();
        for (int i = int(pages.size()) - 1; i >= 0; --i)
            edition->pageArray.prepend(pages[i]);
        // The page on screen moved down the list: its number follows.
        if (edition == m_shown.currentBookEdition() && !pages.isEmpty())
            m_host.followPageInList();
    } else {
        edition->pageArray.append(chapter->pageArray());
    }
    // Every finished chapter, whether prepended or appended, is counted toward completing the
    // edition.
    countChapterOf(language);
}

void ZVRReadingEditions::chapterPaginationFailed(const std::shared_ptr<ZVRChapter> &chapter,
                                                 const QString &location) {
    if (!chapter || !m_shown.readingBook())
        return;
    // The chapter is left out of the page list; the rest of the edition still reads.
    if (location == QLatin1String("start"))
        openBook({}, chapter->lType());
    else
        countChapterOf(chapter->lType());
}

void ZVRReadingEditions::countChapterOf(int language) {
    const auto edition = editionOf(m_shown.readingBook(), language);
    if (!edition)
        return;
    // One counter per edition: m_iParsed for Chinese, m_jParsed for any other language.
    int &counter = language == 1 ? m_iParsed : m_jParsed;
    const int taken = counter++;
    // The start chapter comes through openBook, so the others complete the edition. With 4
    // chapters, the counts taken 0, 1 and 2 arrive, and at 2 the check 4 == 2 + 2 finishes it.
    if (edition->chapters.size() == taken + 2)
        finishPaginationOf(language);
}

void ZVRReadingEditions::finishPaginationOf(int language) {
    const auto &book = m_shown.readingBook();
    editionOf(book, language)->allFilesParsed = true;
    // The finished edition's driver stops reporting.
    if (auto &d = driverOf(language))
        d->setDelegate(nullptr);
    if (m_files.canChange) {
        const int other = language == 1 ? 2 : 1;
        const int otherCounter = other == 1 ? m_iParsed : m_jParsed;
        // When the other edition has not been started, it is laid out next; switching opens only
        // after that edition finishes as well.
        if (otherCounter == 0 && editionOf(book, other)->chapters.isEmpty())
            analyzeAnotherEdition(other);
        else
            m_allParsed = true;
    } else {
        m_allParsed = true;
    }
}

// ---------------------------------------------------------------------------------------------
// The switch

void ZVRReadingEditions::segmentAction(int tag) {
    if (!m_files.canChange) {
        m_host.showMessage(QStringLiteral("抱歉,本书没有对应译文版本"));
        return;
    }
    // Clicks are ignored until both editions are whole and while a chapter is laid out again.
    if (!m_allParsed || m_relayoutChapter)
        return;
    // The chosen button is shown even when the tag matches the language already on screen.
    m_host.setSegmentLanguage(tag == 1 ? 1 : 2);
    if (tag == m_oldSegmentTag)
        return;
    // The language on screen changes with the switch, after the span read in it has ended.
    changeLanguageEdition(m_shown.currentLang() == 1 ? 2 : 1);
    // Recorded after changeLanguageEdition, this overrides the tag that changeLanguageEdition set,
    // with the button that was pressed.
    m_oldSegmentTag = tag;
}

void ZVRReadingEditions::changeLanguageEdition(int language) {
    // The host is told before the checks, so a rejected switch still ends the reading span and
    // then restores the page language.
    m_host.switchAsked();
    // While a chapter is laid out again for a switch, the wait overlay covers the screen and a
    // second switch waits for it.
    if (!m_allParsed || (language != 1 && language != 2) || m_relayoutChapter) {
        m_host.keepPageLanguage();
        return;
    }
    // The buttons follow the language being switched to.
    m_oldSegmentTag = language == 2 ? 2 : 1;
    m_host.beginEditionSwitch(language);
    locateAndLand(language);
}

void ZVRReadingEditions::locateAndLand(int language) {
    const auto &book = m_shown.readingBook();
    const auto page = m_shown.page();
    const int chapterIndex = page ? page->chapterId : 0;
    const int oldLang = language == 1 ? 2 : 1;
    // After a landing in a spaced copy, the page on screen belongs to that copy's layout, so its
    // chapter is read from the copy.
    const auto oldEdition = editionOf(
        m_changeEditionTimes != 0 && m_readingChangeBook ? m_readingChangeBook : book, oldLang);
    const auto oldChapter = oldEdition ? oldEdition->chapters.value(chapterIndex) : nullptr;
    std::optional<int> p;
    if (oldChapter && page)
        p = RM::firstParagraphOnPage(oldChapter->paragraphEndDict(), page->pageId);
    const auto newEdition = editionOf(book, language);
    const auto newChapter = newEdition ? newEdition->chapters.value(chapterIndex) : nullptr;
    // Without a paragraph to align, or one the new edition does not know, the same chapter's
    // first page of the other edition is shown.
    if (!p || !newChapter) {
        firstPageChange(language, 0);
        return;
    }
    // The paragraph is its chapter's first: the chapter's first page.
    const auto bookOldChapter = editionOf(book, oldLang)->chapters.value(chapterIndex);
    if (bookOldChapter && !bookOldChapter->paragraphArray().isEmpty() &&
        bookOldChapter->paragraphArray().first()->paragraphId == *p) {
        firstPageChange(language, 0);
        return;
    }
    const auto para = ZVRReadingPlace::paragraphWithId(newChapter, *p);
    if (!para) {
        firstPageChange(language, 0);
        return;
    }
    m_changeChapterIndex = newChapter->chapterIndex();
    m_topParagraphAfterChange = para;
    // The paragraph's start page within the new chapter.
    const int s = para->paragraphStartPage;
    const auto pageS = newChapter->pageArray().value(s);
    if (!pageS) {
        m_changeChapterOffset = 0;
        // When that page is missing, the start page is clamped into the chapter: with 4 pages, s =
        // 7 lands on 3.
        firstPageChange(language, qBound(0, s, qMax(0, int(newChapter->pageArray().size()) - 1)));
        return;
    }
    const RM::SwitchLanding landing =
        RM::switchLanding(s, pageS->pageOffsetH, para->paragraphStartOffset, editionPageHeight());
    m_changeChapterOffset = landing.spacer;
    if (!landing.relayout) {
        firstPageChange(language, landing.inChapterPage);
        return;
    }
    // Example: s = 2 with 10 pages before the chapter gives 13; chapterDidFinishLoad clamps it
    // into the rebuilt list.
    m_jumpToPageID = s + pagesBeforeChapter(newEdition, chapterIndex) + 1;
    // Should the chapter not lay out again, the page where the paragraph starts is shown.
    m_relayoutFallbackPage = s;
    startReadingAfterRepage(language);
}

void ZVRReadingEditions::startReadingAfterRepage(int language) {
    const auto &book = m_shown.readingBook();
    // The copy is laid out again, so the book on screen keeps its pages until the landing.
    m_readingChangeBook = book->copy();
    // The copy shares chapters' page and paragraph lists (chapters are copied, lists shared).
    auto copyEdition = [](const std::shared_ptr<ZVRBookEdition> &from) {
        auto e = ZVRBookEdition::initWithLanguageType(from->languageType);
        for (const auto &c : from->chapters)
            e->chapters.append(c ? c->copy() : nullptr);
        e->pageArray = from->pageArray;
        e->bookMark = from->bookMark;
        e->totalWordsInBook = from->totalWordsInBook;
        return e;
    };
    m_readingChangeBook->chineseBookEdition = copyEdition(book->chineseBookEdition);
    m_readingChangeBook->englishBookEdition = copyEdition(book->englishBookEdition);
    m_readingChangeBook->bookAccount = book->bookAccount;
    const auto edition = editionOf(m_readingChangeBook, language);
    // The copy's edition is marked whole, since its chapters are already known.
    edition->allFilesParsed = true;
    const auto chapter = edition->chapters.value(m_changeChapterIndex);
    if (!chapter) {
        firstPageChange(language, 0);
        return;
    }
    // Holding the chapter here blocks further switches (relayingOut) and lets chapterDidFinishLoad
    // and chapterDidFailLoad recognise their own chapter.
    m_relayoutChapter = chapter;
    m_relayoutLanguage = language;
    chapter->setIsParseParagraph(true);
    chapter->setDelegate(this);
    chapter->loadChapterWithWindowSize(
        QRectF(0, 0, platform::Screen::width(), editionPageHeight()), 100, language,
        chapter->chapterIndex(), spacerScript(chapter->chapterIndex(), m_changeChapterOffset));
}

void ZVRReadingEditions::firstPageChange(int language, int inChapterPage) {
    const auto page = m_shown.page();
    const int chapterIndex = page ? page->chapterId : 0;
    // Always lands in the book's own edition, never in the copy.
    const auto edition = editionOf(m_shown.readingBook(), language);
    if (!edition || edition->pageArray.isEmpty()) {
        // Nothing of the other edition could be laid out: the edition on screen stays.
        const auto &shown = m_shown.currentBookEdition();
        m_oldSegmentTag = shown ? shown->languageType : m_shown.currentLang();
        m_host.stayInEdition();
        return;
    }
    // Chapter 0 has no pages before it. Example: page 2 of a chapter with 10 pages before it, in
    // an edition of 11 pages, gives 12, clamped to 10.
    int index = inChapterPage + (chapterIndex > 0 ? pagesBeforeChapter(edition, chapterIndex) : 0);
    index = qBound(0, index, int(edition->pageArray.size()) - 1);
    // A landing in the book's own edition resets the count, so the next switch reads the book, not
    // the copy.
    m_changeEditionTimes = 0;
    m_host.landInEdition(edition, language, index, -1, 0);
}

bool ZVRReadingEditions::cancelRelayout() {
    if (!m_relayoutChapter)
        return false;
    // Clears the delegate before dropping the chapter, so a late load result is not reported; the
    // copy itself is kept.
    m_relayoutChapter->setDelegate(nullptr);
    m_relayoutChapter.reset();
    return true;
}

void ZVRReadingEditions::chapterDidFinishLoad(const std::shared_ptr<ZVRChapter> &chapter) {
    // Results for any chapter other than the one pending are ignored, including those that arrive
    // after a cancel.
    if (!chapter || chapter != m_relayoutChapter || !m_readingChangeBook)
        return;
    const int language = m_relayoutLanguage;
    const auto edition = editionOf(m_readingChangeBook, language);
    if (chapter->pageArray().isEmpty() || !edition) {
        relayoutFailed();
        return;
    }
    m_relayoutChapter.reset();
    // A non-zero count makes locateAndLand read the next switch from this copy.
    m_changeEditionTimes += 1;
    if (chapter->chapterIndex() < edition->chapters.size())
        edition->chapters[chapter->chapterIndex()] = chapter;
    edition->spacedChapterIndex = chapter->chapterIndex();
    edition->chapterSpacer = m_changeChapterOffset;
    // The copy's page list is rebuilt from its chapters in order, so that it takes the spaced
    // chapter's new pages.
    edition->pageArray.clear();
    for (const auto &c : edition->chapters)
        if (c)
            edition->pageArray.append(c->pageArray());
    m_jumpToPageID = qBound(0, m_jumpToPageID, int(edition->pageArray.size()) - 1);
    m_host.landInEdition(edition, language, m_jumpToPageID, m_changeChapterIndex,
                         m_changeChapterOffset);
}

void ZVRReadingEditions::chapterDidFailLoad(const std::shared_ptr<ZVRChapter> &chapter) {
    // Only the chapter pending for a switch counts.
    if (chapter && chapter == m_relayoutChapter)
        relayoutFailed();
}

void ZVRReadingEditions::relayoutFailed() {
    // The chapter with the spacer could not be laid out: the switch lands, without a spacer, on
    // the page of the book's own edition where the aligned paragraph starts.
    ZVRLOG(QStringLiteral("the chapter could not be laid out again for the edition switch"));
    // Detach and reset happen before landing, so that switching reopens once firstPageChange
    // reports to the host.
    if (m_relayoutChapter)
        m_relayoutChapter->setDelegate(nullptr);
    m_relayoutChapter.reset();
    m_changeChapterOffset = 0;
    firstPageChange(m_relayoutLanguage, m_relayoutFallbackPage);
}

/*
 * Drives one reading session. It holds the book, the edition on screen, the language, the page
 * index and the page state the view draws (m_pageState), and turns taps, swipes, slider moves,
 * notifications and jumps into page changes. It makes and owns the place, bookmarks, editions,
 * reading-time spans and trial parts, passing itself as the book on screen. The editions part
 * calls back the switch hooks at the end. Every view call goes through view(), which gives null
 * while no view object is set. start() must run once; leave, applicationWillTerminate and
 * refreshByFont each end the session once, guarded by m_isBack.
 */
#include "Logic/Reading/ZVRReadingSession.h"

#include "Logic/Reading/ZVRNoteActions.h"
#include "Logic/Reading/ZVRNoteRules.h"
#include "Logic/Reading/ZVRPositionSaver.h"
#include "Logic/Reading/ZVRReadingBookmarks.h"
#include "Logic/Reading/ZVRReadingMath.h"
#include "Logic/Reading/ZVRReadingSync.h"
#include "Logic/Reading/ZVRReadingTrial.h"
#include "Models/Layout/ZVRChapter.h"
#include "Models/ZVRAccount.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRBookEdition.h"
#include "Models/ZVRBookMark.h"
#include "Models/ZVRNote.h"
#include "Models/ZVRPage.h"
#include "Models/ZVRParagraph.h"
#include "Platform/Log.h"
#include "Platform/Screen.h"
#include "Platform/UserDefaults.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRFileManager.h"
#include "Utils/ZVRSharedValues.h"

#include <QDir>

#include <cmath>
#include <utility>

namespace RM = ZVRReadingMath;

namespace {

// This is the flow page height H that pageForOffset divides by.
double pageHeight() {
    return double(platform::Screen::pageHeight());
}

// Returns the index in the edition's flat page list of the first page of `chapter`, or -1 when no
// listed page belongs to it.
int firstIndexOfChapter(const std::shared_ptr<ZVRBookEdition> &edition, int chapter) {
    if (!edition)
        return -1;
    for (int i = 0; i < edition->pageArray.size(); ++i)
        if (edition->pageArray[i]->chapterId == chapter)
            return i;
    return -1;
}

// The integer is mapped to a transition by ZVRReadingMath::turnKind.
int gestureTypeDefault() {
    return int(platform::UserDefaults::standard().integerForKey(QStringLiteral("gestureType")));
}

} // namespace

// Any language but 2 becomes 1.
ZVRReadingSession::ZVRReadingSession(const Setup &setup, QObject *parent)
    : QObject(parent), m_readingBook(setup.readingBook), m_edition(setup.currentBookEdition),
      m_currentLang(setup.currentLang == 2 ? 2 : 1), m_currentIndex(setup.currentIndex),
      m_canChange(setup.canChange) {
    m_swipeGestureType = gestureTypeDefault();
    m_segmentLanguage = m_currentLang;
    m_barEdition = m_barLanguage = m_currentLang;
    // pageArray.value() gives null for an index out of range, and the page label then stays empty.
    const auto page = m_edition ? m_edition->pageArray.value(m_currentIndex) : nullptr;
    if (page)
        m_oldChapterID = page->chapterId;
    m_pageState.page = page;
    m_pageState.pageNum = m_currentIndex;
    // The number shows from the first page on; chapters laid out before it renumber it.
    m_pageState.pageLabel = page ? QString::number(m_currentIndex + 1) : QString();
    m_pageState.langType = m_currentLang;
    // The place is made before m_editions, so its switch count checks m_editions for null and
    // gives 0 until the editions exist.
    m_place = new ZVRReadingPlace(
        *this, [this] { return m_editions ? m_editions->changeEditionTimes() : 0; }, this);
    m_bookmarks = new ZVRReadingBookmarks(*this, *m_place, this);
    m_editions = new ZVRReadingEditions(
        *this, *this, {setup.canChange, setup.chineseEpubPath, setup.englishEpubPath}, this);
    // Reading-time spans exist only with a book; every later use checks m_spans for null.
    if (m_readingBook) {
        m_spans = new ZVRReadingSpans(
            m_readingBook->bookServerId, [this] { return m_currentLang; }, this);
        // While reading goes on (the background, an edition switch, a font change), the place
        // goes on disk and this book's goes to the web service at each span end; leaving saves
        // and uploads its own way.
        m_spans->spanEnded = [this] {
            // After leaving has begun, a span's end uploads nothing by itself.
            if (!m_isBack)
                m_place->saveReadingProgressByOne();
        };
        // The open reading-time span goes on disk with the place, so a kill loses neither.
        connect(m_place->saver(), &ZVRPositionSaver::written, m_spans,
                &ZVRReadingSpans::keepOpenSpan);
    }
    // The trial asks its questions through the view, and asks nothing while no view is set. Its
    // way out is backAction.
    m_trial = new ZVRReadingTrial(
        *this,
        [this](const QString &message, const QString &cancel, const QString &ok,
               std::function<void(int)> answer) {
            if (auto *v = view())
                v->ask(message, cancel, ok, std::move(answer));
        },
        [this] { backAction(); }, this);
}

ZVRReadingSession::~ZVRReadingSession() {
    // Down in a written order while every member is still there, before QObject lets children
    // go: nothing is observed; the open span ends, kept on disk in the language read; then the
    // parts go, the last made first, none of them calling back while it goes.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (m_spans)
        m_spans->close();
    // std::exchange nulls each pointer as it is deleted, so a later check through it (m_spans, or
    // m_editions in the place's switch count) sees null.
    delete std::exchange(m_trial, nullptr);
    delete std::exchange(m_spans, nullptr);
    delete std::exchange(m_editions, nullptr);
    delete std::exchange(m_bookmarks, nullptr);
    delete std::exchange(m_place, nullptr);
}

void ZVRReadingSession::setView(ZVRReadingSessionView *view, QObject *viewObject) {
    m_view = view;
    m_viewObject = viewObject;
}

ZVRReadingSessionView *ZVRReadingSession::view() const {
    return m_viewObject ? m_view : nullptr;
}

// A second call does nothing.
void ZVRReadingSession::start() {
    if (m_started)
        return;
    m_started = true;
    if (m_spans)
        m_spans->start();
    startNoteSync();
    registerObservers();
    // Shows the mark state of the page the session opens on.
    setBookMarkStatus(m_readingBook ? m_readingBook->bookId : 0);
}

// Each listed name goes to onNotification; the destructor removes them all.
void ZVRReadingSession::registerObservers() {
    auto &nc = platform::NotificationCenter::defaultCenter();
    for (const char *name : {"changeLanguage", "findExplanation", "pushWebViewToRight",
                             "jumpToContent", "gotoBookMark", "gotoSearchView", "gotoShareView",
                             "hangUp", "gotoNoteView", "turnToNote"})
        nc.addObserver(this, QString::fromLatin1(name),
                       [this](const platform::Notification &n) { onNotification(n); });
}

void ZVRReadingSession::onNotification(const platform::Notification &n) {
    const QString &name = n.name;
    if (name == QLatin1String("changeLanguage")) {
        m_editions->changeLanguageEdition(n.object.toInt());
    } else if (name == QLatin1String("findExplanation")) {
        findExplanation(n.object.toString());
    } else if (name == QLatin1String("pushWebViewToRight")) {
        // The panel opens only when the object is the text "0". Another number, text that is not a
        // number, or no object at all (read as -1) closes it.
        bool ok = false;
        const int value = n.object.isValid() ? n.object.toString().toInt(&ok) : -1;
        pushWebViewToRight(ok && value == 0);
    } else if (name == QLatin1String("jumpToContent")) {
        jumpToContent(n.object.toInt());
    } else if (name == QLatin1String("gotoBookMark")) {
        const QVariantMap m = n.object.toMap();
        // The bookmark comes in a map under "bookmark"; a missing entry gives null, which
        // gotoBookMark ignores.
        gotoBookMark(m.value(QStringLiteral("bookmark")).value<std::shared_ptr<ZVRBookMark>>());
    } else if (name == QLatin1String("gotoSearchView")) {
        searchView(n.object.toString());
    } else if (name == QLatin1String("gotoShareView")) {
        ShareView(n.object.toString());
    } else if (name == QLatin1String("hangUp")) {
        refreshViews();
    } else if (name == QLatin1String("gotoNoteView")) {
        turnToNoteView(n.userInfo.value(QStringLiteral("Note")).value<std::shared_ptr<ZVRNote>>(),
                       n.userInfo.value(QStringLiteral("IsCreate")).toBool());
    } else if (name == QLatin1String("turnToNote")) {
        turnToNote(n.userInfo.value(QStringLiteral("note")).value<std::shared_ptr<ZVRNote>>());
    }
}

// "0" is returned when there is no account or its id is empty.
QString ZVRReadingSession::bookAccountId() const {
    if (m_readingBook && m_readingBook->bookAccount &&
        !m_readingBook->bookAccount->accountID.isEmpty())
        return m_readingBook->bookAccount->accountID;
    return QStringLiteral("0");
}

// ---------------------------------------------------------------------------------------------
// Pages

int ZVRReadingSession::indexOfPage(const std::shared_ptr<ZVRPage> &page) const {
    // Returns -1 without a page or an edition.
    if (!page || !m_edition)
        return -1;
    const auto &pages = m_edition->pageArray;
    // The first match is by the page object itself.
    const int i = int(pages.indexOf(page));
    if (i >= 0)
        return i;
    // A different object for the same page is matched by chapter and page id.
    for (int k = 0; k < pages.size(); ++k)
        if (pages[k]->chapterId == page->chapterId && pages[k]->pageId == page->pageId)
            return k;
    return -1;
}

int ZVRReadingSession::pageCount() const {
    return m_edition ? int(m_edition->pageArray.size()) : 0;
}

// Every page change goes through here, so the saver hears of each one.
void ZVRReadingSession::setPage(const std::shared_ptr<ZVRPage> &page, int index) {
    m_currentIndex = index;
    m_pageState.page = page;
    m_pageState.pageNum = index;
    m_pageState.pageLabel = pageNumberLabel(index);
    // This call is what times a save after each page change.
    m_place->saver()->pageChanged();
}

// Counts the transition. Direction 1 is forward and 0 is back. Without a view the change runs at
// once.
void ZVRReadingSession::exchangeAnimate(int direction, const std::function<void()> &change) {
    ++m_transitions;
    // The view runs `change` as part of the transition; an empty change gives a transition with
    // nothing to apply.
    if (auto *v = view())
        v->runTurnTransition(int(RM::turnKind(m_swipeGestureType)), direction, change);
    else if (change)
        change();
}

// On a chapter change, the bottom bar goes back to the reading language and is redrawn in full.
void ZVRReadingSession::settingOthers(const std::shared_ptr<ZVRBookEdition> &edition) {
    const auto page = m_pageState.page;
    // m_oldChapterID remembers the last chapter seen, so this branch runs once per chapter
    // entered.
    if (page && page->chapterId != m_oldChapterID) {
        m_oldChapterID = page->chapterId;
        m_barEdition = m_currentLang;
        if (auto *v = view())
            v->bottomBarChanged(true);
    }
    // A null edition leaves the page number, label and language as they are.
    if (!edition)
        return;
    m_pageState.pageNum = m_currentIndex;
    m_pageState.pageLabel = pageNumberLabel(m_currentIndex);
    m_pageState.langType = edition->languageType;
}

// The first-read guide counts as done once the user default "firstRead" holds "Yes".
bool ZVRReadingSession::firstReadDone() {
    return platform::UserDefaults::standard().stringForKey(QStringLiteral("firstRead")) ==
           QLatin1String("Yes");
}

void ZVRReadingSession::removeRead() {
    platform::UserDefaults::standard().setObject(QStringLiteral("firstRead"),
                                                 QStringLiteral("Yes"));
    Q_EMIT firstReadRemoved();
}

// Turning waits for the first-read guide to go, a page to be shown, a non-empty page list, and no
// relayout in progress.
bool ZVRReadingSession::readyToTurn() {
    // While a chapter is laid out again for an edition switch the wait overlay covers the page.
    if (!firstReadDone() || !m_edition || !m_pageState.page || m_edition->pageArray.isEmpty() ||
        m_editions->relayingOut())
        return false;
    // The index is taken again from the page shown, 0 when the page is no longer listed.
    m_currentIndex = qMax(0, indexOfPage(m_pageState.page));
    return true;
}

void ZVRReadingSession::gotoNextPage() {
    if (!readyToTurn())
        return;
    const auto edition = m_edition;
    const auto page = m_pageState.page;
    // On the last listed page: in the last chapter the end card shows. Otherwise later chapters
    // have no pages listed yet, so a loading message shows with an empty transition.
    if (m_currentIndex >= edition->pageArray.size() - 1) {
        if (page && page->chapterId >= edition->chapters.size() - 1) {
            showLastView();
            return;
        }
        // The message is "加载中...".
        showAlertPage(QStringLiteral("加载中..."));
        exchangeAnimate(1, {});
        return;
    }
    const int index = m_currentIndex + 1;
    const auto next = edition->pageArray.at(index);
    // The edition and the page turned from are captured now, so the change is judged against them
    // even if m_edition moves during the transition.
    exchangeAnimate(1, [this, edition, page, next, index] {
        setPage(next, index);
        showTurnedPage(edition, page, next);
    });
}

void ZVRReadingSession::gotoPrevPage() {
    if (!readyToTurn())
        return;
    const auto edition = m_edition;
    const auto page = m_pageState.page;
    // On the first listed page: in chapter 0 the reader is told this is already the first page;
    // otherwise the earlier chapters are not listed and loading shows.
    if (m_currentIndex == 0) {
        if (!page || page->chapterId == 0) {
            showAlertPage(QStringLiteral("您已翻到第一页"));
            return;
        }
        showAlertPage(QStringLiteral("加载中..."));
        exchangeAnimate(0, {});
        return;
    }
    const int index = m_currentIndex - 1;
    const auto prev = edition->pageArray.at(index);
    exchangeAnimate(0, [this, edition, page, prev, index] {
        setPage(prev, index);
        showTurnedPage(edition, page, prev);
    });
}

// A turn inside the same chapter only scrolls the chapter already loaded; a new chapter, or no
// page turned from, loads it.
void ZVRReadingSession::showTurnedPage(const std::shared_ptr<ZVRBookEdition> &edition,
                                       const std::shared_ptr<ZVRPage> &from,
                                       const std::shared_ptr<ZVRPage> &to) {
    settingOthers(edition);
    if (from && to->chapterId == from->chapterId)
        scrollToShownPage();
    else
        loadShownPage();
}

void ZVRReadingSession::scrollToShownPage() {
    markShownPage();
    if (auto *v = view()) {
        v->pageChanged(ZVRReadingSessionView::PageChange::Scroll);
        v->bottomBarChanged(false);
    }
}

// The view is told whether every chapter file has been parsed.
void ZVRReadingSession::loadShownPage() {
    m_pageState.allParsed = m_editions->allParsed();
    // The mark is the new page's from the first frame the load shows, not the last page's
    // until the load is set up; the set-up decides again once the chapter is measured.
    markShownPage();
    if (auto *v = view()) {
        v->pageChanged(ZVRReadingSessionView::PageChange::Load);
        v->bottomBarChanged(false);
    }
}

void ZVRReadingSession::markShownPage() {
    // A chapter whose paragraphs are not measured yet can place no bookmark: it shows none.
    m_pageState.bookmarked =
        m_bookmarks->pageMarked(m_readingBook ? m_readingBook->bookId : 0).value_or(false);
}

// A null page is ignored; any other page is always loaded, never scrolled to.
void ZVRReadingSession::showPage(const std::shared_ptr<ZVRPage> &page, int index) {
    if (!page)
        return;
    setPage(page, index);
    settingOthers(m_edition);
    loadShownPage();
}

// ---------------------------------------------------------------------------------------------
// Taps, swipes and the bars

void ZVRReadingSession::applyTapZone(std::optional<double> x) {
    // The bottom bar becomes clickable once the edition on screen is laid out, and closes its
    // open panel on any tap.
    if (m_edition && m_edition->allFilesParsed && !m_canClicked) {
        m_canClicked = true;
        if (auto *v = view())
            v->bottomBarChanged(false);
    }
    if (auto *v = view())
        v->closeBarPanels();
    // With no x, the bars go whatever their state.
    if (!x) {
        hideTopAndBottomMenu();
        return;
    }
    // Example: x = 50 turns back, x = 160 (kMiddleTapX) toggles the bars, and x = 300 turns
    // forward.
    switch (RM::tapZone(*x)) {
    case RM::TapZone::Middle:
        // Every middle tap resets the language switch to the language being read.
        setSegmentLanguage(m_currentLang);
        if (!m_menuHidden)
            hideTopAndBottomMenu();
        else
            showTopAndBottomMenu();
        break;
    case RM::TapZone::Previous:
        gotoPrevPage();
        break;
    case RM::TapZone::Next:
        gotoNextPage();
        break;
    }
}

// Returns true when the move counted as a swipe.
bool ZVRReadingSession::swipe(double dx, double dy) {
    if (!m_recognizersActive)
        return false;
    // A swipe needs at least 50 points across and a slope of no more than tan 30° ≈ 0.577. dx -80
    // with dy 40 turns forward (40 ≤ 46.2); dx 60 with dy 40 does not (40 > 34.6).
    if (std::fabs(dx) < 50 || std::fabs(dy) > std::fabs(dx) * 0.577)
        return false;
    if (dx < 0)
        gotoNextPage();
    else
        gotoPrevPage();
    // A leftward swipe (dx < 0) turns forward, and a rightward one turns back.
    return true;
}

void ZVRReadingSession::setSegmentLanguage(int lang) {
    // Any value but 1 becomes 2.
    m_segmentLanguage = lang == 1 ? 1 : 2;
    if (auto *v = view())
        v->barsChanged(false);
}

QString ZVRReadingSession::segmentImageName() const {
    return m_segmentLanguage == 1 ? QStringLiteral("chinese-selected.png")
                                  : QStringLiteral("english-selected.png");
}

// While the bars show, swipes are off and the index is resynced to the page.
void ZVRReadingSession::showTopAndBottomMenu() {
    m_currentIndex = qMax(0, indexOfPage(m_pageState.page));
    m_barEdition = m_currentLang;
    m_menuHidden = false;
    // swipe() returns false while this is off.
    m_recognizersActive = false;
    if (auto *v = view()) {
        v->barsChanged(true);
        v->bottomBarChanged(false);
    }
}

// Hides the bars and closes the pushed panel; refreshViews then turns swipes back on.
void ZVRReadingSession::hideTopAndBottomMenu() {
    m_barEdition = m_currentLang;
    m_pushedToRight = false;
    m_menuHidden = true;
    m_recognizersActive = true;
    if (auto *v = view()) {
        v->barsChanged(true);
        v->bottomBarChanged(false);
    }
    refreshViews();
}

// Resets the bar and panel flags and swipes together, then lets the view redraw.
void ZVRReadingSession::refreshViews() {
    m_recognizersActive = true;
    // The default is read again so that a changed turn transition takes effect.
    m_swipeGestureType = gestureTypeDefault();
    m_pushedToRight = false;
    m_menuHidden = true;
    if (auto *v = view())
        v->refreshViews();
}

void ZVRReadingSession::pushWebViewToRight(bool open) {
    m_pushedToRight = open;
    if (auto *v = view())
        v->barsChanged(false);
}

// ---------------------------------------------------------------------------------------------
// Jumps

void ZVRReadingSession::cancelRelayout() {
    // The waiting overlay is hidden only when a relayout was actually cancelled.
    if (m_editions->cancelRelayout())
        if (auto *v = view())
            v->hideWaiting();
}

// Every jump runs through here: any relayout stops and the bars go before the chapter's first page
// is looked up.
int ZVRReadingSession::startJumpTo(int chapter) {
    cancelRelayout();
    hideTopAndBottomMenu();
    const int index = firstIndexOfChapter(m_edition, chapter);
    // A chapter with no listed pages yet gets the loading message, and the caller shows nothing.
    if (index < 0)
        showAlertPage(QStringLiteral("加载中..."));
    return index;
}

void ZVRReadingSession::jumpToContent(int row) {
    // The jump starts from the book's own edition in the current language.
    m_edition = ZVRReadingEditions::editionOf(m_readingBook, m_currentLang);
    // The book's own edition carries no spacer, and the next switch starts from it.
    m_editions->backToOwnEdition();
    // The spacer of a relaid chapter is dropped with that edition.
    m_pageState.changeChapterIndex = -1;
    m_pageState.changeChapterOffset = 0;
    if (const int index = startJumpTo(row); index >= 0)
        showPage(m_edition->pageArray.at(index), index);
}

void ZVRReadingSession::gotoBookMark(const std::shared_ptr<ZVRBookMark> &mark) {
    // A null mark gives -1 and leaves relayout and bars untouched.
    if (const int index = mark ? startJumpTo(mark->chapterId) : -1; index >= 0) {
        m_bookmarks->choose(mark);
        showPage(m_edition->pageArray.at(index), index);
    }
}

void ZVRReadingSession::turnToNote(const std::shared_ptr<ZVRNote> &note) {
    if (const int index = note ? startJumpTo(noteChapterIndex(*note)) : -1; index >= 0) {
        // The note is kept for switchToPageInChapter, which refreshFinished calls.
        m_noteToSwitch = note;
        showPage(m_edition->pageArray.at(index), index);
    }
}

// Returns the index of the chapter whose server id matches the note's chapterID; when none
// matches, the fallback below is used.
int ZVRReadingSession::noteChapterIndex(const ZVRNote &note) const {
    // The chapter whose server id is the note's; failing that, its distance from the first.
    if (m_edition) {
        const int index = ZVRNoteActions::chapterIndexOf(m_edition->chapters, note.chapterID);
        if (index >= 0)
            return index;
    }
    // Example: with a first index of 100, chapterID 103 gives chapter 3, and chapterID 99 gives 0.
    const qint64 first = ZVRSharedValues::shared().noteFirstIndex;
    return first < note.chapterID ? int(note.chapterID - first) : 0;
}

// Shows page pageIndex of the current edition after a forward transition.
void ZVRReadingSession::loadSpine(int chapterIndex, int pageIndex) {
    // The chapter index plays no part; the page index alone chooses the page.
    Q_UNUSED(chapterIndex);
    if (!m_edition || pageIndex < 0 || pageIndex >= m_edition->pageArray.size())
        return;
    refreshViews();
    const auto page = m_edition->pageArray.at(pageIndex);
    exchangeAnimate(1, [this, page, pageIndex] { showPage(page, pageIndex); });
}

// Clamps the index into the page list and makes that page current; null for no pages.
std::shared_ptr<ZVRPage> ZVRReadingSession::takeSliderPage(int index) {
    if (!m_edition || m_edition->pageArray.isEmpty())
        return nullptr;
    // Example: with 50 pages, 70 gives 49 and -3 gives 0.
    index = qBound(0, index, int(m_edition->pageArray.size()) - 1);
    const auto page = m_edition->pageArray.at(index);
    setPage(page, index);
    m_barEdition = m_currentLang;
    return page;
}

// While the slider moves, only the page fields redraw.
void ZVRReadingSession::sliderValueChanged(int index) {
    if (takeSliderPage(index))
        if (auto *v = view())
            v->pageChanged(ZVRReadingSessionView::PageChange::Fields);
}

// When the slider is let go, the page is loaded.
void ZVRReadingSession::sliderValueChangeEnd(int index) {
    cancelRelayout();
    const auto page = takeSliderPage(index);
    if (!page)
        return;
    settingOthers(m_edition);
    loadShownPage();
}

void ZVRReadingSession::switchToPageInChapter() {
    // Returns when neither a note nor a bookmark waits.
    if (!m_noteToSwitch && !m_bookmarks->hasChosen())
        return;
    // A pending note wins over a pending bookmark; both are done with.
    std::optional<ZVRReadingBookmarks::Target> target;
    // A note's target is its start paragraph at the share startOffset / text length; a paragraph
    // not found leaves offset 0, the chapter's first page.
    if (m_noteToSwitch) {
        target = ZVRReadingBookmarks::Target{noteChapterIndex(*m_noteToSwitch), 0};
        const auto chapter = m_edition ? m_edition->chapters.value(target->chapterIndex) : nullptr;
        if (const auto p =
                ZVRReadingPlace::paragraphWithId(chapter, m_noteToSwitch->startParagraphId))
            target->offset =
                RM::noteOffset(p->paragraphStartOffset, p->paragraphEndOffset,
                               m_noteToSwitch->startOffset, int(p->paragString.size()));
        // A pending note also discards any chosen bookmark.
        m_bookmarks->forgetChosen();
    } else {
        target = m_bookmarks->takeChosen();
    }
    m_noteToSwitch.reset();
    // A chapter with no listed pages keeps the current page.
    const int first = firstIndexOfChapter(m_edition, target->chapterIndex);
    if (first < 0)
        return;
    const auto chapter = m_edition->chapters.value(target->chapterIndex);
    // A missing chapter counts as one page, so lastInChapter equals first.
    const int lastInChapter = first + qMax(0, int(chapter ? chapter->pageArray().size() : 1) - 1);
    // Example: first 40, offset 1300, H 600 give 40 + int(2.186) = 42.
    int index = RM::pageForOffset(first, target->offset, pageHeight()).value_or(first);
    // In a 2-page chapter, page 42 is brought back to its last page, 41.
    index = qBound(first, index, qMin(lastInChapter, int(m_edition->pageArray.size()) - 1));
    setPage(m_edition->pageArray.at(index), index);
    settingOthers(m_edition);
    scrollToShownPage();
}

void ZVRReadingSession::refreshFinished() {
    switchToPageInChapter();
    setBookMarkStatus(m_readingBook ? m_readingBook->bookId : 0);
}

// ---------------------------------------------------------------------------------------------
// Bookmarks

void ZVRReadingSession::setBookmarked(bool marked) {
    m_pageState.bookmarked = marked;
    if (auto *v = view()) {
        v->pageChanged(ZVRReadingSessionView::PageChange::Fields);
        v->bottomBarChanged(false);
    }
}

// When pageMarked returns nothing (the chapter is not measured), the shown mark stays as it is.
void ZVRReadingSession::setBookMarkStatus(qint64 bookId) {
    if (const auto marked = m_bookmarks->pageMarked(bookId))
        setBookmarked(*marked);
}

// The new state shows before the store is changed.
void ZVRReadingSession::updateBookMarkState(bool state) {
    m_pageState.bookmarked = state;
    if (auto *v = view())
        v->pageChanged(ZVRReadingSessionView::PageChange::Fields);
    doFavorite(state);
}

void ZVRReadingSession::doFavorite(bool favorite) {
    // Nothing changed in the store and no press kept for the chapter's measure (a refusal): the
    // marks show it.
    if (!m_bookmarks->press(favorite) && m_readingBook)
        setBookMarkStatus(m_readingBook->bookId);
}

// ---------------------------------------------------------------------------------------------
// Leaving

void ZVRReadingSession::leave(bool animated, bool save) {
    // A second leave does nothing, nor does one after quitting or a font change.
    if (m_isBack)
        return;
    m_isBack = true;
    // The span's time stops before the span is finished.
    StopTime();
    if (m_spans)
        m_spans->finish();
    // The position first: its progress counts the characters of chapter files that may not
    // have been read yet, and they go with the unpacked folder.
    if (save)
        m_place->saveReadingProgress();
    // The saver stops after the last save, so it writes nothing more once the folder below is
    // gone.
    m_place->saver()->stop();
    removeUnpackedBook();
    m_editions->detach();
    // This posts the exit notifications before the view closes.
    postExit();
    if (auto *v = view())
        v->close(animated);
}

void ZVRReadingSession::applicationWillTerminate() {
    if (m_isBack)
        return;
    // Left as when leaving, but nothing goes to the web service: a call started now could not
    // finish. The span and the place wait on disk for the next run's uploads, and so does a note
    // being typed (closing the program is not "返回").
    m_isBack = true;
    if (auto *v = view())
        v->keepTypedNote();
    if (m_spans) {
        // The span is recorded before it finishes, to be kept on disk.
        m_spans->recordSpan();
        m_spans->finish();
    }
    // Writes to disk with no upload.
    m_place->saver()->write();
    m_place->saver()->stop();
    removeUnpackedBook();
    m_editions->detach();
}

void ZVRReadingSession::removeUnpackedBook() {
    // The book's folder is not made again for a book that is gone.
    if (m_readingBook && QDir(ZVRFileManager::getCachesDir() +
                              QStringLiteral("/books/%1").arg(m_readingBook->bookId))
                             .exists()) {
        // The unpacked book lives at getBookSavePath(id) + "/" + id.
        const QString unpacked = ZVRFileManager::getBookSavePath(m_readingBook->bookId) + u'/' +
                                 QString::number(m_readingBook->bookId);
        QDir(unpacked).removeRecursively();
    }
}

// Only the "hangUp" observer goes here; the rest stay until the destructor. STOPPAGING carries
// this session as its object.
void ZVRReadingSession::postExit() {
    auto &nc = platform::NotificationCenter::defaultCenter();
    // With this observer gone, a later "hangUp" no longer refreshes the views.
    nc.removeObserver(this, QStringLiteral("hangUp"));
    nc.post(QStringLiteral("RefreshBook"));
    nc.post(QStringLiteral("ExitReadingEvent"));
    nc.post(QStringLiteral("STOPPAGING"), QVariant::fromValue<QObject *>(this));
}

void ZVRReadingSession::fontChangeBegins() {
    // The span ends with the layout it was read in; the reopened book starts its own.
    StopTime();
    m_place->saveReadingProgress();
    refreshViews();
}

void ZVRReadingSession::refreshByFont() {
    // The span ends with the layout it was read in (once: the font change may have ended it);
    // the new reader starts its own. The position was saved when the font changed; the new
    // reader writes its own.
    StopTime();
    // No save happens here; fontChangeBegins made it.
    if (m_spans)
        m_spans->finish();
    m_place->saver()->stop();
    m_editions->detach();
    platform::NotificationCenter::defaultCenter().removeObserver(this, QStringLiteral("hangUp"));
    // Once set, leave and applicationWillTerminate return at once.
    m_isBack = true;
    if (auto *v = view())
        v->close(false);
}

void ZVRReadingSession::showAlertPage(const QString &message) {
    // Each message is kept in m_messages as well as shown.
    m_messages << message;
    refreshViews();
    if (auto *v = view())
        v->showMessage(message);
}

// ---------------------------------------------------------------------------------------------
// Hooks of the other parts of the reader

void ZVRReadingSession::StartTime() {
    if (m_spans)
        m_spans->StartTime();
}

void ZVRReadingSession::StopTime() {
    if (m_spans)
        m_spans->StopTime();
}

void ZVRReadingSession::startNoteSync() {
    if (m_readingBook)
        ZVRReadingSync::shared().startNoteSync(m_readingBook->bookServerId);
}

void ZVRReadingSession::searchAction() {
    if (m_edition && m_edition->allFilesParsed)
        searchView(QString());
}

void ZVRReadingSession::ShareView(const QString &text) {
    m_sharedExcerpt = RM::shareExcerpt(text);
    if (auto *v = view())
        v->presentShare(m_sharedExcerpt);
}

void ZVRReadingSession::tapSpan(int noteId, int offsetToLeft, int offsetToTop, double pageViewTop) {
    auto &db = ZVRDBAction::sharedDBAction();
    auto note = db.selectNoteById(noteId);
    // Only a note of the open book (the id comes from the page).
    if (!note || !m_readingBook || note->bookID != m_readingBook->bookServerId)
        return;
    // A note of status 1 is replaced by the copy selectNoteHaveNoteServerIdNoteById finds, when it
    // finds one.
    if (note->noteStatus == 1)
        if (auto synced = db.selectHaveNoteServerIdNoteById(noteId))
            note = synced;
    // Truncating to int before subtracting 1.5 puts the popup half a point off the whole grid.
    if (auto *v = view())
        v->presentNotePopup(note, double(int(offsetToTop + pageViewTop)) - 1.5, offsetToLeft);
}

void ZVRReadingSession::note(const std::shared_ptr<ZVRNote> &note, const QString &text) {
    if (note)
        ZVRNoteActions::finishEdit(*note, text, ZVRNoteRules::nowText());
}

// ---------------------------------------------------------------------------------------------
// What an edition switch asks of the page on screen (ZVRReadingEditions)

void ZVRReadingSession::switchAsked() {
    // The span read so far ends in the language it was read in; the next one starts.
    StopTime();
    // Stopping and starting ends the span in the old language and opens one in the new.
    StartTime();
    refreshViews();
}

void ZVRReadingSession::beginEditionSwitch(int language) {
    if (auto *v = view())
        v->showWaiting(QStringLiteral("请稍等"));
    // The language changes before the new edition lands, so the bottom bar shows it while the wait
    // overlay is up.
    m_currentLang = language;
    m_barLanguage = language;
    if (auto *v = view())
        v->bottomBarChanged(true);
}

// Makes the switched-to edition current at page index, with the spacer of the relaid chapter, then
// loads it.
void ZVRReadingSession::landInEdition(const std::shared_ptr<ZVRBookEdition> &edition, int language,
                                      int index, int spacedChapter, float spacer) {
    m_edition = edition;
    m_currentLang = language;
    m_pageState.langType = language;
    // -1 and 0 here mean no relaid chapter, as jumpToContent sets them.
    m_pageState.changeChapterIndex = spacedChapter;
    m_pageState.changeChapterOffset = spacer;
    setPage(edition->pageArray.at(index), index);
    if (auto *v = view())
        v->hideWaiting();
    loadShownPage();
    // The edition switched to is the place from now on.
    m_place->saver()->write();
}

// The language goes back to the edition still on screen, or stays as it is without one.
void ZVRReadingSession::stayInEdition() {
    m_currentLang = m_edition ? m_edition->languageType : m_currentLang;
    m_barLanguage = m_currentLang;
    m_pageState.langType = m_currentLang;
    if (auto *v = view()) {
        v->hideWaiting();
        v->pageChanged(ZVRReadingSessionView::PageChange::Fields);
        v->bottomBarChanged(true);
    }
}

void ZVRReadingSession::keepPageLanguage() {
    m_pageState.langType = m_currentLang;
    if (auto *v = view())
        v->pageChanged(ZVRReadingSessionView::PageChange::Fields);
}

// A page can move in the list when chapters before it are laid out. Only the index and label
// follow it.
void ZVRReadingSession::followPageInList() {
    const int index = indexOfPage(m_pageState.page);
    // A page no longer listed, or one that has not moved, changes nothing.
    if (index < 0 || index == m_currentIndex)
        return;
    m_currentIndex = index;
    m_pageState.pageNum = index;
    m_pageState.pageLabel = pageNumberLabel(index);
    if (auto *v = view())
        v->pageChanged(ZVRReadingSessionView::PageChange::Fields);
}

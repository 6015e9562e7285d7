#include "Logic/Reading/ZVRReadingSession.h"

#include "Logic/Reading/ZVRBookmarkLogic.h"
#include "Logic/Reading/ZVRNoteActions.h"
#include "Logic/Reading/ZVRNoteRules.h"
#include "Logic/Reading/ZVRPositionSaver.h"
#include "Logic/Reading/ZVRReadingMath.h"
#include "Logic/Reading/ZVRReadingPlace.h"
#include "Logic/Reading/ZVRReadingSpans.h"
#include "Logic/Reading/ZVRReadingSync.h"
#include "Models/Layout/ZVRChapter.h"
#include "Models/Requests/ZVRUpdateBook.h"
#include "Models/ZVRAccount.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRBookEdition.h"
#include "Models/ZVRBookMark.h"
#include "Models/ZVRCurrentBookState.h"
#include "Models/ZVRNote.h"
#include "Models/ZVRPage.h"
#include "Models/ZVRParagraph.h"
#include "Platform/Log.h"
#include "Platform/Screen.h"
#include "Platform/UserDefaults.h"
#include "Services/ZVRReadingStateUpload.h"
#include "Utils/ZVRCommon.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRData.h"
#include "Utils/ZVREPub.h"
#include "Utils/ZVRFileManager.h"
#include "Utils/ZVRSharedValues.h"

#include <QDir>
#include <QUrl>

#include <cmath>

namespace RM = ZVRReadingMath;

namespace {

double pageHeight() {
    return double(platform::Screen::pageHeight());
}

int firstIndexOfChapter(const std::shared_ptr<ZVRBookEdition> &edition, int chapter) {
    if (!edition)
        return -1;
    for (int i = 0; i < edition->pageArray.size(); ++i)
        if (edition->pageArray[i]->chapterId == chapter)
            return i;
    return -1;
}

int gestureTypeDefault() {
    return int(platform::UserDefaults::standard().integerForKey(QStringLiteral("gestureType")));
}

QString spacerScript(int chapterIndex, float height) {
    // The spacer's height carries its unit: a bare number is ignored by standards-mode pages.
    return QStringLiteral(
               "var div = document.createElement(\"div\");div.setAttribute(\"id\", \"%1\");"
               "div.style.height = \"%2px\";var firstchild=document.body.firstElementChild; "
               "document.body.insertBefore(div,firstchild);")
        .arg(chapterIndex)
        .arg(QString::number(double(height), 'f', 6));
}

} // namespace

ZVRReadingSession::ZVRReadingSession(const Setup &setup, QObject *parent)
    : QObject(parent), m_readingBook(setup.readingBook), m_edition(setup.currentBookEdition),
      m_currentLang(setup.currentLang == 2 ? 2 : 1), m_currentIndex(setup.currentIndex),
      m_canChange(setup.canChange), m_chineseEpubPath(setup.chineseEpubPath),
      m_englishEpubPath(setup.englishEpubPath) {
    m_swipeGestureType = gestureTypeDefault();
    m_oldSegmentTag = m_segmentLanguage = m_currentLang;
    m_barEdition = m_barLanguage = m_currentLang;
    const auto page = m_edition ? m_edition->pageArray.value(m_currentIndex) : nullptr;
    if (page)
        m_oldChapterID = page->chapterId;
    m_pageState.page = page;
    m_pageState.pageNum = m_currentIndex;
    // The number shows from the first page on; chapters laid out before it renumber it.
    m_pageState.pageLabel = page ? QString::number(m_currentIndex + 1) : QString();
    m_pageState.langType = m_currentLang;
    m_place = new ZVRReadingPlace(*this, this);
    if (m_readingBook) {
        m_spans = new ZVRReadingSpans(
            m_readingBook->bookServerId, [this] { return m_currentLang; }, this);
        // While reading goes on (the background, an edition switch, a font change), the place
        // goes on disk and this book's goes to the web service at each span end; leaving saves
        // and uploads its own way.
        m_spans->spanEnded = [this] {
            if (!m_isBack)
                saveReadingProgressByOne();
        };
        // The open reading-time span goes on disk with the place, so a kill loses neither.
        connect(m_place->saver(), &ZVRPositionSaver::written, m_spans,
                &ZVRReadingSpans::keepOpenSpan);
    }
}

ZVRReadingSession::~ZVRReadingSession() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    detachDrivers();
    if (m_relayoutChapter)
        m_relayoutChapter->setDelegate(nullptr);
}

void ZVRReadingSession::setView(ZVRReadingSessionView *view, QObject *viewObject) {
    m_view = view;
    m_viewObject = viewObject;
}

ZVRReadingSessionView *ZVRReadingSession::view() const {
    return m_viewObject ? m_view : nullptr;
}

void ZVRReadingSession::start() {
    if (m_started)
        return;
    m_started = true;
    if (m_spans)
        m_spans->start();
    m_isDeleteNote = false;
    startNoteSync();
    m_experiences.clear();
    registerObservers();
    setBookMarkStatus(m_readingBook ? m_readingBook->bookId : 0);
}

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
        changeLanguageEdition(n.object.toInt());
    } else if (name == QLatin1String("findExplanation")) {
        findExplanation(n.object.toString());
    } else if (name == QLatin1String("pushWebViewToRight")) {
        bool ok = false;
        const int value = n.object.isValid() ? n.object.toString().toInt(&ok) : -1;
        pushWebViewToRight(ok && value == 0);
    } else if (name == QLatin1String("jumpToContent")) {
        jumpToContent(n.object.toInt());
    } else if (name == QLatin1String("gotoBookMark")) {
        const QVariantMap m = n.object.toMap();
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

QString ZVRReadingSession::bookAccountId() const {
    if (m_readingBook && m_readingBook->bookAccount &&
        !m_readingBook->bookAccount->accountID.isEmpty())
        return m_readingBook->bookAccount->accountID;
    return QStringLiteral("0");
}

// ---------------------------------------------------------------------------------------------
// Pages

int ZVRReadingSession::indexOfPage(const std::shared_ptr<ZVRPage> &page) const {
    if (!page || !m_edition)
        return -1;
    const auto &pages = m_edition->pageArray;
    const int i = int(pages.indexOf(page));
    if (i >= 0)
        return i;
    for (int k = 0; k < pages.size(); ++k)
        if (pages[k]->chapterId == page->chapterId && pages[k]->pageId == page->pageId)
            return k;
    return -1;
}

std::shared_ptr<ZVRBookEdition> ZVRReadingSession::editionOf(const std::shared_ptr<ZVRBook> &book,
                                                             int lang) const {
    if (!book)
        return nullptr;
    return lang == 1 ? book->chineseBookEdition : book->englishBookEdition;
}

std::shared_ptr<ZVRChapter>
ZVRReadingSession::chapterOfPage(const std::shared_ptr<ZVRBookEdition> &edition,
                                 const std::shared_ptr<ZVRPage> &page) const {
    if (!edition || !page)
        return nullptr;
    return edition->chapters.value(page->chapterId);
}

int ZVRReadingSession::pagesBeforeChapter(const std::shared_ptr<ZVRBookEdition> &edition,
                                          int chapter) const {
    if (!edition)
        return 0;
    QList<int> counts;
    for (const auto &c : edition->chapters)
        counts << (c ? int(c->pageArray().size()) : 0);
    return RM::pagesBefore(counts, chapter);
}

int ZVRReadingSession::pageCount() const {
    return m_edition ? int(m_edition->pageArray.size()) : 0;
}

QString ZVRReadingSession::pageLabel() const {
    return RM::pageOfPagesLabel(m_currentIndex, pageCount());
}

void ZVRReadingSession::setPage(const std::shared_ptr<ZVRPage> &page, int index) {
    m_currentIndex = index;
    m_pageState.page = page;
    m_pageState.pageNum = index;
    m_pageState.pageLabel = QString::number(index + 1);
    m_place->saver()->pageChanged();
}

void ZVRReadingSession::exchangeAnimate(int direction, const std::function<void()> &change) {
    ++m_transitions;
    if (auto *v = view())
        v->runTurnTransition(int(RM::turnKind(m_swipeGestureType)), direction, change);
    else if (change)
        change();
}

void ZVRReadingSession::settingOthers(const std::shared_ptr<ZVRBookEdition> &edition) {
    const auto page = m_pageState.page;
    if (page && page->chapterId != m_oldChapterID) {
        m_oldChapterID = page->chapterId;
        m_barEdition = m_currentLang;
        if (auto *v = view())
            v->bottomBarChanged(true);
    }
    if (!edition)
        return;
    m_pageState.pageNum = m_currentIndex;
    m_pageState.pageLabel = QString::number(m_currentIndex + 1);
    m_pageState.langType = edition->languageType;
}

bool ZVRReadingSession::firstReadDone() {
    return platform::UserDefaults::standard().stringForKey(QStringLiteral("firstRead")) ==
           QLatin1String("Yes");
}

void ZVRReadingSession::removeRead() {
    platform::UserDefaults::standard().setObject(QStringLiteral("firstRead"),
                                                 QStringLiteral("Yes"));
    Q_EMIT firstReadRemoved();
}

bool ZVRReadingSession::readyToTurn() {
    // While a chapter is laid out again for an edition switch the wait overlay covers the page.
    if (!firstReadDone() || !m_edition || !m_pageState.page || m_edition->pageArray.isEmpty() ||
        m_relayoutChapter)
        return false;
    m_currentIndex = qMax(0, indexOfPage(m_pageState.page));
    return true;
}

void ZVRReadingSession::gotoNextPage() {
    if (!readyToTurn())
        return;
    const auto edition = m_edition;
    const auto page = m_pageState.page;
    if (m_currentIndex >= edition->pageArray.size() - 1) {
        if (page && page->chapterId >= edition->chapters.size() - 1) {
            showLastView();
            return;
        }
        showAlertPage(QStringLiteral("加载中..."));
        exchangeAnimate(1, {});
        return;
    }
    const int index = m_currentIndex + 1;
    const auto next = edition->pageArray.at(index);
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

void ZVRReadingSession::showTurnedPage(const std::shared_ptr<ZVRBookEdition> &edition,
                                       const std::shared_ptr<ZVRPage> &from,
                                       const std::shared_ptr<ZVRPage> &to) {
    settingOthers(edition);
    if (from && to->chapterId == from->chapterId) {
        if (auto *v = view())
            v->pageChanged(ZVRReadingSessionView::PageChange::Scroll);
        setBookMarkStatus(m_readingBook ? m_readingBook->bookId : 0);
    } else {
        loadShownPage();
    }
}

void ZVRReadingSession::loadShownPage() {
    m_pageState.allParsed = m_allParsed;
    if (auto *v = view())
        v->pageChanged(ZVRReadingSessionView::PageChange::Load);
}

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
    if (!x) {
        hideTopAndBottomMenu();
        return;
    }
    switch (RM::tapZone(*x)) {
    case RM::TapZone::Middle:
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

bool ZVRReadingSession::swipe(double dx, double dy) {
    if (!m_recognizersActive)
        return false;
    if (std::fabs(dx) < 50 || std::fabs(dy) > std::fabs(dx) * 0.577)
        return false;
    if (dx < 0)
        gotoNextPage();
    else
        gotoPrevPage();
    return true;
}

void ZVRReadingSession::setSegmentLanguage(int lang) {
    m_segmentLanguage = lang == 1 ? 1 : 2;
    if (auto *v = view())
        v->barsChanged(false);
}

QString ZVRReadingSession::segmentImageName() const {
    return m_segmentLanguage == 1 ? QStringLiteral("chinese-selected.png")
                                  : QStringLiteral("english-selected.png");
}

bool ZVRReadingSession::trialBarVisible() const {
    return m_readingBook && m_readingBook->bookType != 1;
}

void ZVRReadingSession::showTopAndBottomMenu() {
    m_currentIndex = qMax(0, indexOfPage(m_pageState.page));
    m_barEdition = m_currentLang;
    m_menuHidden = false;
    m_recognizersActive = false;
    if (auto *v = view()) {
        v->barsChanged(true);
        v->bottomBarChanged(false);
    }
}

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

void ZVRReadingSession::refreshViews() {
    m_recognizersActive = true;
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
    if (!m_relayoutChapter)
        return;
    m_relayoutChapter->setDelegate(nullptr);
    m_relayoutChapter.reset();
    if (auto *v = view())
        v->hideWaiting();
}

void ZVRReadingSession::jumpToContent(int row) {
    cancelRelayout();
    hideTopAndBottomMenu();
    m_edition = editionOf(m_readingBook, m_currentLang);
    // The book's own edition carries no spacer, and the next switch starts from it.
    m_changeEditionTimes = 0;
    m_pageState.changeChapterIndex = -1;
    m_pageState.changeChapterOffset = 0;
    const int index = firstIndexOfChapter(m_edition, row);
    if (index < 0) {
        showAlertPage(QStringLiteral("加载中..."));
        return;
    }
    showPage(m_edition->pageArray.at(index), index);
}

void ZVRReadingSession::gotoBookMark(const std::shared_ptr<ZVRBookMark> &mark) {
    if (!mark)
        return;
    cancelRelayout();
    hideTopAndBottomMenu();
    const int index = firstIndexOfChapter(m_edition, mark->chapterId);
    if (index < 0) {
        showAlertPage(QStringLiteral("加载中..."));
        return;
    }
    m_bookMarkToSwitch = mark;
    showPage(m_edition->pageArray.at(index), index);
}

void ZVRReadingSession::turnToNote(const std::shared_ptr<ZVRNote> &note) {
    if (!note)
        return;
    cancelRelayout();
    hideTopAndBottomMenu();
    const int index = firstIndexOfChapter(m_edition, noteChapterIndex(*note));
    if (index < 0) {
        showAlertPage(QStringLiteral("加载中..."));
        return;
    }
    m_noteToSwitch = note;
    showPage(m_edition->pageArray.at(index), index);
}

int ZVRReadingSession::noteChapterIndex(const ZVRNote &note) const {
    // The chapter whose server id is the note's; failing that, its distance from the first.
    if (m_edition) {
        const int index = ZVRNoteActions::chapterIndexOf(m_edition->chapters, note.chapterID);
        if (index >= 0)
            return index;
    }
    const qint64 first = ZVRSharedValues::shared().noteFirstIndex;
    return first < note.chapterID ? int(note.chapterID - first) : 0;
}

void ZVRReadingSession::loadSpine(int chapterIndex, int pageIndex) {
    Q_UNUSED(chapterIndex);
    if (!m_edition || pageIndex < 0 || pageIndex >= m_edition->pageArray.size())
        return;
    refreshViews();
    const auto page = m_edition->pageArray.at(pageIndex);
    exchangeAnimate(1, [this, page, pageIndex] { showPage(page, pageIndex); });
}

std::shared_ptr<ZVRPage> ZVRReadingSession::takeSliderPage(int index) {
    if (!m_edition || m_edition->pageArray.isEmpty())
        return nullptr;
    index = qBound(0, index, int(m_edition->pageArray.size()) - 1);
    const auto page = m_edition->pageArray.at(index);
    setPage(page, index);
    m_barEdition = m_currentLang;
    return page;
}

void ZVRReadingSession::sliderValueChanged(int index) {
    if (takeSliderPage(index))
        if (auto *v = view())
            v->pageChanged(ZVRReadingSessionView::PageChange::Fields);
}

void ZVRReadingSession::sliderValueChangeEnd(int index) {
    cancelRelayout();
    const auto page = takeSliderPage(index);
    if (!page)
        return;
    settingOthers(m_edition);
    loadShownPage();
}

void ZVRReadingSession::switchToPageInChapter() {
    if (!m_noteToSwitch && !m_bookMarkToSwitch)
        return;
    int chapterIndex = 0;
    double offset = 0;
    if (m_noteToSwitch) {
        chapterIndex = noteChapterIndex(*m_noteToSwitch);
        const auto chapter = m_edition ? m_edition->chapters.value(chapterIndex) : nullptr;
        if (const auto p =
                ZVRReadingPlace::paragraphWithId(chapter, m_noteToSwitch->startParagraphId))
            offset = RM::noteOffset(p->paragraphStartOffset, p->paragraphEndOffset,
                                    m_noteToSwitch->startOffset, int(p->paragString.size()));
    } else {
        chapterIndex = m_bookMarkToSwitch->chapterId;
        const auto chapter = m_edition ? m_edition->chapters.value(chapterIndex) : nullptr;
        if (const auto p =
                ZVRReadingPlace::paragraphWithId(chapter, m_bookMarkToSwitch->paragraphId))
            offset = RM::bookmarkOffset(p->paragraphStartOffset, p->paragraphEndOffset,
                                        m_bookMarkToSwitch->paragraphOffset);
    }
    m_noteToSwitch.reset();
    m_bookMarkToSwitch.reset();
    const int first = firstIndexOfChapter(m_edition, chapterIndex);
    if (first < 0)
        return;
    const auto chapter = m_edition->chapters.value(chapterIndex);
    const int lastInChapter = first + qMax(0, int(chapter ? chapter->pageArray().size() : 1) - 1);
    int index = RM::pageForOffset(first, offset, pageHeight()).value_or(first);
    index = qBound(first, index, qMin(lastInChapter, int(m_edition->pageArray.size()) - 1));
    setPage(m_edition->pageArray.at(index), index);
    settingOthers(m_edition);
    if (auto *v = view())
        v->pageChanged(ZVRReadingSessionView::PageChange::Scroll);
    setBookMarkStatus(m_readingBook ? m_readingBook->bookId : 0);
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

void ZVRReadingSession::setBookMarkStatus(qint64 bookId) {
    const auto page = m_pageState.page;
    if (!page || !m_edition)
        return;
    const QString account = bookAccountId();
    if (!ZVRBookmarkLogic::accountCanHoldMarks(account))
        return; // the marks keep their state
    makeSureTopParagraph();
    const auto chapter = chapterOfPage(m_edition, page);
    setBookmarked(chapter && m_place->topParagraph() &&
                  ZVRBookmarkLogic::pageHasBookmark(
                      chapter->paragraphArray(), int(m_place->topParagraph()->paragraphId),
                      page->pageOffsetH, pageHeight(), bookId, account, m_currentLang));
}

void ZVRReadingSession::updateBookMarkState(bool state) {
    m_pageState.bookmarked = state;
    if (auto *v = view())
        v->pageChanged(ZVRReadingSessionView::PageChange::Fields);
    doFavorite(state);
}

void ZVRReadingSession::doFavorite(bool favorite) {
    const auto page = m_pageState.page;
    const auto chapter = chapterOfPage(m_edition, page);
    if (!page || !chapter || !m_readingBook)
        return;
    const qint64 bookId = m_readingBook->bookId;
    const QString account = bookAccountId();
    if (favorite) {
        // Also determines the top paragraph, its line and the excerpt.
        const qint64 progress = calculateParaProgress();
        if (!m_place->topParagraph() ||
            !ZVRReadingPlace::paragraphWithId(chapter, m_place->topParagraph()->paragraphId)) {
            // The chapter's paragraphs are not measured yet: a bookmark stored now could never
            // be found again. Nothing is stored and the marks show that.
            ZVRLOG(QStringLiteral("no paragraph map for chapter %1: bookmark not added")
                       .arg(page->chapterId));
            setBookMarkStatus(bookId);
            return;
        }
        const auto mark = ZVRBookmarkLogic::makeBookmark(
            bookId, account, m_currentLang, page->chapterId, *m_place->topParagraph(),
            page->pageOffsetH, m_place->lineInParagraph(), float(progress),
            m_place->bookMarkString());
        if (!ZVRBookmarkLogic::addBookmark(mark))
            ZVRLOG(QStringLiteral("the bookmark was not stored"));
        return;
    }
    makeSureTopParagraph();
    if (!ZVRBookmarkLogic::removeBookmarkOfPage(
            chapter->paragraphArray(),
            m_place->topParagraph() ? int(m_place->topParagraph()->paragraphId) : 0,
            page->pageOffsetH, pageHeight(), bookId, account, m_currentLang))
        ZVRLOG(QStringLiteral("the bookmark was not removed"));
}

// ---------------------------------------------------------------------------------------------
// Position (ZVRReadingPlace)

void ZVRReadingSession::makeSureTopParagraph() {
    m_place->makeSureTopParagraph();
}

qint64 ZVRReadingSession::calculateParaProgress() {
    return m_place->calculateParaProgress();
}

std::shared_ptr<ZVRParagraph> ZVRReadingSession::topParagraph() const {
    return m_place->topParagraph();
}

int ZVRReadingSession::lineInParagraph() const {
    return m_place->lineInParagraph();
}

QString ZVRReadingSession::bookMarkString() const {
    return m_place->bookMarkString();
}

std::shared_ptr<ZVRCurrentBookState> ZVRReadingSession::currentState() {
    return m_place->currentState();
}

void ZVRReadingSession::saveReadingProgress() {
    m_place->saveReadingProgress();
}

void ZVRReadingSession::saveReadingProgressByOne() {
    m_place->saveReadingProgressByOne();
}

ZVRPositionSaver *ZVRReadingSession::positionSaver() const {
    return m_place->saver();
}

// ---------------------------------------------------------------------------------------------
// Leaving

void ZVRReadingSession::detachDrivers() {
    if (m_dataChinese)
        m_dataChinese->setDelegate(nullptr);
    if (m_dataEnglish)
        m_dataEnglish->setDelegate(nullptr);
}

void ZVRReadingSession::backAction() {
    leave(true, true);
}

void ZVRReadingSession::abandon() {
    leave(true, false);
}

void ZVRReadingSession::leave(bool animated, bool save) {
    if (m_isBack)
        return;
    m_isBack = true;
    StopTime();
    if (m_spans)
        m_spans->finish();
    // The position first: its progress counts the characters of chapter files that may not
    // have been read yet, and they go with the unpacked folder.
    if (save)
        saveReadingProgress();
    m_place->saver()->stop();
    removeUnpackedBook();
    detachDrivers();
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
        m_spans->recordSpan();
        m_spans->finish();
    }
    m_place->saver()->write();
    m_place->saver()->stop();
    removeUnpackedBook();
    detachDrivers();
}

void ZVRReadingSession::removeUnpackedBook() {
    // The book's folder is not made again for a book that is gone.
    if (m_readingBook && QDir(ZVRFileManager::getCachesDir() +
                              QStringLiteral("/books/%1").arg(m_readingBook->bookId))
                             .exists()) {
        const QString unpacked = ZVRFileManager::getBookSavePath(m_readingBook->bookId) + u'/' +
                                 QString::number(m_readingBook->bookId);
        QDir(unpacked).removeRecursively();
    }
}

void ZVRReadingSession::postExit() {
    auto &nc = platform::NotificationCenter::defaultCenter();
    nc.removeObserver(this, QStringLiteral("hangUp"));
    nc.post(QStringLiteral("RefreshBook"));
    nc.post(QStringLiteral("ExitReadingEvent"));
    nc.post(QStringLiteral("STOPPAGING"), QVariant::fromValue<QObject *>(this));
}

void ZVRReadingSession::refreshByFont() {
    // The span ends with the layout it was read in (once: the font change may have ended it);
    // the new reader starts its own. The position was saved when the font changed; the new
    // reader writes its own.
    StopTime();
    if (m_spans)
        m_spans->finish();
    m_place->saver()->stop();
    detachDrivers();
    platform::NotificationCenter::defaultCenter().removeObserver(this, QStringLiteral("hangUp"));
    m_isBack = true;
    if (auto *v = view())
        v->close(false);
}

void ZVRReadingSession::buyOrDownload() {
    auto *v = view();
    if (!v)
        return;
    QPointer<ZVRReadingSession> self(this);
    v->ask(QStringLiteral("确认下载全书吗？"), QStringLiteral("取消"), QStringLiteral("确认"),
           [self](int button) {
               if (!self || button != 1 || !self->m_readingBook)
                   return;
               platform::NotificationCenter::defaultCenter().post(
                   QStringLiteral("buyOrDownloadOfficialBook"),
                   QVariant::fromValue(self->m_readingBook->bookId));
               self->backAction();
           });
}

void ZVRReadingSession::showAlertPage(const QString &message) {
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

QString ZVRReadingSession::startTime() const {
    return m_spans ? m_spans->startTime() : QString();
}

QString ZVRReadingSession::endTime() const {
    return m_spans ? m_spans->endTime() : QString();
}

void ZVRReadingSession::searchView(const QString &text) {
    if (auto *v = view())
        v->presentSearch(text);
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

void ZVRReadingSession::turnToNoteView(const std::shared_ptr<ZVRNote> &note, bool isCreate) {
    if (auto *v = view())
        v->presentNoteEditor(note, isCreate);
}

void ZVRReadingSession::tapSpan(int noteId, int offsetToLeft, int offsetToTop, double pageViewTop) {
    auto &db = ZVRDBAction::sharedDBAction();
    auto note = db.selectNoteById(noteId);
    // Only a note of the open book (the id comes from the page).
    if (!note || !m_readingBook || note->bookID != m_readingBook->bookServerId)
        return;
    if (note->noteStatus == 1)
        if (auto synced = db.selectHaveNoteServerIdNoteById(noteId))
            note = synced;
    if (auto *v = view())
        v->presentNotePopup(note, double(int(offsetToTop + pageViewTop)) - 1.5, offsetToLeft);
}

void ZVRReadingSession::note(const std::shared_ptr<ZVRNote> &note, const QString &text) {
    if (note)
        ZVRNoteActions::finishEdit(*note, text, ZVRNoteRules::nowText());
}

void ZVRReadingSession::showLastView() {
    if (auto *v = view())
        v->presentLastView();
}

void ZVRReadingSession::reactionAfterReading() {
    // The readers' reactions panel opens here (end-of-book reaction panel).
}

void ZVRReadingSession::backToShelf() {
    backAction();
}

void ZVRReadingSession::lastViewDidDisappear() {
    m_recognizersActive = true;
}

void ZVRReadingSession::findExplanation(const QString &word) {
    if (auto *v = view())
        v->presentDictionary(word);
}

// ---------------------------------------------------------------------------------------------
// Edition switching: the other edition behind the first

void ZVRReadingSession::analyzeAnotherEdition(int language) {
    if (!m_readingBook || (language != 1 && language != 2))
        return;
    const auto zh = m_readingBook->chineseBookEdition;
    const auto en = m_readingBook->englishBookEdition;
    const auto page = m_pageState.page
                          ? m_pageState.page
                          : (m_edition ? m_edition->pageArray.value(m_currentIndex) : nullptr);
    const int chapterIndex = page ? page->chapterId : 0;
    std::shared_ptr<ZVRChapter> reference;
    if (zh && !zh->chapters.isEmpty())
        reference = zh->chapters.value(chapterIndex);
    else if (en)
        reference = en->chapters.value(chapterIndex);
    const auto target = editionOf(m_readingBook, language);
    if (!target || !target->chapters.isEmpty())
        return;
    auto driver = std::make_unique<ZVRData>();
    driver->setFChapterId(reference ? reference->serverChapterId() : 0);
    driver->setBookId(int(m_readingBook->bookId));
    const QString path = language == 1 ? m_chineseEpubPath : m_englishEpubPath;
    if (!driver->loadEpub(QUrl::fromLocalFile(path), language, 100, -1)) {
        showAlertPage(QStringLiteral("本书文件无效"));
        return;
    }
    driver->setDelegate(this);
    target->chapters = driver->loadedEpub()->spineArray;
    ZVRNoteActions::findChaptersAgain(m_readingBook->bookServerId, language, target->chapters);
    (language == 1 ? m_dataChinese : m_dataEnglish) = std::move(driver);
}

void ZVRReadingSession::openBook(const QList<std::shared_ptr<ZVRPage>> &pages, int language) {
    const auto edition = editionOf(m_readingBook, language);
    if (!edition)
        return;
    // A start chapter that could not be laid out brings no pages; the rest of the edition still
    // comes, and a switch into that chapter lands on the next one laid out.
    edition->pageArray.append(pages);
    if (edition->chapters.size() == 1) {
        edition->allFilesParsed = true;
        if (auto &d = language == 1 ? m_dataChinese : m_dataEnglish)
            d->setDelegate(nullptr);
        showAlertPage(QStringLiteral("本书已加载完毕"));
        m_allParsed = true;
    }
}

void ZVRReadingSession::chapterPaginationFinished(const std::shared_ptr<ZVRChapter> &chapter,
                                                  const QString &location) {
    if (!chapter || !m_readingBook)
        return;
    const int language = chapter->lType();
    const auto edition = editionOf(m_readingBook, language);
    if (!edition)
        return;
    if (location == QLatin1String("before")) {
        const auto pages = chapter->pageArray();
        for (int i = int(pages.size()) - 1; i >= 0; --i)
            edition->pageArray.prepend(pages[i]);
        // The page on screen moved down the list: its number follows.
        if (edition == m_edition && !pages.isEmpty() && m_pageState.page) {
            const int index = indexOfPage(m_pageState.page);
            if (index >= 0 && index != m_currentIndex) {
                m_currentIndex = index;
                m_pageState.pageNum = index;
                m_pageState.pageLabel = QString::number(index + 1);
                if (auto *v = view())
                    v->pageChanged(ZVRReadingSessionView::PageChange::Fields);
            }
        }
    } else {
        edition->pageArray.append(chapter->pageArray());
    }
    countChapterOf(language);
}

void ZVRReadingSession::chapterPaginationFailed(const std::shared_ptr<ZVRChapter> &chapter,
                                                const QString &location) {
    if (!chapter || !m_readingBook)
        return;
    // The chapter is left out of the page list; the rest of the edition still reads.
    if (location == QLatin1String("start"))
        openBook({}, chapter->lType());
    else
        countChapterOf(chapter->lType());
}

void ZVRReadingSession::countChapterOf(int language) {
    const auto edition = editionOf(m_readingBook, language);
    if (!edition)
        return;
    int &counter = language == 1 ? m_iParsed : m_jParsed;
    const int taken = counter++;
    if (edition->chapters.size() == taken + 2)
        finishPaginationOf(language);
}

void ZVRReadingSession::finishPaginationOf(int language) {
    const auto edition = editionOf(m_readingBook, language);
    edition->allFilesParsed = true;
    if (auto &d = language == 1 ? m_dataChinese : m_dataEnglish)
        d->setDelegate(nullptr);
    if (m_canChange) {
        const int other = language == 1 ? 2 : 1;
        const int otherCounter = other == 1 ? m_iParsed : m_jParsed;
        if (otherCounter == 0 && editionOf(m_readingBook, other)->chapters.isEmpty())
            analyzeAnotherEdition(other);
        else
            m_allParsed = true;
    } else {
        m_allParsed = true;
    }
}

// ---------------------------------------------------------------------------------------------
// Edition switching: the switch

void ZVRReadingSession::segmentAction(int tag) {
    if (!m_canChange) {
        showAlertPage(QStringLiteral("抱歉,本书没有对应译文版本"));
        return;
    }
    if (!m_allParsed || m_relayoutChapter)
        return;
    setSegmentLanguage(tag == 1 ? 1 : 2);
    if (tag == m_oldSegmentTag)
        return;
    const int lang = m_currentLang == 1 ? 2 : 1;
    m_currentLang = lang;
    m_pageState.langType = lang;
    changeLanguageEdition(lang);
    m_oldSegmentTag = tag;
}

void ZVRReadingSession::changeLanguageEdition(int language) {
    StopTime();
    StartTime();
    refreshViews();
    // While a chapter is laid out again for a switch, the wait overlay covers the screen and a
    // second switch waits for it.
    if (!m_allParsed || (language != 1 && language != 2) || m_relayoutChapter) {
        m_pageState.langType = m_currentLang;
        if (auto *v = view())
            v->pageChanged(ZVRReadingSessionView::PageChange::Fields);
        return;
    }
    if (auto *v = view())
        v->showWaiting(QStringLiteral("请稍等"));
    m_currentLang = language;
    m_oldSegmentTag = language == 2 ? 2 : 1;
    m_barLanguage = language;
    if (auto *v = view())
        v->bottomBarChanged(true);
    locateAndLand(language);
}

void ZVRReadingSession::locateAndLand(int language) {
    const auto page = m_pageState.page;
    const int chapterIndex = page ? page->chapterId : 0;
    const int oldLang = language == 1 ? 2 : 1;
    const auto oldEdition = editionOf(
        m_changeEditionTimes != 0 && m_readingChangeBook ? m_readingChangeBook : m_readingBook,
        oldLang);
    const auto oldChapter = oldEdition ? oldEdition->chapters.value(chapterIndex) : nullptr;
    std::optional<int> p;
    if (oldChapter && page)
        p = RM::firstParagraphOnPage(oldChapter->paragraphEndDict(), page->pageId);
    const auto newEdition = editionOf(m_readingBook, language);
    const auto newChapter = newEdition ? newEdition->chapters.value(chapterIndex) : nullptr;
    // Without a paragraph to align, or one the new edition does not know, the same chapter's
    // first page of the other edition is shown.
    if (!p || !newChapter) {
        firstPageChange(language, 0);
        return;
    }
    // The paragraph is its chapter's first: the chapter's first page.
    const auto bookOldChapter = editionOf(m_readingBook, oldLang)->chapters.value(chapterIndex);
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
    const int s = para->paragraphStartPage;
    const auto pageS = newChapter->pageArray().value(s);
    if (!pageS) {
        m_changeChapterOffset = 0;
        firstPageChange(language, qBound(0, s, qMax(0, int(newChapter->pageArray().size()) - 1)));
        return;
    }
    const RM::SwitchLanding landing =
        RM::switchLanding(s, pageS->pageOffsetH, para->paragraphStartOffset, pageHeight());
    m_changeChapterOffset = landing.spacer;
    if (!landing.relayout) {
        firstPageChange(language, landing.inChapterPage);
        return;
    }
    m_jumpToPageID = s + pagesBeforeChapter(newEdition, chapterIndex) + 1;
    // Should the chapter not lay out again, the page where the paragraph starts is shown.
    m_relayoutFallbackPage = s;
    startReadingAfterRepage(language);
}

void ZVRReadingSession::startReadingAfterRepage(int language) {
    m_readingChangeBook = m_readingBook->copy();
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
    m_readingChangeBook->chineseBookEdition = copyEdition(m_readingBook->chineseBookEdition);
    m_readingChangeBook->englishBookEdition = copyEdition(m_readingBook->englishBookEdition);
    m_readingChangeBook->bookAccount = m_readingBook->bookAccount;
    const auto edition = editionOf(m_readingChangeBook, language);
    edition->allFilesParsed = true;
    const int chapterIndex = m_changeChapterIndex;
    const auto chapter = edition->chapters.value(chapterIndex);
    if (!chapter) {
        firstPageChange(language, 0);
        return;
    }
    m_relayoutChapter = chapter;
    m_relayoutLanguage = language;
    chapter->setIsParseParagraph(true);
    chapter->setDelegate(this);
    chapter->loadChapterWithWindowSize(
        QRectF(0, 0, platform::Screen::width(), pageHeight()), 100, language,
        chapter->chapterIndex(), spacerScript(chapter->chapterIndex(), m_changeChapterOffset));
}

void ZVRReadingSession::firstPageChange(int language, int inChapterPage) {
    const auto page = m_pageState.page;
    const int chapterIndex = page ? page->chapterId : 0;
    const auto edition = editionOf(m_readingBook, language);
    if (!edition || edition->pageArray.isEmpty()) {
        // Nothing of the other edition could be laid out: the edition on screen stays.
        m_currentLang = m_edition ? m_edition->languageType : m_currentLang;
        m_oldSegmentTag = m_barLanguage = m_currentLang;
        m_pageState.langType = m_currentLang;
        if (auto *v = view()) {
            v->hideWaiting();
            v->pageChanged(ZVRReadingSessionView::PageChange::Fields);
            v->bottomBarChanged(true);
        }
        return;
    }
    int index = inChapterPage + (chapterIndex > 0 ? pagesBeforeChapter(edition, chapterIndex) : 0);
    index = qBound(0, index, int(edition->pageArray.size()) - 1);
    m_edition = edition;
    m_pageState.langType = language;
    m_pageState.changeChapterIndex = -1;
    m_pageState.changeChapterOffset = 0;
    setPage(edition->pageArray.at(index), index);
    if (auto *v = view())
        v->hideWaiting();
    loadShownPage();
    m_changeEditionTimes = 0;
    // The edition switched to is the place from now on.
    m_place->saver()->write();
}

void ZVRReadingSession::chapterDidFinishLoad(const std::shared_ptr<ZVRChapter> &chapter) {
    if (!chapter || chapter != m_relayoutChapter || !m_readingChangeBook)
        return;
    if (chapter->pageArray().isEmpty()) {
        relayoutFailed();
        return;
    }
    m_relayoutChapter.reset();
    const int language = m_relayoutLanguage;
    m_changeEditionTimes += 1;
    const auto edition = editionOf(m_readingChangeBook, language);
    if (chapter->chapterIndex() < edition->chapters.size())
        edition->chapters[chapter->chapterIndex()] = chapter;
    edition->spacedChapterIndex = chapter->chapterIndex();
    edition->chapterSpacer = m_changeChapterOffset;
    edition->pageArray.clear();
    for (const auto &c : edition->chapters)
        if (c)
            edition->pageArray.append(c->pageArray());
    m_edition = edition;
    int index = m_jumpToPageID;
    if (!edition->pageArray.isEmpty())
        index = qBound(0, index, int(edition->pageArray.size()) - 1);
    m_jumpToPageID = index;
    if (!edition->pageArray.isEmpty()) {
        setPage(edition->pageArray.at(index), index);
        m_pageState.langType = language;
        m_pageState.changeChapterIndex = m_changeChapterIndex;
        m_pageState.changeChapterOffset = m_changeChapterOffset;
        loadShownPage();
        m_place->saver()->write();
    }
    if (auto *v = view())
        v->hideWaiting();
}

void ZVRReadingSession::chapterDidFailLoad(const std::shared_ptr<ZVRChapter> &chapter) {
    if (chapter && chapter == m_relayoutChapter)
        relayoutFailed();
}

void ZVRReadingSession::relayoutFailed() {
    // The chapter with the spacer could not be laid out: the switch lands, without a spacer, on
    // the page of the book's own edition where the aligned paragraph starts.
    ZVRLOG(QStringLiteral("the chapter could not be laid out again for the edition switch"));
    if (m_relayoutChapter)
        m_relayoutChapter->setDelegate(nullptr);
    m_relayoutChapter.reset();
    m_changeChapterOffset = 0;
    firstPageChange(m_relayoutLanguage, m_relayoutFallbackPage);
}

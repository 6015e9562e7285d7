#pragma once

#include "Logic/Reading/ZVRBookOnScreen.h"
#include "Logic/Reading/ZVRReadingBookmarks.h"
#include "Logic/Reading/ZVRReadingEditions.h"
#include "Logic/Reading/ZVRReadingPlace.h"
#include "Logic/Reading/ZVRReadingSessionView.h"
#include "Logic/Reading/ZVRReadingSpans.h"
#include "Logic/Reading/ZVRReadingTrial.h"
#include "Platform/NotificationCenter.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class ZVRBook;
class ZVRBookEdition;
class ZVRBookMark;
class ZVRChapter;
class ZVRCurrentBookState;
class ZVRData;
class ZVRNote;
class ZVRPage;
class ZVRParagraph;
class ZVRPositionSaver;
class ZVRReadingBookmarks;
class ZVRReadingEditions;
class ZVRReadingPlace;
class ZVRReadingSpans;
class ZVRReadingTrial;

// The open book on screen and its turning, without widgets: which page of which edition is
// shown, page turning by the tap zones, swipes and keys, the bars, jumps to a chapter, a bookmark
// or a note, and leaving. Its parts do the rest, each a class
// of its own that the session makes, owns and takes down in a written order:
//  - ZVRReadingPlace: the paragraph at the top of the page, the progress, the position and its
//    saving;
//  - ZVRReadingBookmarks: the mark of the page, the bottom bar's toggle, a chosen bookmark;
//  - ZVRReadingEditions: laying the other edition out, the language buttons and the switch at
//    the same paragraph (with its page numbering);
//  - ZVRReadingSpans: the reading-time spans (the uploads and the note sync belong to
//    ZVRReadingSync, which outlives the screen);
//  - ZVRReadingTrial: the trial bar, its button and the question before the whole book.
// Each part reads the book on screen through ZVRBookOnScreen, which the session implements, and
// is given the rest as values, narrow callbacks or a small interface (the editions ask for what
// a switch needs through ZVREditionsHost, which the session keeps private); no part reaches
// another through the session. What a part keeps is reached through that part (place(),
// bookmarks(), editions(), spans(), trial()): the session forwards nothing to them, so every
// behaviour has one door.
//
// The book opener (ZVRBookOpener) makes a session from the first laid-out chapter; the reading
// screen (ZVRReadingViewController) shows it: it gives its input to the session's operations and
// redraws from its state when the session says so (ZVRReadingSessionView). The session observes
// the reader's notifications ("changeLanguage", "findExplanation", "pushWebViewToRight",
// "jumpToContent", "gotoBookMark", "gotoSearchView", "gotoShareView", "hangUp", "gotoNoteView",
// "turnToNote") from start() on; its spans observe the background and the foreground until the
// book is left. Main thread only.
//
// The duties of other parts of the reader are named hooks below (reading time and note sync,
// search, notes, sharing, the end-of-book overlay): each part fills its hook here and, where it
// shows a screen, the matching present…() of the view.
class ZVRReadingSession : public QObject, public ZVRBookOnScreen, private ZVREditionsHost {
    Q_OBJECT
public:
    // What the opener hands over.
    struct Setup {
        std::shared_ptr<ZVRBook> readingBook;
        std::shared_ptr<ZVRBookEdition> currentBookEdition;
        int currentLang = 1;
        int currentIndex = 0;
        bool canChange = false;
        QString chineseEpubPath;
        QString englishEpubPath;
    };

    // What the page area shows.
    struct PageState {
        std::shared_ptr<ZVRPage> page;
        int pageNum = 0;   // index of the page in the edition
        QString pageLabel; // the number under the page
        int langType = 1;
        int changeChapterIndex = -1; // the chapter shown with the spacer, -1 none
        float changeChapterOffset = 0;
        bool allParsed = false;
        bool bookmarked = false;
    };

    explicit ZVRReadingSession(const Setup &setup, QObject *parent = nullptr);
    ~ZVRReadingSession() override;

    // The screen (not owned; forgotten when it goes).
    void setView(ZVRReadingSessionView *view, QObject *viewObject);
    // The screen loaded: the reading-time span and the note sync start, the notifications are
    // observed, the first page is shown and its bookmark mark decided.
    void start();

    // ---- The book and the page on screen (what the parts read: ZVRBookOnScreen) ----
    // The account the book is read with ("0": nobody signed in).
    QString bookAccountId() const override;
    const std::shared_ptr<ZVRBook> &readingBook() const override { return m_readingBook; }
    const std::shared_ptr<ZVRBookEdition> &currentBookEdition() const override { return m_edition; }
    int currentLang() const override { return m_currentLang; }
    int currentIndex() const override { return m_currentIndex; }
    bool canChange() const { return m_canChange; }
    const PageState &pageState() const { return m_pageState; }
    std::shared_ptr<ZVRPage> page() const override { return m_pageState.page; }

    // ---- Page turning, taps and the bars ----
    void gotoNextPage();
    void gotoPrevPage();
    // The tap-zone rule for a tap at x points (none: hide the bars): x <= 100 the previous page,
    // x >= 220 the next page, between them the bars come or go.
    void applyTapZone(std::optional<double> x);
    // A drag on the page that selected nothing: a horizontal one of 50 points or more turns the
    // page (to the left: the next page). True when it turned.
    bool swipe(double dx, double dy);
    void showTopAndBottomMenu();
    void hideTopAndBottomMenu();
    void refreshViews();
    bool menuHidden() const { return m_menuHidden; }
    // Taps, swipes and keys turn pages (off while the bars are shown).
    bool recognizersActive() const { return m_recognizersActive; }
    // An overlay over the page (search, end of book) takes the taps and swipes while it is up.
    void setRecognizersActive(bool active) { m_recognizersActive = active; }
    bool pushedToRight() const { return m_pushedToRight; }
    // The contents drawer opened (true) or closed: the page view is pushed aside or back.
    void pushWebViewToRight(bool open);
    int swipeGestureType() const { return m_swipeGestureType; }
    QString segmentImageName() const;
    // The pages of the edition on screen: the page slider's range. (The bar's "第n页/共m页" for
    // a page is the editions' numbering: editions()->pageOfPagesAt(index).)
    int pageCount() const;
    // The bottom bar's fields.
    int barChapterId() const { return m_oldChapterID; }
    int barEdition() const { return m_barEdition; }
    int barLanguage() const { return m_barLanguage; }
    bool canClicked() const { return m_canClicked; }
    // The first-read guide: page turning waits until it is taken away.
    static bool firstReadDone();
    void removeRead();
    // Number of page-turn transitions run.
    int transitionCount() const { return m_transitions; }

    // ---- Jumps ----
    void jumpToContent(int row);
    void gotoBookMark(const std::shared_ptr<ZVRBookMark> &mark);
    void turnToNote(const std::shared_ptr<ZVRNote> &note);
    // The page slider moved to `index` (shown, not loaded) or was let go there (loaded).
    void sliderValueChanged(int index);
    void sliderValueChangeEnd(int index);
    // A search result chosen: its page, from the right (in-book search).
    void loadSpine(int chapterIndex, int pageIndex);

    // ---- The page area reports ----
    // The page's chapter is loaded and set up.
    void refreshFinished();
    // A tap on a note underline (its local id, left offset and top within the page).
    void tapSpan(int noteId, int offsetToLeft, int offsetToTop, double pageViewTop);

    // ---- Bookmarks ----
    // Decides the bookmark mark of the page on screen (book with local id `bookId`).
    void setBookMarkStatus(qint64 bookId);
    // The bottom bar's bookmark button: the mark follows, then the bookmark of the page on screen
    // is added (true) or removed (false), at once or, while the page's chapter is not measured
    // yet, once its load has measured it; the mark then shows what the store holds.
    void updateBookMarkState(bool state);

    // ---- The parts: each behaviour of the reader that a part keeps has its one door there ----
    // The top paragraph, the progress, the position record and its saving.
    ZVRReadingPlace *place() const { return m_place; }
    // The mark of the page on screen and a chosen bookmark.
    ZVRReadingBookmarks *bookmarks() const { return m_bookmarks; }
    // The other edition's layout, the language buttons, the switch and the page numbers; the
    // delegate of the opener's driver for the rest of the first edition.
    ZVRReadingEditions *editions() const { return m_editions; }
    // The reading-time spans (none without a book).
    ZVRReadingSpans *spans() const { return m_spans; }
    // The trial bar: whether it shows, its button, the question before the whole book.
    ZVRReadingTrial *trial() const { return m_trial; }

    // ---- Leaving ----
    // The back button (also the trial part's leaving and the end-of-book overlay's back).
    void backAction() { leave(true, true); }
    // The font size changes: the reading-time span of this layout ends, the position is saved
    // and the bars go; refreshByFont follows when the book is laid out again.
    void fontChangeBegins();
    // The opener replaces this session by a reopened one (font change).
    void refreshByFont();
    // The opener could not reopen the book (font change): the screen goes without saving again,
    // the hub is told the reader is closed.
    void abandon() { leave(true, false); }
    // The program quits with the book open: the open reading-time span ends and is stored, the
    // position is written, the unpacked book goes; nothing is posted or uploaded, and the screen
    // goes with the window.
    void applicationWillTerminate();
    bool isBack() const { return m_isBack; }

    // ---- Messages ----
    void showAlertPage(const QString &message);
    QStringList messages() const { return m_messages; }

    // ---- Hooks of the other parts of the reader ----
    // In-book search from a selection ("gotoSearchView") with its text.
    void searchView(const QString &text) {
        if (auto *v = view())
            v->presentSearch(text);
    }
    // The top bar's search button: the search screen with the empty text, once the edition on
    // screen is laid out whole (a search before that would miss the chapters still to come).
    void searchAction();
    // Sharing a selection; the passage is cut to its length first.
    void ShareView(const QString &text);
    QString sharedExcerpt() const { return m_sharedExcerpt; }
    // The note editor for a new or a stored note.
    void turnToNoteView(const std::shared_ptr<ZVRNote> &note, bool isCreate) {
        if (auto *v = view())
            v->presentNoteEditor(note, isCreate);
    }
    // A note's text edited in its popup.
    void note(const std::shared_ptr<ZVRNote> &note, const QString &text);
    // The end of the book: the end-of-book overlay (its buttons and the readers' reactions panel
    // are ZVRReadingOverlays').
    void showLastView() {
        if (auto *v = view())
            v->presentLastView();
    }
    // An English word to look up.
    void findExplanation(const QString &word) {
        if (auto *v = view())
            v->presentDictionary(word);
    }

Q_SIGNALS:
    // The first-read guide was taken away.
    void firstReadRemoved();

private:
    // The reading-time span ends (sent) and starts (also on leaving the foreground: the spans'
    // own); the note sync of the book starts with the screen.
    void StartTime();
    void StopTime();
    void startNoteSync();
    // Adds (true) or removes (false) the bookmark of the page on screen.
    void doFavorite(bool favorite);

    // What a switch of its editions asks of the book on screen (ZVREditionsHost).
    void showMessage(const QString &message) override { showAlertPage(message); }
    void setSegmentLanguage(int lang) override;
    void switchAsked() override;
    void keepPageLanguage() override;
    void beginEditionSwitch(int language) override;
    void landInEdition(const std::shared_ptr<ZVRBookEdition> &edition, int language, int index,
                       int spacedChapter, float spacer) override;
    void stayInEdition() override;
    void followPageInList() override;

    ZVRReadingSessionView *view() const;
    void registerObservers();
    void onNotification(const platform::Notification &n);
    bool readyToTurn();
    void showTurnedPage(const std::shared_ptr<ZVRBookEdition> &edition,
                        const std::shared_ptr<ZVRPage> &from, const std::shared_ptr<ZVRPage> &to);
    void exchangeAnimate(int direction, const std::function<void()> &change);
    void settingOthers(const std::shared_ptr<ZVRBookEdition> &edition);
    void setPage(const std::shared_ptr<ZVRPage> &page, int index);
    void showPage(const std::shared_ptr<ZVRPage> &page, int index);
    // Loads the chapter of the page on screen; the bookmark mark is the page's from the start.
    void loadShownPage();
    // Scrolls to the page on screen within the chapter loaded, its bookmark mark with it.
    void scrollToShownPage();
    // Decides the bookmark mark of the page on screen without telling the screen.
    void markShownPage();
    // The number under the page at `index` of the edition on screen.
    QString pageNumberLabel(int index) const {
        return QString::number(m_editions->pageNumberAt(index));
    }
    std::shared_ptr<ZVRPage> takeSliderPage(int index);
    void switchToPageInChapter();
    int indexOfPage(const std::shared_ptr<ZVRPage> &page) const;
    // The index in the edition on screen of a note's chapter.
    int noteChapterIndex(const ZVRNote &note) const;
    // A jump while a chapter is laid out again for a switch: the switch is given up.
    void cancelRelayout();
    // Every jump gives up a switch waiting for its chapter and hides the bars: the index of the
    // first page of `chapter` in the edition on screen, or -1 (not laid out yet: "加载中...").
    int startJumpTo(int chapter);
    void leave(bool animated, bool save);
    void removeUnpackedBook();
    void setBookmarked(bool marked);
    void postExit();

    QPointer<QObject> m_viewObject;
    ZVRReadingSessionView *m_view = nullptr;

    std::shared_ptr<ZVRBook> m_readingBook;
    std::shared_ptr<ZVRBookEdition> m_edition;
    int m_currentLang = 1;
    int m_currentIndex = 0;
    bool m_canChange = false;
    PageState m_pageState;

    int m_swipeGestureType = 0;
    bool m_pushedToRight = false;
    bool m_isBack = false;
    bool m_started = false;

    int m_oldChapterID = 0;
    int m_barEdition = 1;
    int m_barLanguage = 1;
    bool m_canClicked = false;
    bool m_menuHidden = true;
    bool m_recognizersActive = true;
    int m_segmentLanguage = 1;
    std::shared_ptr<ZVRNote> m_noteToSwitch;
    QString m_sharedExcerpt;
    QStringList m_messages;
    int m_transitions = 0;

    // The parts, made in this order and taken down in the reverse one by the destructor, before
    // any member above goes (each may read the session while it goes).
    // The position and its saving.
    ZVRReadingPlace *m_place = nullptr;
    // The bookmarks of the page on screen and a chosen one.
    ZVRReadingBookmarks *m_bookmarks = nullptr;
    // The editions, their layout and the switch.
    ZVRReadingEditions *m_editions = nullptr;
    // The reading-time spans of the open book (none without a book).
    ZVRReadingSpans *m_spans = nullptr;
    // The trial bar and its button.
    ZVRReadingTrial *m_trial = nullptr;
};

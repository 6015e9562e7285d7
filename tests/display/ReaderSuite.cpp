/*
 * Implements ReaderSuite, which runs the program inside the test process. makeFolder, startService
 * and runProgram build a fresh environment, a loopback service and the application delegate, in
 * that order. stopProgram takes them down again, delegate first. The screen helpers reach
 * controllers through the delegate's navigation controller and poll with zvrtest::waitUntil until
 * a condition holds and noAnimation() reports nothing moving. The reading-screen helpers query the
 * page's web view with scripts run by runJson and drive it with real pointer and key input; most
 * report a timeout as false, null or (-1, -1) rather than failing the test.
 */
#include "ReaderSuite.h"

#include "Logic/HomePage/ZVRWelcomeModel.h"
#include "Logic/Reading/ZVRReadingSession.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRNote.h"
#include "Models/ZVRPage.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Platform/ui/AlertCenter.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/EditMenu.h"
#include "Platform/ui/LifeCycle.h"
#include "Platform/ui/Window.h"
#include "Utils/ZVRDBAction.h"
#include "Views/Bookshelf/ZVRBookshelfItemView.h"
#include "Views/Bookshelf/ZVRBookshelfViewController.h"
#include "Views/Reading/ZVRBottomViewController.h"
#include "Views/Reading/ZVRContentViewController.h"
#include "Views/Reading/ZVRReactionToBook.h"
#include "Views/Reading/ZVRReadingOverlays.h"
#include "Views/Reading/ZVRReadingViewController.h"
#include "Views/Reading/ZVRWebView.h"
#include "Views/Store/Tabbar/ALTabBarController.h"
#include "Views/Store/ZVRRecommendViewController.h"
#include "ZVRAppDelegate.h"
#include "ZVRRootViewController.h"

#include <QAction>
#include <QApplication>
#include <QJsonObject>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

namespace zvrdisplay {

ReaderSuite::ReaderSuite(bool haveDisplay) : DisplaySuite(haveDisplay) {}

ReaderSuite::~ReaderSuite() = default;

// ---- the program ----

void ReaderSuite::makeFolder(bool guideSeen) {
    // Replaces any environment m_env still holds, so each call starts on a new folder.
    m_env = std::make_unique<zvrtest::TestEnvironment>();
    if (guideSeen)
        ZVRWelcomeModel::noteGuideShown();
    // Animations play over time, which is why the helpers below wait for noAnimation() before
    // acting on what a screen shows.
    platform::ui::Animation::setInstant(false);
}

// m_server stays allocated even when the start fails; stopProgram releases it either way.
bool ReaderSuite::startService(bool firstStartFallback) {
    m_server = std::make_unique<zvrtest::LoopbackServer>();
    if (!zvrtest::startAsWebService(*m_server, firstStartFallback)) {
        qWarning("the loopback web service did not start");
        return false;
    }
    m_server->setVersionInfo(QStringLiteral("1.0"), QStringLiteral("1.0"), QString());
    return true;
}

// Each stage logs its own warning, so a failure shows where it stopped; the delegate is kept on
// failure, so stopProgram must still be called.
bool ReaderSuite::runProgram() {
    m_delegate = std::make_unique<ZVRAppDelegate>();
    if (!m_delegate->run()) {
        qWarning("the program did not run");
        return false;
    }
    if (!QTest::qWaitForWindowExposed(m_delegate->window())) {
        qWarning("the program's window was not shown");
        return false;
    }
    // A shown window is not enough: the life cycle must report active within 10 s.
    if (!zvrtest::waitUntil([this] { return m_delegate->lifeCycle()->isActive(); }, 10000)) {
        qWarning("the program did not become active");
        return false;
    }
    return true;
}

// The delegate goes first, so the program ends before the service it was given and the folder it
// runs on are removed.
void ReaderSuite::stopProgram() {
    m_delegate.reset();
    m_server.reset();
    zvrtest::forgetWebService();
    m_env.reset();
}

// ---- its screens ----

platform::ui::NavigationController *ReaderSuite::nav() const {
    return m_delegate->navigationController();
}

// The item is looked up afresh on every poll and again after the wait; after 10 s without a
// visible item the result is null.
QWidget *ReaderSuite::shelfItem(qint64 bookId) const {
    ZVRBookshelfViewController *shelf = m_delegate->rootViewController()->bookshelfViewController();
    if (!zvrtest::waitUntil(
            [&] {
                return shelf->itemViewForBook(bookId) &&
                       shelf->itemViewForBook(bookId)->isVisible();
            },
            10000))
        return nullptr;
    return shelf->itemViewForBook(bookId);
}

// && stops at a failed click; the 60 s wait needs both a reading controller on top and its page
// settled.
bool ReaderSuite::openFromShelf(qint64 bookId) {
    return clickWidget(shelfItem(bookId)) &&
           zvrtest::waitUntil([this] { return reading() && settled(); }, 60000);
}

ALTabBarController *ReaderSuite::openStore() {
    ZVRBookshelfViewController *shelf = m_delegate->rootViewController()->bookshelfViewController();
    // The store button is looked up by object name only once the shelf is on top and nothing
    // animates.
    if (!zvrtest::waitUntil([&] { return nav()->topViewController() == shelf && noAnimation(); },
                            kEventBound))
        return nullptr;
    if (!clickWidget(shelf->view()->findChild<QWidget *>(QStringLiteral("storeButton"))))
        return nullptr;
    return waitForTop<ALTabBarController>();
}

ZVRRecommendViewController *ReaderSuite::openStoreHome() {
    // Posting goBookshelfView first brings the stack back to the shelf, which openStore then waits
    // for.
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("goBookshelfView"));
    auto *store = openStore();
    if (!store || !clickWidget(store->customTabBarView()->firstButton()))
        return nullptr;
    auto *home = qobject_cast<ZVRRecommendViewController *>(store->selectedViewController());
    // Ready only once tiles(1) returns something; until then, or if the selected tab is not the
    // recommend screen, the result is null.
    if (!home || !zvrtest::waitUntil([home] { return !home->tiles(1).isEmpty(); }, kEventBound))
        return nullptr;
    return home;
}

platform::ui::Button *ReaderSuite::alertButton(const QString &title) const {
    // The title's position among the front alert's titles gives the object name alertButtonN; a
    // title it lacks gives index -1 and a name no button is expected to carry.
    const int index =
        int(platform::ui::AlertCenter::shared().topAlert()->buttonTitles().indexOf(title));
    const auto buttons = m_delegate->window()->findChildren<platform::ui::Button *>(
        QStringLiteral("alertButton%1").arg(index));
    // Several buttons can share that name, so the scan runs from the last one found backwards and
    // takes the first that is visible and still shows the title.
    for (auto it = buttons.crbegin(); it != buttons.crend(); ++it)
        if ((*it)->isVisible() && (*it)->currentTitle() == title)
            return *it;
    return nullptr;
}

// ---- the reading screen ----

ZVRReadingViewController *ReaderSuite::reading() const {
    // Null when another screen is on top; session() and the page helpers dereference it, so they
    // need the reading screen shown.
    return qobject_cast<ZVRReadingViewController *>(nav()->topViewController());
}

ZVRReadingSession *ReaderSuite::session() const {
    return reading()->session();
}

ZVRContentViewController *ReaderSuite::content(ZVRReadingViewController *r) {
    // dynamic_cast yields null for a content controller of another type, and page() then returns
    // null.
    return dynamic_cast<ZVRContentViewController *>(r->contentViewController());
}

ZVRWebView *ReaderSuite::page() const {
    auto *c = content(reading());
    return c ? c->theWebView() : nullptr;
}

// Static so it can be asked of any controller; a null controller or content gives false, and
// keysReady additionally demands a focus proxy on the web view.
bool ReaderSuite::settled(ZVRReadingViewController *r, bool keysReady) {
    auto *c = r ? content(r) : nullptr;
    return c && c->theWebView() && !c->theWebView()->isLoading() && c->theWebView()->isSetUp() &&
           (!keysReady || c->theWebView()->focusProxy() != nullptr) && noAnimation();
}

bool ReaderSuite::jumpToChapter(int row, const std::function<void()> &rightAfter) {
    ZVRWebView *web = page();
    if (!web)
        return false;
    // Both spies are attached before the jump, so no signal of its loads can be missed.
    QSignalSpy started(web, &platform::WebView::pageLoadStarted);
    QSignalSpy ready(web, &ZVRWebView::pageReady);
    session()->jumpToContent(row);
    if (rightAfter)
        rightAfter();
    return zvrtest::waitUntil(
        [&] {
            if (started.isEmpty())
                return false;
            // Only the latest load counts: if loads 7 then 8 start and only 7 is ready, the wait
            // goes on until pageReady carries 8 and the page is settled.
            const quint64 id = started.last().at(0).toULongLong();
            for (const QList<QVariant> &args : ready)
                if (args.at(0).toULongLong() == id)
                    return settled();
            return false;
        },
        kEventBound);
}

QRect ReaderSuite::pageRect() const {
    return onScreen(page());
}

QPoint ReaderSuite::wordOnPage(const QString &word) const {
    ZVRWebView *web = page();
    // The script walks the page's text nodes and returns the viewport centre of the first
    // occurrence with non-zero width lying wholly inside the viewport. The word is placed between
    // double quotes as a script string literal, so it should contain no double quote or backslash.
    const QJsonValue v = zvrtest::runJson(
        *web, QStringLiteral(
                  "var w=%1, t=document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT), n;"
                  " while ((n = t.nextNode())) { var i = n.data.indexOf(w);"
                  " while (i >= 0) { var r = document.createRange(); r.setStart(n, i);"
                  " r.setEnd(n, i + w.length); var b = r.getBoundingClientRect();"
                  " if (b.width > 0 && b.left >= 0 && b.right <= innerWidth && b.top >= 0 &&"
                  " b.bottom <= innerHeight) return {x: b.left + b.width / 2,"
                  " y: b.top + b.height / 2};"
                  " i = n.data.indexOf(w, i + 1); } } return null;")
                  .arg(QStringLiteral("\"") + word + QStringLiteral("\"")));
    if (!v.isObject())
        return {-1, -1};
    // The script gives viewport coordinates; onScreen maps them through the web view to the
    // screen.
    return onScreen(web, QPoint(qRound(v.toObject().value("x").toDouble()),
                                qRound(v.toObject().value("y").toDouble())));
}

QString ReaderSuite::selectByDrag(const QString &word, int length, bool clearFirst) {
    const QPoint w = wordOnPage(word);
    if (w.x() < 0)
        return {};
    ZVRWebView *web = page();
    if (clearFirst)
        zvrtest::runJson(*web,
                         QStringLiteral("window.getSelection().removeAllRanges(); return true;"));
    // The drag starts 40 points left of the word's centre but no nearer than 20 to the page's left
    // edge: with the word at x 50 and the page at 0 it starts at x 20. It then passes a midpoint
    // on its way to `to`.
    const QPoint from(qMax(pageRect().left() + 20, w.x() - 40), w.y());
    const QPoint to = from + QPoint(length, 0);
    if (!xdo(pointerTo(from) + QStringList{"mousedown", "1"} + pointerTo(from + (to - from) / 2) +
             pointerTo(to) + QStringList{"mouseup", "1"}))
        return {};
    return selectionOnceTheMenuShows();
}

QString ReaderSuite::selectionOnceTheMenuShows() const {
    ZVRWebView *web = page();
    // The wait is bounded by 5 s, but the selection is returned either way; empty means nothing
    // was selected.
    zvrtest::waitUntil(
        [web] {
            return platform::ui::EditMenu::shared().isMenuVisible() &&
                   !web->selectedText().isEmpty();
        },
        5000);
    return web->selectedText();
}

bool ReaderSuite::showBars() {
    ZVRReadingSession *s = session();
    // Unlike showBarsIfHidden, bars already shown count as failure.
    if (!s->menuHidden())
        return false;
    // The top bar moves in when the bars come: that event is waited for (the tap goes through
    // the page's scripts first, slow on a loaded or sanitized build), then the end of the slide.
    EventWatch shown(reading()->topView(), QEvent::Move);
    // The watch exists before the tap, so the bar's Move cannot slip by between the tap and the
    // wait; (160, 300) is in the reading view's coordinates.
    return clickAt(onScreen(reading()->view(), QPoint(160, 300))) && shown.wait(kEventBound) &&
           zvrtest::waitUntil([s] { return !s->menuHidden() && noAnimation(); }, kEventBound);
}

bool ReaderSuite::showBarsIfHidden() {
    return !session()->menuHidden() || showBars();
}

bool ReaderSuite::hideBars() {
    ZVRReadingSession *s = session();
    // The same tap point that shows the bars hides them; bars already hidden count as failure.
    return !s->menuHidden() && clickAt(onScreen(reading()->view(), QPoint(160, 300))) &&
           zvrtest::waitUntil([s] { return s->menuHidden() && noAnimation(); }, kEventBound);
}

bool ReaderSuite::setNightMode(bool night) {
    auto *bar = reading()->bottomViewController();
    if (!showBarsIfHidden())
        return false;
    // The panel with tag 1 is the one holding nightModeSwitch; its button is clicked only when
    // another panel, or none, is open.
    if (bar->openPanelTag() != 1 && !clickWidget(barButton(1)))
        return false;
    QWidget *sw = bar->view()->findChild<QWidget *>(QStringLiteral("nightModeSwitch"));
    if (!zvrtest::waitUntil([sw] { return sw->isVisible() && noAnimation(); }, 5000))
        return false;
    auto isNight = [] {
        return platform::UserDefaults::standard().boolForKey(QStringLiteral("nightMode"));
    };
    // The switch is clicked only when the stored setting differs; the click's result is ignored,
    // and the wait on the setting decides the outcome.
    if (isNight() != night)
        clickWidget(sw);
    return zvrtest::waitUntil([&] { return isNight() == night; }, 5000);
}

void ReaderSuite::clearTheReadingScreen() {
    auto &alerts = platform::ui::AlertCenter::shared();
    // Only alerts offering "取消" are answered; the first alert without it ends the loop and is left
    // in place.
    while (alerts.count() > 0 && alerts.topAlert()->buttonTitles().contains(QStringLiteral("取消")))
        alerts.answer(QStringLiteral("取消"));
    if (platform::ui::EditMenu::shared().isMenuVisible())
        key(QStringLiteral("Escape"));
    if (!reading())
        return;
    if (reading()->presentedViewController()) {
        // Dismissed without animation, then waited for until nothing is presented and nothing
        // moves.
        reading()->presentedViewController()->dismissViewController(false);
        nothingPresented();
    }
    // Overlays are closed one at a time, with events processed between closes, until none reports
    // closing.
    while (reading()->overlays()->closeTopOverlay())
        QCoreApplication::processEvents();
    auto *bar = reading()->bottomViewController();
    if (bar->pushedAside()) // a touch on the strip beside the drawer closes it and the bars
        clickAt(onScreen(bar->view(), QPoint(310, 100)));
    zvrtest::waitUntil([bar] { return !bar->pushedAside() && noAnimation(); }, 5000);
    if (!session()->menuHidden())
        hideBars();
}

// The overlay is fetched again on every poll, since the reaction view may only be created once the
// end card appears.
ZVRReactionToBook *ReaderSuite::reactionsShown() const {
    ZVRReactionToBook *reactions = nullptr;
    zvrtest::waitUntil(
        [&] {
            reactions = reading()->overlays()->reactionView();
            return reactions && reactions->isVisible() && noAnimation();
        },
        10000);
    return reactions;
}

platform::ui::ViewController *ReaderSuite::presentedOverReading() const {
    return reading() ? reading()->presentedViewController() : nullptr;
}

bool ReaderSuite::nothingPresented() {
    return zvrtest::waitUntil(
        [this] { return !reading()->presentedViewController() && noAnimation(); }, 10000);
}

platform::ui::Button *ReaderSuite::barButton(int tag) const {
    // Bottom bar buttons are found by object name menuButton<tag>; null when none carries it.
    return reading()->bottomViewController()->view()->findChild<platform::ui::Button *>(
        QStringLiteral("menuButton%1").arg(tag));
}

QPoint ReaderSuite::menuItem(const QString &title) {
    // Searches every visible top-level QMenu; the first action with a matching text wins, mapped
    // from its geometry to screen coordinates.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *menu = qobject_cast<QMenu *>(w);
        if (!menu || !menu->isVisible())
            continue;
        for (QAction *a : menu->actions())
            if (a->text() == title)
                return menu->mapToGlobal(menu->actionGeometry(a).center());
    }
    return {-1, -1};
}

bool ReaderSuite::chooseInMenu(const QString &title) {
    QPoint item(-1, -1);
    // The lookup is repeated on each poll, since the menu may appear only after this call.
    zvrtest::waitUntil(
        [&] {
            item = menuItem(title);
            return item.x() >= 0;
        },
        5000);
    return item.x() >= 0 && clickAt(item);
}

std::pair<int, QPoint> ReaderSuite::noteOnThePage(const QString &text) {
    ZVRWebView *web = page();
    // Takes the first child of the body lying wholly in the viewport with more than 30 characters,
    // so offsets 5 to 20 fall inside its text.
    const QJsonValue first = zvrtest::runJson(
        *web, QStringLiteral("var ps = document.body.children; for (var i = 0; i < ps.length;"
                             " ++i) { var b = ps[i].getBoundingClientRect(); if (b.top >= 0 &&"
                             " b.bottom <= innerHeight && b.left >= 0 && b.right <= innerWidth"
                             " && ps[i].textContent.length > 30) return {id: ps[i].id,"
                             " text: ps[i].textContent}; } return null;"));
    if (!first.isObject())
        return {0, QPoint(-1, -1)};
    ZVRReadingSession *s = session();
    ZVRNote note;
    note.bookID = s->readingBook()->bookServerId;
    note.accountID = platform::UserDefaults::standard().integerForKey(QStringLiteral("accountID"));
    note.chapterIndex = s->page()->chapterId;
    note.chapterID = 0;
    // The paragraph id is the element's id attribute read as a number; an id that is not numeric
    // gives 0.
    note.startParagraphId = first.toObject().value("id").toString().toLongLong();
    note.endParagraphId = note.startParagraphId;
    note.startOffset = 5;
    note.endOffset = 20;
    // mid(5, 15) takes characters 5 to 19, matching the 15 characters between startOffset 5 and
    // endOffset 20.
    note.selectString = first.toObject().value("text").toString().mid(5, 15);
    note.noteContent = text;
    note.language = s->currentLang();
    if (!ZVRDBAction::sharedDBAction().insertNote(note))
        return {0, QPoint(-1, -1)};
    int id = 0;
    // The local id is found by matching the note's text among the book's stored notes; with
    // duplicates the last match wins, and 0 means none matched.
    for (const auto &stored : ZVRDBAction::sharedDBAction().selectNotesByBookID(
             note.bookID, note.accountID, -1, note.language))
        if (stored && stored->noteContent == text)
            id = stored->noteID;
    // The notification makes the page draw its notes again; the underline is then polled for up to
    // 5 s, and the id is returned even when no span.ZVRNote appears.
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("REFRESHWEBVIEW"));
    QPoint span(-1, -1);
    zvrtest::waitUntil(
        [&] {
            const QPoint c = zvrtest::elementCenter(*web, QStringLiteral("span.ZVRNote"));
            if (c.x() >= 0)
                span = web->mapToGlobal(c);
            return c.x() >= 0;
        },
        5000);
    return {id, span};
}

} // namespace zvrdisplay

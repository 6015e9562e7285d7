#pragma once

// What the suites share that run the program in their own process (its application delegate,
// window and web engine) on the virtual display: a data folder and web service of their own, the
// program started and stopped, the screens it shows and the reading screen's page driven with
// real input.

#include "DisplaySupport.h"

#include "Platform/ui/Animation.h"
#include "Platform/ui/NavigationController.h"

#include "support/LoopbackServer.h"
#include "support/TestEnvironment.h"
#include "support/WebTestUtil.h"

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <utility>

class ALTabBarController;
class ZVRAppDelegate;
class ZVRContentViewController;
class ZVRReactionToBook;
class ZVRReadingSession;
class ZVRReadingViewController;
class ZVRRecommendViewController;
class ZVRWebView;
namespace platform::ui {
class Button;
}

namespace zvrdisplay {

class ReaderSuite : public DisplaySuite {
public:
    // How long a wait for an event may last before the machine is taken for stopped: a bound,
    // never a measure of its speed (a sanitized build under load is many times slower).
    static constexpr int kEventBound = 60000;

    explicit ReaderSuite(bool haveDisplay);
    ~ReaderSuite() override;

protected:
    std::unique_ptr<ZVRAppDelegate> m_delegate;

    // A capture of the display, kept.
    QImage shot(const QString &name) { return m_captures.shot(name); }

    // ---- the program ----

    // A fresh data folder (with `guideSeen`, of a reader who has been through the first-run
    // guide, whose screen has checks of its own); the program's own movements, not instant ones.
    void makeFolder(bool guideSeen);
    // The loopback web service as the program's (with `firstStartFallback`, also the one a
    // first start falls back on when none is configured), at version 1.0.
    bool startService(bool firstStartFallback);
    // The program run: its window shown and the program active.
    bool runProgram();
    // The program, the service and the folder gone.
    void stopProgram();

    // ---- its screens ----

    static bool noAnimation() { return platform::ui::Animation::running() == 0; }
    platform::ui::NavigationController *nav() const;
    // The screen of type T on top, once nothing moves; null if another is (once the bound for
    // a stopped machine has passed).
    template <typename T> T *waitForTop() {
        zvrtest::waitUntil(
            [this] { return qobject_cast<T *>(nav()->topViewController()) && noAnimation(); },
            kEventBound);
        return qobject_cast<T *>(nav()->topViewController());
    }
    // The shelf's item of the book `bookId` once it shows (for at most 10 s); null if it does
    // not.
    QWidget *shelfItem(qint64 bookId) const;
    // The book of `bookId` opened by a click on its shelf item; true once its page is settled
    // (for at most 60 s).
    bool openFromShelf(qint64 bookId);
    // The store, by the shelf's store button once the shelf is on top and still.
    ALTabBarController *openStore();
    // The store's home page, from any screen of the shelf's stack, once its first section's
    // covers show (bounded by kEventBound); null if they do not.
    ZVRRecommendViewController *openStoreHome();
    // The front alert's visible button titled `title`; null when there is none.
    platform::ui::Button *alertButton(const QString &title) const;

    // ---- the reading screen ----

    ZVRReadingViewController *reading() const;
    ZVRReadingSession *session() const;
    static ZVRContentViewController *content(ZVRReadingViewController *r);
    ZVRWebView *page() const;
    // The page of `r` loaded and set up (its underlines drawn, its cover gone) and nothing
    // moving; with `keysReady`, its web view also made to take the keyboard.
    static bool settled(ZVRReadingViewController *r, bool keysReady = true);
    bool settled() const { return settled(reading()); }
    // Chapter `row` shown by a jump as the contents make it, once the page that jump loads is
    // set up (its own load's event: a page settled from before may still be replaced, once the
    // other edition's chapter is measured).
    // `rightAfter` runs as soon as the jump returns, before anything loads.
    bool jumpToChapter(int row, const std::function<void()> &rightAfter = {});
    // The page's area on the screen.
    QRect pageRect() const;
    // A word's centre on the screen, when it is on the page shown (a range of the page's text);
    // (-1, -1) otherwise.
    QPoint wordOnPage(const QString &word) const;
    // A note stored on the first whole paragraph of the page and underlined there: its local
    // id, and the centre of its underline on the screen (0 and (-1, -1) when it could not be).
    std::pair<int, QPoint> noteOnThePage(const QString &text);
    // Drags along the line of `word` on the page, from just before it for `length` points, and
    // waits for the menu beside the selection; the text selected. With `clearFirst` the page's
    // selection is let go of before.
    QString selectByDrag(const QString &word, int length, bool clearFirst);
    // The page's selection once the menu beside it shows (for at most 5 s).
    QString selectionOnceTheMenuShows() const;
    // The bars over the page (a tap in its middle), once they are still.
    bool showBars();
    // The bars over the page: shown by one tap if they are not.
    bool showBarsIfHidden();
    // The bars gone (a tap in the page's middle), once nothing moves.
    bool hideBars();
    // Night mode switched on or off from the brightness panel (the bars shown first if need
    // be); the bars stay.
    bool setNightMode(bool night);
    // The screen of type T presented over the reading screen, shown and still (for at most
    // 10 s); null if none is.
    template <typename T> T *presented() {
        T *shown = nullptr;
        zvrtest::waitUntil(
            [&] {
                shown = qobject_cast<T *>(presentedOverReading());
                return shown && shown->view()->isVisible() && noAnimation();
            },
            10000);
        return shown;
    }
    // Nothing presented over the reading screen any more, and nothing moving.
    bool nothingPresented();
    // Whatever a step that failed half-way left over the page goes, so the next one starts on
    // the bare page: a question (its "取消"), the selection's menu, a screen presented, the end
    // card and its reactions, the drawer, the bars.
    void clearTheReadingScreen();
    // The end card's reactions once they show and nothing moves (for at most 10 s); null if
    // they do not.
    ZVRReactionToBook *reactionsShown() const;
    // What is presented over the reading screen now, if anything.
    platform::ui::ViewController *presentedOverReading() const;
    // The bottom bar's button of `tag`.
    platform::ui::Button *barButton(int tag) const;
    // The visible menu's item titled `title` on the screen; (-1, -1) when none shows it.
    static QPoint menuItem(const QString &title);
    // Clicks the item `title` of the menu on the screen once it shows (for at most 5 s).
    static bool chooseInMenu(const QString &title);
};

} // namespace zvrdisplay

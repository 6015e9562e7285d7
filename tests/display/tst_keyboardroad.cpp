// The main road walked with the keyboard alone on a real X display (a virtual X server of its own,
// keys from xdotool, captures of the display): a first start's guide is paged and left with the
// keys; Tab reaches the shelf's buttons and books, outlined; Return opens the sample book; a key
// takes the first-read guide away; the keys turn pages and bring the bars; Tab reaches the bars'
// buttons, "目录" opens the drawer and a chapter is chosen in it; night mode is switched on and off
// twice from the brightness panel; "返回" leaves the book. A click shows no outline. Captures go
// to "display-captures/" as "keys-*.png".

#include "Logic/Reading/ZVRReadingSession.h"
#include "Models/ZVRBookEdition.h"
#include "Models/ZVRPage.h"
#include "Platform/UserDefaults.h"
#include "Platform/ui/Animation.h"
#include "Platform/ui/KeyboardFocus.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/ScrollView.h"
#include "Platform/ui/TableView.h"
#include "Platform/ui/Window.h"
#include "Views/Bookshelf/ZVRBookshelfItemView.h"
#include "Views/Bookshelf/ZVRBookshelfViewController.h"
#include "Views/Bookshelf/ZVRLatestBookView.h"
#include "Views/Reading/ZVRBottomViewController.h"
#include "Views/Reading/ZVRContentViewController.h"
#include "Views/Reading/ZVRReadingViewController.h"
#include "Views/Reading/ZVRSwitchView.h"
#include "Views/Reading/ZVRWebView.h"
#include "ZVRAppDelegate.h"
#include "ZVRRootViewController.h"
#include "ZVRWelcomeViewController.h"

#include "support/WebTestUtil.h"

#include "ReaderSuite.h"

#include <QTest>

namespace {

using namespace zvrdisplay;
using platform::ui::KeyboardFocus;

// The outline's blue.
bool isMarkBlue(QRgb c) {
    return qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) > 90 && qGreen(c) < 160;
}

} // namespace

class TestKeyboardRoad : public ReaderSuite {
    Q_OBJECT
public:
    explicit TestKeyboardRoad(bool haveDisplay) : ReaderSuite(haveDisplay) {}

private:
    ZVRRootViewController *hub() const { return m_delegate->rootViewController(); }
    // The page loaded and nothing moving (the keys go to the page as it is set up).
    bool settled() const { return ReaderSuite::settled(reading(), false); }
    QWidget *focused() const { return KeyboardFocus::focusWidgetOf(m_delegate->window()); }
    // The outline shows around `w` on the display.
    bool outlined(QWidget *w, const QString &name) {
        return w && countPixels(shot(name), onScreen(w), isMarkBlue) > 40;
    }
    // Tab (at most a round of the screen) until `reached` holds for the widget with the keys.
    bool tabUntil(const std::function<bool(QWidget *)> &reached, const QString &keyName = "Tab") {
        for (int i = 0; i < 40; ++i) {
            if (focused() && reached(focused()))
                return true;
            if (!key(keyName))
                return false;
            QCoreApplication::processEvents();
        }
        return focused() && reached(focused());
    }
    bool tabTo(QWidget *w) {
        return w && tabUntil([w](QWidget *f) { return f == w; });
    }
    bool barsShown(bool shown) {
        return zvrtest::waitUntil([&] { return session()->menuHidden() != shown && noAnimation(); },
                                  5000);
    }

private slots:
    void initTestCase() {
        if (const QString missing = prepareDisplay(QStringLiteral("keys-")); !missing.isEmpty())
            QSKIP(qPrintable(missing));

        // A first start: the guide, then the first-read guide over the first book read.
        makeFolder(false);
        QVERIFY(startService(false));
        QVERIFY(runProgram());
    }
    void cleanupTestCase() { stopProgram(); }

    // The guide: the arrow keys, Page Down and Space page it, Return on the last page leaves.
    void theGuideIsPagedAndLeftWithTheKeys() {
        QVERIFY(zvrtest::waitUntil(
            [this] {
                return hub()->welcomeViewController() &&
                       hub()->welcomeViewController()->view()->isVisible() && noAnimation();
            },
            10000));
        ZVRWelcomeViewController *guide = hub()->welcomeViewController();
        platform::ui::ScrollView *pages = guide->scrollView();
        const QImage first = shot(QStringLiteral("guide-1"));
        QVERIFY(key(QStringLiteral("Right")));
        QVERIFY(zvrtest::waitUntil([&] { return pages->contentOffset().x() == 320; }, 5000));
        QVERIFY(differingPixels(first, shot(QStringLiteral("guide-2")), onScreen(guide->view())) >
                1000);
        QVERIFY(key(QStringLiteral("Left")));
        QVERIFY(zvrtest::waitUntil([&] { return pages->contentOffset().x() == 0; }, 5000));
        for (const char *k : {"space", "Next", "Right", "space"}) {
            const qreal before = pages->contentOffset().x();
            QVERIFY(key(QString::fromLatin1(k)));
            QVERIFY(zvrtest::waitUntil(
                [&] { return pages->contentOffset().x() == before + 320 && noAnimation(); }, 5000));
        }
        shot(QStringLiteral("guide-5"));
        QPointer<ZVRWelcomeViewController> gone(guide);
        QVERIFY(key(QStringLiteral("Return")));
        QVERIFY(zvrtest::waitUntil(
            [&] { return (!gone || !gone->view()->isVisible()) && noAnimation(); }, 5000));
        shot(QStringLiteral("shelf"));
    }

    // Tab goes along the shelf's buttons and books, outlined; Return on the sample book opens
    // it under the first-read guide, which a key takes away.
    void theSampleBookIsOpenedFromTheShelfWithTheKeys() {
        QVERIFY(shelfItem(0));
        QVERIFY(key(QStringLiteral("Tab")));
        QVERIFY(zvrtest::waitUntil([this] { return KeyboardFocus::isTarget(focused()); }, 5000));
        QVERIFY(outlined(focused(), QStringLiteral("shelf-first-tab")));
        QVERIFY(tabUntil([](QWidget *f) {
            auto *item = qobject_cast<ZVRBookshelfItemView *>(f);
            return item && item->bookId() == 0;
        }));
        QVERIFY(outlined(focused(), QStringLiteral("shelf-book")));
        QVERIFY(key(QStringLiteral("Return")));
        QVERIFY(zvrtest::waitUntil([this] { return reading() && settled(); }, 60000));
        QVERIFY(reading()->btnRead());
        shot(QStringLiteral("first-read"));
        QVERIFY(key(QStringLiteral("Escape")));
        QVERIFY(zvrtest::waitUntil([this] { return !reading()->btnRead(); }, 5000));
        QCOMPARE(platform::UserDefaults::standard().stringForKey(QStringLiteral("firstRead")),
                 QStringLiteral("Yes"));
        QCOMPARE(session()->currentIndex(), 0);
        QVERIFY(zvrtest::waitUntil(
            [this] { return session()->editions()->allParsed() && settled(); }, 60000));
    }

    // Right and Space turn forward, Left back; the page itself never scrolls for them.
    void theKeysTurnPages() {
        const QRect area = onScreen(page());
        const QImage before = shot(QStringLiteral("page-1"));
        QVERIFY(key(QStringLiteral("Right")));
        QVERIFY(zvrtest::waitUntil([&] { return session()->currentIndex() == 1 && settled(); },
                                   kEventBound));
        QVERIFY(key(QStringLiteral("space")));
        QVERIFY(zvrtest::waitUntil([&] { return session()->currentIndex() == 2 && settled(); },
                                   kEventBound));
        QVERIFY(zvrtest::waitUntil(
            [&] { return differingPixels(before, shot(QStringLiteral("page-3")), area) > 500; },
            kEventBound));
        QVERIFY(key(QStringLiteral("Left")));
        QVERIFY(zvrtest::waitUntil([&] { return session()->currentIndex() == 1 && settled(); },
                                   kEventBound));
    }

    // Return brings the bars; Tab reaches "返回" first, outlined; "目录" opens the drawer, Tab
    // goes into it and the arrow keys and Return choose a chapter: the bars go, the page is
    // that chapter's first and the arrow keys turn again.
    void aChapterIsChosenFromTheDrawerWithTheKeys() {
        QVERIFY(key(QStringLiteral("Return")));
        QVERIFY(barsShown(true));
        QVERIFY(key(QStringLiteral("Tab")));
        QVERIFY(zvrtest::waitUntil(
            [this] { return focused() && focused()->objectName() == "backButton"; }, 5000));
        QVERIFY(outlined(focused(), QStringLiteral("bars-back")));
        QVERIFY(tabTo(barButton(0)));
        QVERIFY(outlined(focused(), QStringLiteral("bars-contents")));
        QVERIFY(key(QStringLiteral("Return")));
        auto *bar = reading()->bottomViewController();
        QVERIFY(zvrtest::waitUntil([&] { return bar->pushedAside() && noAnimation(); }, 5000));
        QVERIFY(tabTo(bar->tableView));
        const int chapter = session()->page()->chapterId;
        QVERIFY(key(QStringLiteral("Down")));
        QCoreApplication::processEvents();
        QVERIFY(outlined(KeyboardFocus::mark(), QStringLiteral("drawer-row")));
        QVERIFY(key(QStringLiteral("Return")));
        QVERIFY(zvrtest::waitUntil(
            [&] {
                return session()->page()->chapterId != chapter && session()->menuHidden() &&
                       settled();
            },
            10000));
        QCOMPARE(session()->page()->pageId, 0);
        shot(QStringLiteral("chapter-chosen"));
        const int index = session()->currentIndex();
        QVERIFY(key(QStringLiteral("Right")));
        QVERIFY(zvrtest::waitUntil(
            [&] { return session()->currentIndex() == index + 1 && settled(); }, 10000));
    }

    // The brightness panel's switch, reached with Tab, turns night mode on and off with Space,
    // twice; Escape takes the bars away and the page shows the mode chosen.
    void nightModeIsSwitchedWithTheKeys() {
        QVERIFY(key(QStringLiteral("Return")));
        QVERIFY(barsShown(true));
        QVERIFY(tabTo(barButton(1)));
        QVERIFY(key(QStringLiteral("Return")));
        auto *sw = reading()->bottomViewController()->nightModeSwitch.data();
        QVERIFY(zvrtest::waitUntil([sw] { return sw->isVisible() && noAnimation(); }, 5000));
        QVERIFY(tabTo(sw));
        const QRect pageArea = onScreen(page()).intersected(QRect(0, 60, 320, 300));
        auto &defaults = platform::UserDefaults::standard();
        for (const bool night : {true, false, true, false}) {
            QVERIFY(key(QStringLiteral("space")));
            QVERIFY(zvrtest::waitUntil(
                [&] { return defaults.boolForKey(QStringLiteral("nightMode")) == night; }, 5000));
            QCOMPARE(sw->isOn(), night);
            // The page takes its colours a moment later (its scripts run in the web engine).
            const int all = pageArea.width() * pageArea.height();
            int dark = -1;
            QVERIFY2(zvrtest::waitUntil(
                         [&] {
                             const QImage img = shot(night ? QStringLiteral("night-on")
                                                           : QStringLiteral("night-off"));
                             dark =
                                 countPixels(img, pageArea, [](QRgb c) { return qGray(c) < 60; });
                             return night ? dark > all / 2 : dark < all / 5;
                         },
                         5000),
                     qPrintable(QStringLiteral("%1 of %2 dark").arg(dark).arg(all)));
        }
        QVERIFY(key(QStringLiteral("Escape")));
        QVERIFY(barsShown(false));
    }

    // "返回" in the top bar leaves the book; the shelf is reached with Tab again. A click shows
    // no outline.
    void theBookIsLeftWithTheKeys() {
        QVERIFY(key(QStringLiteral("Return")));
        QVERIFY(barsShown(true));
        QVERIFY(tabUntil([](QWidget *f) { return f->objectName() == "backButton"; }));
        QVERIFY(key(QStringLiteral("Return")));
        QVERIFY(zvrtest::waitUntil([this] { return !reading() && noAnimation(); }, 10000));
        shot(QStringLiteral("left"));
        QVERIFY(key(QStringLiteral("Tab")));
        QVERIFY(zvrtest::waitUntil([this] { return KeyboardFocus::isTarget(focused()); }, 5000));
        QWidget *reached = focused();
        QVERIFY(outlined(reached, QStringLiteral("shelf-again")));
        QVERIFY(xdo({QStringLiteral("mousemove"), QStringLiteral("160"), QStringLiteral("500"),
                     QStringLiteral("click"), QStringLiteral("1")}));
        QVERIFY(zvrtest::waitUntil([] { return !KeyboardFocus::mark(); }, 5000));
        QVERIFY(!outlined(reached, QStringLiteral("clicked")));
    }
};

int main(int argc, char *argv[]) {
    return runOnVirtualDisplay(argc, argv, [&](bool haveDisplay) {
        TestKeyboardRoad test(haveDisplay);
        return QTest::qExec(&test, argc, argv);
    });
}

#include "tst_keyboardroad.moc"

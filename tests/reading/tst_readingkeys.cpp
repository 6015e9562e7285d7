// The reading screen with the keyboard alone: a key takes the first-read guide away as a tap does
// (turning nothing); Return and the Menu key show and hide the bars as the tap in the middle;
// Space and the page keys turn pages while taps do, and no key moves the page otherwise;
// Escape closes the drawer, then the bars; Tab goes round the bars' controls (the page is no
// stop), which answer Return themselves; a control that slides away with the bars gives the
// keyboard back to the page; the end-of-book card's buttons take Tab, Space and Return, and
// Escape closes it. Against the scripted layout and page area of tst_reading.cpp (page height
// H = 380).

#include "Logic/HomePage/ZVRWelcomeModel.h"
#include "Logic/Reading/ZVRReadingSession.h"
#include "Models/ZVRBookEdition.h"
#include "Models/ZVRPage.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Screen.h"
#include "Platform/UserDefaults.h"
#include "Platform/ui/AlertCenter.h"
#include "Platform/ui/Animation.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/KeyboardFocus.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/Window.h"
#include "Utils/ZVRDBAction.h"
#include "Views/Reading/ZVRBottomViewController.h"
#include "Views/Reading/ZVRLastView.h"
#include "Views/Reading/ZVRReadingOverlays.h"
#include "Views/Reading/ZVRReadingViewController.h"
#include "ZVRRootViewController.h"

#include "ReadingFixtures.h"
#include "ReadingScreenSuite.h"
#include "ScriptedReading.h"
#include "support/TestEnvironment.h"

#include <QTest>

using namespace readingtest;
using platform::ui::KeyboardFocus;

class TestReadingKeys : public ReadingScreenSuite {
    Q_OBJECT

    // The book of two chapters, open and laid out, the page with the keyboard.
    ZVRReadingViewController *openBook() {
        storeBook(5, switchBook());
        open(5);
        if (!QTest::qWaitFor([this] { return reading() != nullptr; }, 5000))
            return nullptr;
        auto *r = reading();
        if (!QTest::qWaitFor([r] { return r->session()->currentBookEdition()->allFilesParsed; },
                             5000))
            return nullptr;
        // The page takes the keyboard from a click and from Tab, as the web page does.
        r->contentViewController()->pageView()->setFocusPolicy(Qt::StrongFocus);
        return r;
    }
    QWidget *focused() const { return KeyboardFocus::focusWidgetOf(m_window.get()); }
    QWidget *page() const { return reading()->contentViewController()->pageView(); }
    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget *to = focused();
        QTest::keyClick(to ? to : m_window.get(), Qt::Key(key), mods);
    }
    // Tab until `w` has the keyboard (at most a round of the screen's controls).
    bool tabTo(QWidget *w) {
        for (int i = 0; i < 40 && focused() != w; ++i)
            press(Qt::Key_Tab);
        return focused() == w;
    }
    platform::ui::Button *strip(int tag) const {
        return reading()->bottomViewController()->view()->findChild<platform::ui::Button *>(
            QStringLiteral("menuButton%1").arg(tag));
    }

private slots:
    void init() {
        setUpScreen(true);
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }
    void cleanup() { tearDownScreen(); }

    // Any key but a modifier takes the guide away as a tap on it does; the key turns nothing.
    void aKeyTakesTheFirstReadGuideAway_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
        QTest::newRow("Right") << int(Qt::Key_Right);
        QTest::newRow("Left") << int(Qt::Key_Left);
    }
    void aKeyTakesTheFirstReadGuideAway() {
        QFETCH(int, key);
        platform::UserDefaults::standard().removeObjectForKey(QStringLiteral("firstRead"));
        auto *r = openBook();
        QVERIFY(r);
        QVERIFY(r->btnRead());
        QCOMPARE(focused(), page());
        press(Qt::Key_Shift); // a modifier alone is no key yet
        QVERIFY(r->btnRead());
        press(key);
        QVERIFY(!r->btnRead());
        QCOMPARE(platform::UserDefaults::standard().stringForKey("firstRead"),
                 QStringLiteral("Yes"));
        QCOMPARE(r->session()->currentIndex(), 0);
        QVERIFY(r->session()->menuHidden());
        // The page keeps the keyboard: the next key turns.
        QCOMPARE(focused(), page());
        press(Qt::Key_Right);
        QCOMPARE(r->session()->currentIndex(), 1);
    }

    // Return, Enter and the Menu key (nothing selected) do what the tap in the middle does.
    void returnAndMenuShowAndHideTheBars_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Menu") << int(Qt::Key_Menu);
    }
    void returnAndMenuShowAndHideTheBars() {
        QFETCH(int, key);
        auto *r = openBook();
        QVERIFY(r);
        auto *s = r->session();
        for (int round = 0; round < 2; ++round) {
            press(key);
            QVERIFY(!s->menuHidden());
            QCOMPARE(platform::ui::frame(r->topView()).y(), 0.0);
            // The tap's side effect too: the bar takes touches once the book is laid out.
            QVERIFY(r->bottomViewController()->canClicked);
            press(key);
            QVERIFY(s->menuHidden());
            QCOMPARE(platform::ui::frame(r->topView()).y(), -44.0);
        }
    }

    // Space, Shift+Space and the page keys turn as the tap zones do, but not with the bars up.
    void spaceAndThePageKeysTurn() {
        auto *r = openBook();
        QVERIFY(r);
        auto *s = r->session();
        press(Qt::Key_Space);
        QCOMPARE(s->currentIndex(), 1);
        press(Qt::Key_PageDown);
        QCOMPARE(s->currentIndex(), 2);
        press(Qt::Key_Space, Qt::ShiftModifier);
        QCOMPARE(s->currentIndex(), 1);
        press(Qt::Key_PageUp);
        QCOMPARE(s->currentIndex(), 0);
        press(Qt::Key_Return);
        QVERIFY(!s->menuHidden());
        for (int key : {Qt::Key_Space, Qt::Key_PageDown, Qt::Key_Right})
            press(key);
        QCOMPARE(s->currentIndex(), 0);
    }

    // Escape closes the drawer (the bars stay), then the bars, then lets go of a selection.
    void escapeClosesTheDrawerThenTheBars() {
        auto *r = openBook();
        QVERIFY(r);
        auto *s = r->session();
        auto *bar = r->bottomViewController();
        const QRectF inPlace = r->settedWebViewFrame();
        press(Qt::Key_Return);
        QTest::mouseClick(strip(0), Qt::LeftButton);
        QVERIFY(bar->pushedAside());
        QCOMPARE(platform::ui::frame(page()).x(), inPlace.x() + 284);
        press(Qt::Key_Escape);
        QVERIFY(!bar->pushedAside());
        QCOMPARE(platform::ui::frame(page()), inPlace);
        QVERIFY(!s->menuHidden());
        press(Qt::Key_Escape);
        QVERIFY(s->menuHidden());
        press(Qt::Key_Right);
        QCOMPARE(s->currentIndex(), 1);
    }

    // With the bars shown Tab goes round their controls, outlined, and Return presses the one it
    // reached; the page is no stop of that round. The bars going (a key, a tap) give the
    // keyboard back to the page. With the bars away Tab reaches nothing over the page.
    void tabGoesRoundTheBarsAndTheirGoingGivesThePageTheKeyboard() {
        auto *r = openBook();
        QVERIFY(r);
        auto *s = r->session();
        press(Qt::Key_Tab);
        QCOMPARE(focused(), page());
        QVERIFY(!KeyboardFocus::mark());

        press(Qt::Key_Return);
        press(Qt::Key_Tab);
        QCOMPARE(focused()->objectName(), QStringLiteral("backButton"));
        QVERIFY(KeyboardFocus::mark());
        press(Qt::Key_Tab);
        QCOMPARE(focused()->objectName(), QStringLiteral("chineseButton"));
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        // From the first control back to the last one: the page is passed over.
        QVERIFY(focused() != page());
        QVERIFY(KeyboardFocus::isTarget(focused()));
        QCOMPARE(focused(), strip(4));
        QVERIFY(KeyboardFocus::mark());
        // A whole round forward comes back where it started, through controls alone.
        QWidget *start = focused();
        QList<QWidget *> round;
        do {
            press(Qt::Key_Tab);
            QVERIFY2(focused() != page(), "the page is a stop of the round");
            QVERIFY(KeyboardFocus::isTarget(focused()));
            QVERIFY(KeyboardFocus::mark());
            round << focused();
        } while (focused() != start && round.size() < 40);
        QCOMPARE(focused(), start);
        QVERIFY(round.contains(strip(0)));

        // The strip's first button opens the drawer, whose tabs and contents follow it.
        QVERIFY(tabTo(strip(0)));
        press(Qt::Key_Return);
        QVERIFY(r->bottomViewController()->pushedAside());
        press(Qt::Key_Tab);
        QCOMPARE(focused()->objectName(), QStringLiteral("contentsBtn"));
        // Escape: the drawer goes and its tab gives the keyboard back to the page.
        press(Qt::Key_Escape);
        QVERIFY(!r->bottomViewController()->pushedAside());
        QCOMPARE(focused(), page());

        press(Qt::Key_Tab);
        QCOMPARE(focused()->objectName(), QStringLiteral("backButton"));
        r->triggerMenu(std::nullopt); // the bars go as a touch beside them takes them away
        QVERIFY(s->menuHidden());
        QCOMPARE(focused(), page());
        QVERIFY(!KeyboardFocus::mark());
        press(Qt::Key_Right);
        QCOMPARE(s->currentIndex(), 1);
    }

    // Keys that turn no page move nothing: with the bars shown the arrows, Home, End and the
    // page keys neither turn nor reach the page; a page key with the bars away turns it.
    void keysThatTurnNoPageGoNowhere_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Right") << int(Qt::Key_Right) << int(Qt::NoModifier);
        QTest::newRow("Left") << int(Qt::Key_Left) << int(Qt::NoModifier);
        QTest::newRow("Up") << int(Qt::Key_Up) << int(Qt::NoModifier);
        QTest::newRow("Down") << int(Qt::Key_Down) << int(Qt::NoModifier);
        QTest::newRow("Home") << int(Qt::Key_Home) << int(Qt::NoModifier);
        QTest::newRow("End") << int(Qt::Key_End) << int(Qt::NoModifier);
        QTest::newRow("Control+End") << int(Qt::Key_End) << int(Qt::ControlModifier);
        QTest::newRow("Page Down") << int(Qt::Key_PageDown) << int(Qt::NoModifier);
    }
    void keysThatTurnNoPageGoNowhere() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        auto *r = openBook();
        QVERIFY(r);
        auto *s = r->session();
        // The keys the page hears (it would scroll its chapter by them), modifiers aside.
        struct PageKeys : QObject {
            int count = 0;
            bool eventFilter(QObject *, QEvent *e) override {
                if (e->type() == QEvent::KeyPress) {
                    const int k = static_cast<QKeyEvent *>(e)->key();
                    count += k == Qt::Key_Control || k == Qt::Key_Shift ? 0 : 1;
                }
                return false;
            }
        } heard;
        page()->installEventFilter(&heard);
        press(Qt::Key_Right);
        QCOMPARE(s->currentIndex(), 1);
        press(Qt::Key_Return);
        QVERIFY(!s->menuHidden());
        heard.count = 0;
        for (int i = 0; i < 3; ++i)
            press(key, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(s->currentIndex(), 1);
        QVERIFY(!s->menuHidden());
        QCOMPARE(heard.count, 0);
        QCOMPARE(focused(), page());
        // The bars away, nothing but the turning keys does anything either.
        press(Qt::Key_Escape);
        QVERIFY(s->menuHidden());
        heard.count = 0;
        press(key, Qt::KeyboardModifiers(modifiers));
        const bool turns = modifiers == Qt::NoModifier &&
                           (key == Qt::Key_Right || key == Qt::Key_Left || key == Qt::Key_PageDown);
        QCOMPARE(heard.count, 0);
        QCOMPARE(s->currentIndex(), turns ? (key == Qt::Key_Left ? 0 : 2) : 1);
        page()->removeEventFilter(&heard);
    }

    // Past the last page the end-of-book card takes the keys: Tab goes round its two buttons,
    // outlined (the page is no stop), the arrows turn nothing and Return does nothing on the
    // page; Escape closes it as a tap beside it does and the page has the keyboard again; Return
    // on "返回书架" leaves the book.
    void theEndCardTakesTheKeys() {
        auto *r = openBook();
        QVERIFY(r);
        auto *s = r->session();
        const int last = int(s->currentBookEdition()->pageArray.size()) - 1;
        while (s->currentIndex() < last)
            press(Qt::Key_Right);
        press(Qt::Key_Right);
        QPointer<ZVRLastView> card = r->overlays()->lastView();
        QVERIFY(card && card->isVisible());
        for (int key : {Qt::Key_Right, Qt::Key_Left, Qt::Key_Space, Qt::Key_Return, Qt::Key_Down})
            press(key);
        QCOMPARE(s->currentIndex(), last);
        QVERIFY(s->menuHidden());
        QVERIFY(card && card->isVisible());
        QVERIFY(!KeyboardFocus::mark());

        press(Qt::Key_Tab);
        QCOMPARE(focused(), card->reactionButton());
        QCOMPARE(KeyboardFocus::mark() ? KeyboardFocus::mark()->parentWidget() : nullptr,
                 card->reactionButton());
        press(Qt::Key_Tab);
        QCOMPARE(focused(), card->backButton());
        press(Qt::Key_Tab);
        QCOMPARE(focused(), card->reactionButton());
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focused(), card->backButton());
        // Arrows on a button move nothing under the card.
        press(Qt::Key_Left);
        QCOMPARE(s->currentIndex(), last);

        press(Qt::Key_Escape);
        QTRY_VERIFY(!card || !card->isVisible());
        QVERIFY(s->recognizersActive());
        QCOMPARE(focused(), page());
        QVERIFY(!KeyboardFocus::mark());
        press(Qt::Key_Left);
        QCOMPARE(s->currentIndex(), last - 1);

        press(Qt::Key_Right);
        press(Qt::Key_Right);
        card = r->overlays()->lastView();
        QVERIFY(card && card->isVisible());
        press(Qt::Key_Tab);
        press(Qt::Key_Tab);
        QCOMPARE(focused(), card->backButton());
        const int base = int(m_nav->viewControllers().size()) - 1;
        press(Qt::Key_Return);
        QTRY_COMPARE(int(m_nav->viewControllers().size()), base);
    }

    // A chapter chosen from the drawer with the keys alone: the bars go, the page has the keys.
    void aChapterChosenFromTheDrawerWithTheKeys() {
        auto *r = openBook();
        QVERIFY(r);
        auto *s = r->session();
        press(Qt::Key_Return);
        QVERIFY(tabTo(strip(0)));
        press(Qt::Key_Return);
        QVERIFY(tabTo(r->bottomViewController()->tableView));
        // The chapter on screen takes no touches: the keys start on the next one.
        press(Qt::Key_Return);
        QTRY_COMPARE(ScriptedPageArea::last()->page()->chapterId, 1);
        QVERIFY(s->menuHidden());
        QCOMPARE(focused(), page());
        const int index = s->currentIndex();
        press(Qt::Key_Left);
        QCOMPARE(s->currentIndex(), index - 1);
    }
};

QTEST_MAIN(TestReadingKeys)
#include "tst_readingkeys.moc"

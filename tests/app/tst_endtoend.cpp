// The program as a user drives it: the real window and delegate, the real web engine, the
// built-in sample book, and the web service played on loopback. The shelf shows the sample
// book; a click on it opens the reader; a page is turned, the edition switched, the reader
// left; the shelf then shows how far the book was read.

#include "Logic/Reading/ZVRBookOpener.h"
#include "Logic/Reading/ZVRReadingSession.h"
#include "Models/ZVRAccount.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRBookEdition.h"
#include "Models/ZVRCurrentBookState.h"
#include "Models/ZVRPage.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Reachability.h"
#include "Platform/UserDefaults.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/LifeCycle.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/Window.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRURLUtil.h"
#include "Views/Bookshelf/ZVRBookshelfItemView.h"
#include "Views/Bookshelf/ZVRBookshelfViewController.h"
#include "Views/Reading/ZVRContentViewController.h"
#include "Views/Reading/ZVRReadingViewController.h"
#include "Views/Reading/ZVRWebView.h"
#include "ZVRAppDelegate.h"
#include "ZVRRootViewController.h"

#include "support/LoopbackServer.h"
#include "support/TestEnvironment.h"
#include "support/WebTestUtil.h"

#include <QtTest>

#include <functional>

namespace {

template <typename T> T *named(QWidget *root, const char *name) {
    return root ? root->findChild<T *>(QString::fromLatin1(name)) : nullptr;
}

} // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT

    std::unique_ptr<zvrtest::TestEnvironment> m_env;
    std::unique_ptr<zvrtest::LoopbackServer> m_server;
    std::unique_ptr<ZVRAppDelegate> m_delegate;

    platform::ui::NavigationController *nav() const { return m_delegate->navigationController(); }
    ZVRReadingViewController *reading() const {
        return qobject_cast<ZVRReadingViewController *>(nav()->topViewController());
    }
    static ZVRContentViewController *content(ZVRReadingViewController *r) {
        return dynamic_cast<ZVRContentViewController *>(r->contentViewController());
    }
    static bool pageSettled(ZVRReadingViewController *r) {
        auto *c = content(r);
        return c && c->theWebView() && !c->theWebView()->isLoading() &&
               c->theWebView()->focusProxy() != nullptr && c->page();
    }
    // A tap on the page at `x` (a third of the width at each side turns, the middle shows the
    // bars), given as a user gives it.
    static void tapPage(ZVRReadingViewController *r, int x) {
        zvrtest::click(*content(r)->theWebView(), QPoint(x, 150));
    }

private slots:
    void init() {
        m_env = std::make_unique<zvrtest::TestEnvironment>();
        m_server = std::make_unique<zvrtest::LoopbackServer>();
        QVERIFY(m_server->start());
        ZVRURLUtil::setHostOverride(m_server->baseUrl());
        m_server->setVersionInfo(QStringLiteral("1.0"), QStringLiteral("1.0"), QString());
    }

    void cleanup() {
        m_delegate.reset();
        m_server.reset();
        ZVRURLUtil::setHostOverride(QString());
        m_env.reset();
    }

    void readTheSampleBookFromTheShelf() {
        m_delegate = std::make_unique<ZVRAppDelegate>();
        QVERIFY(m_delegate->run());
        QVERIFY(QTest::qWaitForWindowExposed(m_delegate->window()));
        QTRY_VERIFY(m_delegate->lifeCycle()->isActive());
        ZVRRootViewController *hub = m_delegate->rootViewController();
        ZVRBookshelfViewController *shelf = hub->bookshelfViewController();
        QCOMPARE(nav()->topViewController(), shelf);

        // The shelf shows the sample book, not yet read.
        ZVRBookshelfItemView *item = shelf->itemViewForBook(0);
        QVERIFY(item);
        QVERIFY(item->isVisible());
        const auto record = ZVRDBAction::sharedDBAction().queryBookByID(0);
        QVERIFY(record);
        QCOMPARE(item->bookName()->text(), record->bookChineseTitle);
        QVERIFY(item->readProcess()->isHidden() || item->readProcess()->text() == "0%");

        // A click on it opens the reader.
        QTest::mouseClick(item, Qt::LeftButton, {}, item->rect().center());
        QVERIFY(zvrtest::waitUntil([this] { return reading() && pageSettled(reading()); }, 60000));
        ZVRReadingViewController *r = reading();
        QCOMPARE(r->session()->currentLang(), 1);

        // The first-read guide covers the page once; a tap takes it away.
        if (auto *guide = named<platform::ui::Button>(r->view(), "btnRead");
            guide && guide->isVisible()) {
            QTest::mouseClick(guide, Qt::LeftButton);
            QTRY_VERIFY(!named<platform::ui::Button>(r->view(), "btnRead") ||
                        !named<platform::ui::Button>(r->view(), "btnRead")->isVisible());
        }

        // Turn pages, into the second chapter, once the book is laid out: taps near the right
        // edge.
        QVERIFY(zvrtest::waitUntil([r] { return r->session()->allParsed(); }, 60000));
        for (int turn = 0; turn < 3; ++turn) {
            const int before = r->session()->currentIndex();
            tapPage(r, 300);
            QVERIFY(zvrtest::waitUntil(
                [r, before] {
                    return r->session()->currentIndex() == before + 1 && pageSettled(r);
                },
                15000));
        }

        // Switch to the English edition from the top bar.
        tapPage(r, 160);
        QVERIFY(zvrtest::waitUntil([r] { return !r->session()->menuHidden(); }, 5000));
        auto *english = named<platform::ui::Button>(r->view(), "englishButton");
        QVERIFY(english);
        QTest::mouseClick(english, Qt::LeftButton);
        QVERIFY(zvrtest::waitUntil(
            [r] {
                return r->session()->currentLang() == 2 &&
                       r->session()->currentBookEdition()->languageType == 2 && pageSettled(r);
            },
            20000));

        // Leave the reader with the back button.
        if (r->session()->menuHidden()) {
            tapPage(r, 160);
            QVERIFY(zvrtest::waitUntil([r] { return !r->session()->menuHidden(); }, 5000));
        }
        auto *back = named<platform::ui::Button>(r->view(), "backButton");
        QVERIFY(back);
        QTest::mouseClick(back, Qt::LeftButton);
        QVERIFY(zvrtest::waitUntil(
            [this, hub] { return nav()->topViewController() == hub->bookshelfViewController(); },
            10000));
        QVERIFY(!hub->bookOpener()->isReading());

        // The shelf, read afresh, shows how far the book was read.
        shelf = hub->bookshelfViewController();
        QVERIFY(zvrtest::waitUntil(
            [shelf] {
                auto *i = shelf->itemViewForBook(0);
                return i && !i->readProcess()->isHidden() &&
                       i->readProcess()->text() != QLatin1String("0%");
            },
            10000));
        const auto state = ZVRDBAction::sharedDBAction().queryBookState(
            0, platform::UserDefaults::standard().stringForKey(QStringLiteral("accountID")));
        QVERIFY(state);
        QCOMPARE(state->languageType, 2);
        QVERIFY(state->readSchedule > 0);
        QCOMPARE(shelf->itemViewForBook(0)->readProcess()->text(),
                 QString::asprintf("%.0f%%", double(state->readSchedule) * 100));
    }
};

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"

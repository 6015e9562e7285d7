// The purchased-books screen as a user meets it: as the store's account tab and pushed from the
// settings, with clicks on its widgets against the loopback web service.

#include "Logic/Store/ZVRCogradientModel.h"
#include "Models/Requests/ZVRBookState.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRBookDownload.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Reachability.h"
#include "Platform/UserDefaults.h"
#include "Platform/ui/KeyboardFocus.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/ViewController.h"
#include "Platform/ui/Window.h"
#include "Services/ZVRDownloadManager.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRSharedValues.h"
#include "Views/Common/ZVRProgressBarView.h"
#include "Views/Store/Tabbar/ALTabBarController.h"
#include "Views/Store/ZVRCogradientBookTableCell.h"
#include "Views/Store/ZVRCogradientViewController.h"
#include "support/LoopbackServer.h"
#include "support/TestEnvironment.h"

#include <QMenu>
#include <QTest>

using namespace platform::ui;
using zvrtest::LoopbackServer;

namespace {

// Builds the fake archive the demo catalogue serves, all 'z' bytes, 1024 + (id % 100) * 8 + type
// long, so books and types get different sizes. For example, book 1003 of type 1 gives 1024 + 3 *
// 8 + 1 = 1049 bytes.
QByteArray archiveOf(const zvrtest::ServerBook &book, int type) {
    return QByteArray(1024 + int(book.id % 100) * 8 + type, 'z');
}

// Notifications of one name, kept.
struct Posts : QObject {
    // Every delivered notification, in the order it was posted; tests compare its size after an
    // action.
    QList<platform::Notification> seen;
    // Registers this object with the default center for notifications called name, and appends
    // each one delivered to seen. Create it before the click that should post, or the notification
    // is missed.
    explicit Posts(const QString &name) {
        platform::NotificationCenter::defaultCenter().addObserver(
            this, name, [this](const platform::Notification &n) { seen.append(n); });
    }
};

} // namespace

// Each test gets its own environment, loopback service and signed-out account from init. A test
// then either shows the screen as the store's third tab via showTab or pushes it onto its own
// navigation stack. cleanup tears all of it down again.
class TestCogradientScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<zvrtest::TestEnvironment> m_env;
    // Started as the web service in init and destroyed in cleanup, after the download manager is
    // reset.
    std::unique_ptr<LoopbackServer> m_server;
    std::unique_ptr<Window> m_window;
    // QPointer turns these to null once Qt deletes the objects, so cleanup can delete m_nav
    // whether or not the window already took it down.
    QPointer<NavigationController> m_nav;
    QPointer<ALTabBarController> m_store;
    QPointer<ZVRCogradientViewController> m_screen;
    // Account id returned by the server in init; signIn stores it in the user defaults.
    QString m_account;

    // Writes the account id and a session the server creates for it into the standard defaults.
    // The tests that use it call it before showTab, so the screen's first load already sees a
    // signed-in user.
    void signIn() {
        auto &d = platform::UserDefaults::standard();
        d.setObject(QStringLiteral("accountID"), m_account);
        d.setObject(QStringLiteral("sessionID"), m_server->createSession(m_account));
    }
    // The store as the hub builds it, showing its account tab.
    void showTab() {
        // A new window for each test, sized 320 by 568, which the screen's layout checks are
        // measured against.
        m_window = std::make_unique<Window>();
        m_window->resize(320, 568);
        m_store = new ALTabBarController();
        // Parented to the store and placed third among the view controllers, which is why index 2
        // selects it below.
        m_screen = new ZVRCogradientViewController(m_store);
        m_store->setViewControllers(
            {new ViewController(m_store), new ViewController(m_store), m_screen});
        // The store is the navigation controller's root, so the screen sits inside a tab and not
        // on a pushed level.
        m_nav = new NavigationController(m_store);
        m_window->setRootViewController(m_nav);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Selecting the third tab has to load the screen's view, or every later lookup on it would
        // be empty.
        m_store->setSelectedIndex(2);
        QVERIFY(m_screen->isViewLoaded());
    }
    // Row count of section 0, asked of the screen as the table's data source.
    int rows() { return m_screen->numberOfRowsInSection(m_screen->tableView(), 0); }
    // Returns null when the table has no cell at that row or the cell has no child of that type
    // and object name, so callers QVERIFY the result.
    template <typename T> T *cellWidget(int row, const QString &name) {
        TableViewCell *cell = m_screen->tableView()->cellForRowAtIndexPath(IndexPath{0, row});
        return cell ? cell->findChild<T *>(name) : nullptr;
    }
    // Clicks the widget's centre with the left button; a null widget fails the check instead of
    // crashing.
    void click(QWidget *w) {
        QVERIFY(w);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }

private slots:
    // Order matters: the environment exists before the server, and the server runs as the web
    // service and serves the catalogue before any screen is built.
    void init() {
        m_env = std::make_unique<zvrtest::TestEnvironment>();
        m_server = std::make_unique<LoopbackServer>();
        QVERIFY(zvrtest::startAsWebService(*m_server));
        m_server->addDemoCatalogue(archiveOf);
        // Runs the schema upgrade before any screen reads books.
        ZVRDBAction::sharedDBAction().startMergeData();
        // The shared value and the fake reachability get the same status; the offline test sets
        // both to 0.
        ZVRSharedValues::shared().currentNetworkStatus = 2;
        platform::Reachability::setFakeStatus(2);
        m_account = m_server->addAccount(QStringLiteral("reader@zevrin.test"),
                                         QStringLiteral("secret"), QStringLiteral("读者"));
    }
    // The window goes first, then whatever is left of m_nav. The download manager is reset while
    // the server still exists. The environment goes last, and reachability is set back to the
    // value init uses.
    void cleanup() {
        m_window.reset();
        delete m_nav;
        ZVRDownloadManager::reset();
        m_server.reset();
        zvrtest::forgetWebService();
        m_env.reset();
        platform::Reachability::setFakeStatus(2);
    }

    // Signed out, the list has exactly two rows: the restore row (findBack) at 0, which is 106
    // high, and the sign-in row (syncBought) at 1. Clicking sign-in posts exactly one
    // ShowLoginViewEvent.
    void signedOutShowsTheRestoreAndSignInRows() {
        showTab();
        QCOMPARE(rows(), 2);
        QVERIFY(m_screen->tableView()->isVisible());
        QVERIFY(!m_screen->noNetworkView()->isVisible());
        QCOMPARE(m_screen->heightForRowAtIndexPath(m_screen->tableView(), IndexPath{0, 0}), 106.0);
        Posts login(QStringLiteral("ShowLoginViewEvent"));
        click(cellWidget<Button>(1, QStringLiteral("syncBought")));
        QCOMPARE(login.seen.size(), 1);
        QVERIFY(cellWidget<Button>(0, QStringLiteral("findBack")));
        // As the store's tab there is no back button; the tab bar stays.
        QVERIFY(!m_screen->view()->findChild<Button *>(QStringLiteral("backButton"))->isVisible());
        QVERIFY(!m_store->isTabBarHidden());
    }

    // Three books are granted, and 1003 is also saved locally with download state 4. The list then
    // shows four rows: three books and the restore row. Each filter choice rebuilds the rows and
    // the title.
    void signedInFilterSheetChangesTheRows() {
        for (qint64 id : {1002, 1003, 1004})
            m_server->grantBook(m_account, id);
        signIn();
        ZVRBook stored;
        stored.bookId = 1;
        stored.bookServerId = 1003;
        stored.bookType = 1;
        stored.bookDownload = std::make_shared<ZVRBookDownload>();
        QVERIFY(ZVRDBAction::sharedDBAction().saveBook(stored));
        ZVRDBAction::sharedDBAction().updateBookDownloadState(1, 4);
        showTab();
        // QTRY_ because the granted books arrive from the loopback service after the screen is
        // shown.
        QTRY_COMPARE(rows(), 4);
        QCOMPARE(m_screen->titleButton()->currentTitle(), QStringLiteral("全部图书 ▾"));
        auto *item = cellWidget<ZVRCogradientBookItem>(1, QStringLiteral("ZVRCogradientBookItem"));
        QVERIFY(item);
        QCOMPARE(item->buttonLabel()->text(), QStringLiteral("继续阅读"));
        QVERIFY(item->readSchedule()->isVisibleTo(item));
        click(m_screen->titleButton());
        QTRY_VERIFY(m_screen->filterSheet());
        QMenu *sheet = m_screen->filterSheet();
        // Three filter choices, the first checked at the start.
        QCOMPARE(sheet->actions().size(), 3);
        QVERIFY(sheet->actions().at(0)->isChecked());
        sheet->actions().at(1)->trigger();
        // The second choice leaves two rows and takes away the table footer.
        QCOMPARE(rows(), 2);
        QCOMPARE(m_screen->titleButton()->currentTitle(), QStringLiteral("已下载 ▾"));
        QVERIFY(!m_screen->tableView()->tableFooterView());
        click(m_screen->titleButton());
        // A new sheet is made each time it opens, so the test waits for a pointer different from
        // the old one. Its checked action follows the last choice.
        QTRY_VERIFY(m_screen->filterSheet() && m_screen->filterSheet() != sheet);
        QVERIFY(m_screen->filterSheet()->actions().at(1)->isChecked());
        m_screen->filterSheet()->actions().at(2)->trigger();
        // The third choice leaves three rows, the restore row still last.
        QCOMPARE(rows(), 3);
        // The last row restores.
        QVERIFY(cellWidget<Button>(2, QStringLiteral("findBack")));
    }

    // Tab goes through the screen as a person reads it: the title bar from left to right, then
    // the rows. 全部图书 pressed with the keys opens its sheet under the button, not at the
    // mouse pointer.
    void keysFollowTheScreenAndOpenTheSheetUnderItsButton() {
        showTab();
        QTRY_COMPARE(rows(), 2);
        // The window's current keyboard focus widget, or null.
        const auto focused = [this] { return KeyboardFocus::focusWidgetOf(m_window.get()); };
        const auto tab = [&] {
            QWidget *to = focused();
            // Falls back to the window when nothing has focus, so the first Tab still goes
            // somewhere.
            QTest::keyClick(to ? to : m_window.get(), Qt::Key_Tab);
        };
        // At most 20 presses, so a focus chain that never reaches the title button fails the
        // comparison instead of looping forever.
        for (int i = 0; i < 20 && focused() != m_screen->titleButton(); ++i)
            tab();
        QCOMPARE(focused(), static_cast<QWidget *>(m_screen->titleButton()));
        QStringList order{focused()->objectName()};
        for (int i = 0; i < 3; ++i) {
            tab();
            order << focused()->objectName();
        }
        QCOMPARE(order, QStringList({"titleButton", "refreshButton", "findBack", "syncBought"}));

        for (int i = 0; i < 20 && focused() != m_screen->titleButton(); ++i)
            tab();
        // Moves the pointer far from the button, so a sheet placed at the pointer would fail the
        // geometry checks.
        QCursor::setPos(m_window->mapToGlobal(QPoint(300, 500)));
        QTest::keyClick(m_screen->titleButton(), Qt::Key_Return);
        QTRY_VERIFY(m_screen->filterSheet() && m_screen->filterSheet()->isVisible());
        const QRect sheet = m_screen->filterSheet()->geometry();
        const QRect button(m_screen->titleButton()->mapToGlobal(QPoint(0, 0)),
                           m_screen->titleButton()->size());
        // QRect::bottom() is top + height - 1, hence the + 1: the sheet starts on the first pixel
        // row under the button.
        QCOMPARE(sheet.top(), button.bottom() + 1);
        // Centred on the button within one pixel.
        QVERIFY(qAbs(sheet.center().x() - button.center().x()) <= 1);
        m_screen->filterSheet()->close();
    }

    // Downloads are delayed by 300 ms, so the in-progress label and the disabled button can be
    // seen. A second click then must not start another download: the server sees one request, and
    // one local book row is made.
    void itemButtonTakesTheBookOnce() {
        m_server->grantBook(m_account, 1002);
        m_server->inject(LoopbackServer::DownloadPath, zvrtest::Fault::delay(300));
        signIn();
        showTab();
        QTRY_COMPARE(rows(), 2);
        auto *item = cellWidget<ZVRCogradientBookItem>(0, QStringLiteral("ZVRCogradientBookItem"));
        QVERIFY(item);
        QCOMPARE(item->buttonLabel()->text(), QStringLiteral("下载至本地"));
        QCOMPARE(item->buyState()->text(), QStringLiteral("已购买"));
        click(item->button());
        // Looked up again rather than reusing item, so the checks see whatever cell the table
        // shows now.
        item = cellWidget<ZVRCogradientBookItem>(0, QStringLiteral("ZVRCogradientBookItem"));
        QCOMPARE(item->buttonLabel()->text(), QStringLiteral("下载中"));
        QVERIFY(!item->button()->isEnabled());
        // The button is disabled, so this click must not reach the download path.
        click(item->button());
        QTRY_COMPARE(cellWidget<ZVRCogradientBookItem>(0, QStringLiteral("ZVRCogradientBookItem"))
                         ->buttonLabel()
                         ->text(),
                     QStringLiteral("继续阅读"));
        QCOMPARE(m_server->requestCount(LoopbackServer::DownloadPath), 1);
        QCOMPARE(ZVRDBAction::sharedDBAction().getMaxBookID(), 1);
    }

    // With both statuses at 0 the no-network cover replaces the table and refresh is disabled. The
    // cover's back button posts goBookStoreView exactly once.
    void offlineCoverLeavesForTheStoreHome() {
        platform::Reachability::setFakeStatus(0);
        ZVRSharedValues::shared().currentNetworkStatus = 0;
        showTab();
        QVERIFY(m_screen->noNetworkView()->isVisible());
        QVERIFY(!m_screen->tableView()->isVisible());
        QVERIFY(!m_screen->refreshButton()->isEnabled());
        Posts home(QStringLiteral("goBookStoreView"));
        click(m_screen->noNetworkBackButton());
        QCOMPARE(home.seen.size(), 1);
    }

    // Here the screen has no parent and is pushed without animation onto a plain root. Its back
    // button shows, the table fills the view, and back pops to the root.
    void pushedScreenGoesBackOneLevel() {
        m_window = std::make_unique<Window>();
        m_window->resize(320, 568);
        auto *root = new ViewController();
        m_nav = new NavigationController(root);
        m_window->setRootViewController(m_nav);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_screen = new ZVRCogradientViewController();
        m_nav->pushViewController(m_screen, false);
        auto *back = m_screen->view()->findChild<Button *>(QStringLiteral("backButton"));
        QVERIFY(back && back->isVisible());
        // Without the tab bar the table reaches the bottom.
        QCOMPARE(m_screen->tableView()->geometry().bottom() + 1, m_screen->view()->height());
        click(back);
        QTRY_COMPARE(m_nav->topViewController(), root);
    }
};

QTEST_MAIN(TestCogradientScreen)
#include "tst_cogradientscreen.moc"

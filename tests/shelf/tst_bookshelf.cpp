// The bookshelf screen as a user meets it: paging of the shelf list, the pull-up load, search,
// edit mode, deleting books by the menu and by the badge, download progress reaching its item,
// and the account's reading states from the web service. Real SQLite store and files, the
// download manager and the reading-state query against the loopback web service.
#include "Models/Requests/ZVRBookState.h"
#include "Models/Requests/ZVRUpdateBook.h"
#include "Platform/Clock.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Screen.h"
#include "Platform/UserDefaults.h"
#include "Platform/ui/AlertCenter.h"
#include "Platform/ui/Window.h"
#include "Services/ZVRDownloadManager.h"
#include "Utils/ZVREventManager.h"
#include "Views/Bookshelf/ZVRBookshelfFirstItemView_new.h"
#include "Views/Bookshelf/ZVRBookshelfItemView.h"
#include "Views/Bookshelf/ZVRBookshelfTableCell.h"
#include "Views/Bookshelf/ZVRBookshelfViewController.h"
#include "Views/Common/PullToRefreshTableView.h"
#include "support/LoopbackServer.h"
#include "support/TestEnvironment.h"

#include "ShelfFixtures.h"

#include <QJsonArray>
#include <QTest>

#include <atomic>
#include <thread>

using namespace platform::ui;
using platform::Clock;
using platform::ManualClock;
using namespace shelftest;

namespace {
// Collects each notification of the given name that is posted to the default center after
// construction, in posting order. Tests read how many arrived and each one's object or userInfo.
// It must be built before the action it watches, because posts made earlier are not captured.
struct Posts : QObject {
    QList<platform::Notification> seen;
    explicit Posts(const QString &name) {
        platform::NotificationCenter::defaultCenter().addObserver(
            this, name, [this](const platform::Notification &n) { seen.append(n); });
    }
};

// True unless the platform UI layer reports the widget as hidden, so visibility checks follow the
// platform's own hidden flag.
bool shown(QWidget *w) {
    return !platform::ui::isHidden(w);
}

// Maps books to their local ids, keeping their order, so one QCOMPARE checks both which books are
// in booksArray, searchArray or deleteArray and the order they are in.
QList<qint64> ids(const QList<std::shared_ptr<ZVRBook>> &books) {
    QList<qint64> list;
    for (const auto &b : books)
        list.append(b->bookId);
    return list;
}

// Reads the book back from the store. It returns -1 both when the book is gone and when it has no
// download record, so callers cannot tell those two cases apart; otherwise it returns the stored
// download state.
int storedState(qint64 id) {
    const auto b = db().queryBookByID(id);
    return b && b->bookDownload ? b->bookDownload->downloadState : -1;
}
} // namespace

// Each private slot runs between init and cleanup, so every test gets a fresh environment,
// loopback server, store and download manager; the screen exists only after a test calls
// showShelf.
class TestBookshelf : public QObject {
    Q_OBJECT
    std::unique_ptr<zvrtest::TestEnvironment> m_env;
    // The loopback server, registered as the web service in init. Fixtures add server books,
    // accounts, reading states and faults to it.
    std::unique_ptr<zvrtest::LoopbackServer> m_server;
    // Owns the window; showShelf replaces it with a new one on every call.
    std::unique_ptr<Window> m_window;
    // A QPointer becomes null once the controller is destroyed, so the delete in cleanup does
    // nothing when destroying the window already took the controller with it.
    QPointer<ZVRBookshelfViewController> m_vc;

    // The screen on a phone window, as the hub shows it: built, filled, shown.
    ZVRBookshelfViewController &showShelf() {
        // The books are read from the store before the window is shown, and updateTableView runs
        // after show. The page counts, frames and offsets in the tests are checked against this
        // order.
        m_window = std::make_unique<Window>();
        m_vc = new ZVRBookshelfViewController();
        m_window->setRootViewController(m_vc);
        m_vc->getLocalBooks();
        m_window->show();
        m_vc->updateTableView();
        return *m_vc;
    }
    // Usable only after showShelf, since m_vc is null until then.
    PullToRefreshTableView *table() { return m_vc->tableView(); }

    // Registers an account on the loopback server. It then stores the account id and a fresh
    // session under "accountID" and "sessionID", replacing the "0" that init writes.
    void signIn() {
        const QString account =
            m_server->addAccount(QStringLiteral("reader@example.com"), "secret", "读者");
        auto &d = platform::UserDefaults::standard();
        d.setObject(QStringLiteral("accountID"), account);
        d.setObject(QStringLiteral("sessionID"), m_server->createSession(account));
    }

    // A server book whose download answers stall after 64 KiB, so a started download stays
    // running with a partial file.
    void addStallingServerBooks(const QList<qint64> &localIds) {
        // Each local id maps to server id 1000 + id, the same default that addBook and
        // addReadingState use. A 256 KiB archive that stalls after 64 KiB leaves the download at
        // 64 / 256 = 25%.
        for (qint64 id : localIds) {
            zvrtest::ServerBook sb;
            sb.id = 1000 + id;
            sb.title = QStringLiteral("书%1").arg(id);
            m_server->addBook(sb);
            m_server->setBookArchive(1000 + id, QByteArray(256 * 1024, 'a'));
        }
        // The fault is injected with Always, so every download request stalls, including the one
        // for the next queued book. Tests call releaseStalls at their end.
        m_server->inject(zvrtest::LoopbackServer::DownloadPath,
                         zvrtest::Fault::stallMidBody(64 * 1024), zvrtest::LoopbackServer::Always);
    }

private slots:
    // The environment comes first, then the server is started as the web service (a failed start
    // aborts the test), then the store, and last the account id "0". The fixtures write bookmarks
    // and reading states under that account.
    void init() {
        m_env = std::make_unique<zvrtest::TestEnvironment>();
        m_server = std::make_unique<zvrtest::LoopbackServer>();
        QVERIFY(zvrtest::startAsWebService(*m_server));
        db().startMergeData();
        platform::UserDefaults::standard().setObject(QStringLiteral("accountID"),
                                                     QStringLiteral("0"));
    }
    void cleanup() {
        // The pull-up load runs on a worker thread, so cleanup waits for it to end before anything
        // is torn down.
        if (m_vc)
            QTRY_VERIFY(!m_vc->isLoadingMore());
        // Teardown runs roughly in the reverse order of setup: window and controller, then the
        // shared download manager, then the server and its web-service registration, and the
        // environment last.
        m_window.reset();
        delete m_vc;
        // The download manager is a shared instance, so it is reset here to keep no queue or
        // running download for the next test.
        ZVRDownloadManager::reset();
        m_server.reset();
        zvrtest::forgetWebService();
        m_env.reset();
    }

    // ---- touches on the rows ----

    // A click on an item opens its book; a long press enters edit mode (badges shown), and a
    // click on a badge asks before deleting.
    void clicksAndLongPressOnItems() {
        // There are four books plus the sample book with id 0; only book 2 gets a cover file.
        QVERIFY(addBooks(4));
        QVERIFY(writeCover(2));
        auto &vc = showShelf();
        Posts opens(QStringLiteral("StartReadingEvent"));
        ZVRBookshelfItemView *item = vc.itemViewForBook(2);
        QVERIFY(item);
        // A plain click at a point inside the item must post exactly one StartReadingEvent, whose
        // object is a map carrying the id as the string "2".
        QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(39, 50));
        QCOMPARE(opens.seen.size(), 1);
        QCOMPARE(opens.seen[0].object.toMap(),
                 (QVariantMap{{QStringLiteral("bookID"), QStringLiteral("2")}}));

        // A manual clock makes the press length exact: the press, 600 clock units, then the
        // release count as a long press. The real clock is restored before the checks.
        ManualClock clock;
        Clock::setCurrent(&clock);
        QTest::mousePress(item, Qt::LeftButton, {}, QPoint(39, 50));
        clock.advance(600);
        QTest::mouseRelease(item, Qt::LeftButton, {}, QPoint(39, 50));
        Clock::setCurrent(nullptr);
        QVERIFY(vc.isEditeState());
        QVERIFY(shown(item->deleteButton()));
        // The long press did not also open the book, so the count stays at 1.
        QCOMPARE(opens.seen.size(), 1);
        QTest::mouseClick(item->deleteButton(), Qt::LeftButton);
        // Clicking the badge only raises one confirmation alert; nothing is deleted until it is
        // answered.
        QCOMPARE(AlertCenter::shared().count(), 1);
        QCOMPARE(AlertCenter::shared().topAlert()->message(), QStringLiteral("确定要删除么？"));
    }

    // ---- loading the shelf ----

    void emptyShelf() {
        // Without book 0 the shelf is truly empty. The title shows 0, both sections have no rows,
        // the footer is hidden and hasMore is false.
        QVERIFY(removeSampleBook());
        auto &vc = showShelf();
        QCOMPARE(vc.titleLabel()->text(), QStringLiteral("书架（0）"));
        QCOMPARE(table()->numberOfSections(), 2);
        QCOMPARE(table()->numberOfRowsInSection(0), 0);
        QCOMPARE(table()->numberOfRowsInSection(1), 0);
        QVERIFY(!shown(table()->footerView()));
        QVERIFY(!vc.hasMore());
    }

    // Pages of 7: every full page read moves the page on; a refresh (after a download state
    // change) reads 7 x (page + 1) books.
    void pagingRule_data() {
        // This count excludes the sample book, so the shelf holds books + 1.
        QTest::addColumn<int>("books");               // besides the sample book
        QTest::addColumn<QList<int>>("afterLoad");    // shelf size, hasMore, page
        QTest::addColumn<QList<int>>("afterRefresh"); // the same after one state change
        // The refresh asks for 7 x (1 + 1) = 14 books and gets 7, which is one full page. So the
        // page stays at 1 and hasMore turns false.
        QTest::newRow("7 books") << 6 << QList<int>{7, 1, 1} << QList<int>{7, 0, 1};
        // There are 20 books. The refresh reads 14 of them, which is two full pages, so the page
        // becomes 2 and hasMore stays true.
        QTest::newRow("20 books") << 19 << QList<int>{20, 1, 1} << QList<int>{14, 1, 2};
        // Three books fill no page, so the page stays at 0 and hasMore is false both times.
        QTest::newRow("3 books") << 2 << QList<int>{3, 0, 0} << QList<int>{3, 0, 0};
    }
    void pagingRule() {
        QFETCH(int, books);
        QFETCH(QList<int>, afterLoad);
        QFETCH(QList<int>, afterRefresh);
        QVERIFY(addBooks(books));
        auto &vc = showShelf();
        // hasMore converts to 0 or 1, so it fits in the int list next to the size and the page.
        QCOMPARE((QList<int>{int(vc.booksArray().size()), vc.hasMore(), vc.currentPage()}),
                 afterLoad);
        QCOMPARE(vc.titleLabel()->text(), QStringLiteral("书架（%1）").arg(books + 1));
        // A download state change for book 1 (state 4) is the event that triggers the refresh
        // checked next.
        ZVREventManager::FireEvent(nullptr,
                                   ZVREventManager::BookDownloadStatusDidChangedNotification,
                                   ZVREventManager::downloadStatusInfo(1, 4));
        QCOMPARE((QList<int>{int(vc.booksArray().size()), vc.hasMore(), vc.currentPage()}),
                 afterRefresh);
        QCOMPARE(vc.totalBook(), books + 1);
        // The footer shows only when the shelf holds more than 6 books.
        QCOMPARE(shown(table()->footerView()), books + 1 > 6);
        // Head row plus the grid of the books shown.
        QCOMPARE(table()->numberOfRowsInSection(0), 1);
        // Three books per grid row, rounded up: 14 books give (14 + 2) / 3 = 5 rows, 7 give 3 and
        // 3 give 1.
        QCOMPARE(table()->numberOfRowsInSection(1), (afterRefresh[0] + 2) / 3);
    }

    // The RefreshBook post applies the refresh rule at page 1, which cuts the 20-book shelf to 14.
    // The long drag then starts the load of more books, and QTRY waits for the worker to finish.
    // That leaves all 20 books, the footer in its all-loaded state and (20 + 2) / 3 = 7 grid rows.
    void pullUpLoadsTheWholeShelf() {
        QVERIFY(addBooks(19));
        auto &vc = showShelf();
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("RefreshBook"));
        QCOMPARE(vc.booksArray().size(), 14);
        // Drag the list far up, past the end of its content.
        table()->scriptedDragBy(QPointF(0, -3000), 6);
        QVERIFY(vc.isLoadingMore());
        QTRY_VERIFY(!vc.isLoadingMore());
        QCOMPARE(vc.booksArray().size(), 20);
        QCOMPARE(vc.titleLabel()->text(), QStringLiteral("书架（20）"));
        QCOMPARE(table()->footerView()->currentState(), int(StateView::AllLoaded));
        QCOMPARE(table()->numberOfRowsInSection(1), 7);
    }

    // The pull-up load reads the store, and so the signed-in account, on a worker thread while
    // the main thread may sign in or out: the user defaults take both sides in turn.
    void accountReadOnAWorkerWhileItChanges() {
        // The reader thread flags any account id that is none of the three, while the main thread
        // writes them 300 times in turn. Init already wrote "0", so even the first read is in the
        // list. The last write is accounts[299 % 3], which is "345".
        auto &defaults = platform::UserDefaults::standard();
        const QStringList accounts{QStringLiteral("0"), QStringLiteral("12"),
                                   QStringLiteral("345")};
        // Atomics let the two threads share the stop and strange flags without a data race.
        std::atomic<bool> stop{false};
        std::atomic<bool> strange{false};
        std::thread reader([&]() {
            while (!stop) {
                const QString a = defaults.stringForKey(QStringLiteral("accountID"));
                if (!accounts.contains(a))
                    strange = true;
                db().queryBooks();
            }
        });
        for (int i = 0; i < 300; ++i)
            defaults.setObject(QStringLiteral("accountID"), accounts[i % 3]);
        stop = true;
        // The thread is joined before strange is checked, so its last write is seen.
        reader.join();
        QVERIFY(!strange);
        QCOMPARE(defaults.stringForKey(QStringLiteral("accountID")), accounts[299 % 3]);
    }

    // ---- search ----

    void searchByTitle_data() {
        // Results come in shelf order. Matching ignores case on the English title ("alice" finds
        // both the upper-case title and "(Alice)"). Empty text gives every book, including sample
        // book 0.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<qint64>>("found");
        QTest::newRow("upper-case English title") << "alice" << QList<qint64>{2, 4};
        QTest::newRow("Chinese title") << "花园" << QList<qint64>{3};
        QTest::newRow("empty text") << "" << QList<qint64>{0, 1, 2, 3, 4};
        QTest::newRow("nothing") << "zzz" << QList<qint64>{};
    }
    void searchByTitle() {
        QFETCH(QString, text);
        QFETCH(QList<qint64>, found);
        QVERIFY(addBook(1, QStringLiteral("红楼梦"), QStringLiteral("Red Chamber")));
        QVERIFY(addBook(2, QStringLiteral("爱丽丝"), QStringLiteral("ALICE in Wonderland")));
        QVERIFY(addBook(3, QStringLiteral("秘密花园"), QStringLiteral("The Secret Garden")));
        QVERIFY(
            addBook(4, QStringLiteral("镜中世界"), QStringLiteral("Through the Glass (Alice)")));
        auto &vc = showShelf();
        // At offset 44 the search bar sits above the visible list; once searching, the offset is
        // 0, the nav view is hidden and the table fills the full 320-wide screen.
        QCOMPARE(table()->contentOffset(), QPointF(0, 44)); // the bar out of sight
        QVERIFY(!vc.isSearching()); // showing the window does not start a search
        // Qt gives focus only within the active window, so the window is activated before the
        // search bar takes focus.
        QApplication::setActiveWindow(m_window.get());
        QVERIFY(vc.searchBar()->becomeFirstResponder());
        // QTRY is used because searching starts when the focus change is delivered, not at once.
        QTRY_VERIFY(vc.isSearching());
        QCOMPARE(table()->contentOffset(), QPointF(0, 0)); // the bar in sight
        QVERIFY(!shown(vc.navView()));
        QCOMPARE(table()->frame(), QRectF(0, 0, 320, platform::Screen::height()));
        // The cancel button has no title of its own; its text sits on a child Label.
        QCOMPARE(vc.searchBar()->cancelButton()->currentTitle(), QString());
        QCOMPARE(vc.searchBar()->cancelButton()->findChild<Label *>()->text(),
                 QStringLiteral("取消"));
        // Inserting empty text changes nothing in the field, so for the empty row the change
        // callback is called directly.
        vc.searchBar()->textField()->insert(text); // as typed
        if (text.isEmpty())
            vc.searchBarTextDidChange(vc.searchBar(), text);
        QCOMPARE(ids(vc.searchArray()), found);
        // One section: the grid of results and the row "去书城找书".
        QCOMPARE(table()->numberOfSections(), 1);
        // Example: 5 results give (5 + 2) / 3 = 2 grid rows, so the store row is row 2. With no
        // results gridRows is 0, and the store row is the only row.
        const int gridRows = int(found.size() + 2) / 3;
        QCOMPARE(table()->numberOfRowsInSection(0), found.isEmpty() ? 1 : gridRows + 1);
        const IndexPath storeRow = IndexPath::forRow(gridRows, 0);
        QCOMPARE(table()->rectForRowAtIndexPath(storeRow).height(), 45.0);
        TableViewCell *cell = table()->cellForRowAtIndexPath(storeRow);
        QVERIFY(cell);
        auto *button = cell->findChild<Button *>(QStringLiteral("goToBookStoreButton"));
        QVERIFY(button);
        QCOMPARE(button->currentTitle(), QStringLiteral("去书城找书"));
        // The store row's button posts exitBookshelf with tab "10", the same as the store button
        // in the leaving tests.
        Posts exits(QStringLiteral("exitBookshelf"));
        button->sendTouchUpInside();
        QCOMPARE(exits.seen.size(), 1);
        QCOMPARE(exits.seen[0].userInfo,
                 (QVariantMap{{QStringLiteral("tab"), QStringLiteral("10")}}));

        // Cancel leaves search. The nav view returns, there are two sections again, and the table
        // starts below the 44-point bar.
        vc.searchBar()->cancelButton()->sendTouchUpInside();
        QVERIFY(!vc.isSearching());
        QVERIFY(shown(vc.navView()));
        QCOMPARE(table()->numberOfSections(), 2);
        QCOMPARE(table()->frame(), QRectF(0, 44, 320, platform::Screen::height() - 44));
    }

    // ---- edit mode ----

    void editButtonRemovesTheHeadRowAndCancelBringsItBack() {
        // Six books give (6 + 2) / 3 = 2 grid rows. In edit mode they form the only section,
        // because the head section is gone.
        QVERIFY(addBooks(5));
        auto &vc = showShelf();
        const QRectF before = table()->frame();
        vc.editButton()->sendTouchUpInside();
        QVERIFY(vc.isEditeState());
        QVERIFY(!shown(vc.titleLabel()));
        QVERIFY(!shown(vc.backButton()));
        QVERIFY(!vc.storeButton()->isEnabled());
        QVERIFY(!vc.homeButton()->isEnabled());
        QVERIFY(shown(vc.cancelButton()));
        QVERIFY(shown(vc.deleteButton()));
        QVERIFY(!vc.deleteButton()->isEnabled());
        QCOMPARE(table()->numberOfSections(), 1);
        QCOMPARE(table()->numberOfRowsInSection(0), 2);
        // The table moves up by the 44-point bar, yet its first row still starts at 44, below the
        // title bar.
        QCOMPARE(table()->frame(), before.translated(0, -44));
        QCOMPARE(table()->contentOffset(), QPointF(0, 0));
        QVERIFY(!shown(vc.searchBar()));
        // The first grid row starts right below the title bar.
        QCOMPARE(table()->rectForRowAtIndexPath(IndexPath::forRow(0, 0)).top(), 44.0);
        QVERIFY(vc.itemViewForBook(1));
        QVERIFY(vc.itemViewForBook(1)->isEditeState());

        vc.cancelButton()->sendTouchUpInside();
        QVERIFY(!vc.isEditeState());
        QVERIFY(shown(vc.titleLabel()));
        QVERIFY(vc.storeButton()->isEnabled());
        QVERIFY(!shown(vc.cancelButton()));
        QCOMPARE(table()->numberOfSections(), 2);
        QCOMPARE(table()->frame(), before);
        QCOMPARE(table()->contentOffset(), QPointF(0, 44));
        QVERIFY(shown(vc.searchBar()));
    }

    // A long press toggles edit mode in place. It posts one enter event and keeps the head row and
    // title, unlike the edit button. A second long press leaves edit mode.
    void longPressEntersEditModeWithoutRedrawing() {
        QVERIFY(addBooks(5));
        auto &vc = showShelf();
        Posts enter(ZVREventManager::BookShelfEnteryEditeStateEvent);
        ZVRBookshelfItemView *item = vc.itemViewForBook(2);
        QVERIFY(item);
        item->handleLongGesturer();
        QVERIFY(vc.isEditeState());
        QCOMPARE(enter.seen.size(), 1);
        QCOMPARE(table()->numberOfSections(), 2); // the head row stays
        QVERIFY(shown(vc.titleLabel()));
        // Every shown item gets its badge, not only the one that was pressed.
        for (qint64 id : {1, 2, 3})
            QVERIFY(shown(vc.itemViewForBook(id)->deleteButton()));
        item->handleLongGesturer();
        QVERIFY(!vc.isEditeState());
        QVERIFY(!shown(vc.itemViewForBook(1)->deleteButton()));
    }

    // Taps in edit mode toggle selection, and deleteArray keeps the tap order. Cancel in the menu
    // is button 1. It clears the count, the list, the selection mark and the delete button, and
    // deletes nothing, so the shelf still holds 6 books.
    void menuCancelEmptiesTheSelection() {
        QVERIFY(addBooks(5));
        auto &vc = showShelf();
        vc.editButton()->sendTouchUpInside();
        vc.itemViewForBook(1)->handleTap();
        vc.itemViewForBook(3)->handleTap();
        QCOMPARE(vc.totalDelete(), 2);
        QCOMPARE(ids(vc.deleteArray()), (QList<qint64>{1, 3}));
        QVERIFY(vc.deleteButton()->isEnabled());
        vc.itemViewForBook(3)->handleTap(); // deselect
        QCOMPARE(vc.totalDelete(), 1);
        QCOMPARE(ids(vc.deleteArray()), QList<qint64>{1});

        vc.deleteButton()->sendTouchUpInside();
        QVERIFY(vc.menu() && vc.menu()->visible());
        QCOMPARE(vc.menu()->buttonTitles(),
                 (QStringList{QStringLiteral("删除所选图书"), QStringLiteral("取消")}));
        vc.menu()->buttons().at(1)->sendTouchUpInside();
        QVERIFY(!vc.menu()->visible());
        QCOMPARE(vc.totalDelete(), 0);
        QVERIFY(vc.deleteArray().isEmpty());
        QVERIFY(!vc.deleteButton()->isEnabled());
        QVERIFY(!shown(vc.itemViewForBook(1)->bookMarkView()));
        QCOMPARE(vc.booksArray().size(), 6); // nothing deleted
        // Selecting again counts from zero.
        vc.itemViewForBook(1)->handleTap();
        QCOMPARE(vc.totalDelete(), 1);
        QVERIFY(vc.deleteButton()->isEnabled());
    }

    // Deleting a book whose download is running, by the menu or by its badge: the download
    // stops, the partial file goes, the next queued book starts, and the book's bookmarks and
    // reading states go with it, so a later book under the same local id starts clean.
    void deletingADownloadingBook_data() {
        QTest::addColumn<bool>("byMenu");
        QTest::newRow("menu") << true;
        QTest::newRow("badge") << false;
    }
    // Books 1 and 2 have state 1, size 0.25 and nothing downloaded yet; book 3 is a plain
    // downloaded book. Bookmarks for books 1 and 3 and a reading state for book 1 are written
    // under account "0". Book 1's download is started and runs until the stall, leaving a partial
    // file.
    void deletingADownloadingBook() {
        QFETCH(bool, byMenu);
        addStallingServerBooks({1, 2});
        QVERIFY(addBook(1, QStringLiteral("书1"), QString(), 1, 0.25, 0.0));
        QVERIFY(addBook(2, QStringLiteral("书2"), QString(), 1, 0.25, 0.0));
        QVERIFY(addBook(3, QStringLiteral("书3")));
        QVERIFY(addBookmark(1, QStringLiteral("0"), 1));
        QVERIFY(addBookmark(3, QStringLiteral("0"), 2));
        QVERIFY(addReadingState(1, QStringLiteral("0"), 0.3f));
        auto &manager = ZVRDownloadManager::share();
        manager.startDownloadBook(1);
        QVERIFY(m_server->waitForRequests(zvrtest::LoopbackServer::DownloadPath, 1));
        QTRY_VERIFY(QFileInfo(partialPath(1)).size() > 0);

        auto &vc = showShelf();
        QVERIFY(vc.itemViewForBook(1));
        // By the menu, menu button 0 confirms. Afterwards the screen stays in edit mode with an
        // empty selection and the delete button disabled.
        if (byMenu) {
            vc.editButton()->sendTouchUpInside();
            vc.itemViewForBook(1)->handleTap();
            vc.deleteButton()->sendTouchUpInside();
            vc.menu()->buttons().at(0)->sendTouchUpInside();
            QVERIFY(vc.isEditeState()); // the screen stays in edit mode
            QCOMPARE(vc.totalDelete(), 0);
            QVERIFY(!vc.deleteButton()->isEnabled());
        } else {
            // By the badge, a long press shows it, its click raises the alert, and the alert is
            // answered with its confirming button.
            ZVRBookshelfItemView *item = vc.itemViewForBook(1);
            item->handleLongGesturer();
            item->deleteButton()->sendTouchUpInside();
            QVERIFY(AlertCenter::shared().answer(QStringLiteral("确定")));
        }
        QVERIFY(!db().queryBookByID(1));
        QVERIFY(!QFile::exists(partialPath(1)));
        QVERIFY(!ids(vc.booksArray()).contains(1));
        QCOMPARE(vc.titleLabel()->text(), QStringLiteral("书架（3）"));
        QVERIFY(!vc.itemViewForBook(1));
        // The next queued book downloads now.
        QCOMPARE(manager.downloadingBookID(), qint64(2));
        QCOMPARE(storedState(2), 2);
        QVERIFY(m_server->waitForRequests(zvrtest::LoopbackServer::DownloadPath, 2));
        QCOMPARE(m_server->lastRequest(zvrtest::LoopbackServer::DownloadPath)
                     .json()
                     .value(QStringLiteral("sourceId"))
                     .toVariant()
                     .toString(),
                 QStringLiteral("1002"));
        // Nothing of book 1 is left; book 3 keeps its bookmark.
        QVERIFY(db().queryBookmark(1, QStringLiteral("0"), 1).isEmpty());
        QVERIFY(!db().queryBookState(1, QStringLiteral("0")));
        QCOMPARE(db().queryBookmark(3, QStringLiteral("0"), 1).size(), 1);
        // A new book reusing local id 1 finds none of the old bookmarks or reading states.
        QVERIFY(addBook(1, QStringLiteral("新书")));
        QVERIFY(db().queryBookmark(1, QStringLiteral("0"), 1).isEmpty());
        QVERIFY(!db().queryBookState(1, QStringLiteral("0")));
        // Lets the stalled download of book 2 finish before cleanup.
        m_server->releaseStalls();
    }

    // ---- download progress ----

    void progressReachesTheItemOfTheDownloadingBook_data() {
        QTest::addColumn<bool>("editMode");
        QTest::newRow("normal mode, section 1") << false;
        QTest::newRow("edit mode, section 0") << true;
    }
    // Book 4's download stalls at 64 KiB of its 256 KiB archive, so the item must read "25.00%".
    // The item sits in section 1 normally, and in section 0 in edit mode, where there is no head
    // section.
    void progressReachesTheItemOfTheDownloadingBook() {
        QFETCH(bool, editMode);
        addStallingServerBooks({4});
        QVERIFY(addBooks(3));
        // 64 KiB of a book announced as 0.25 MB: a quarter.
        QVERIFY(addBook(4, QStringLiteral("书4"), QString(), 1, 0.25, 0.0));
        auto &vc = showShelf();
        if (editMode)
            vc.editButton()->sendTouchUpInside();
        ZVRDownloadManager::share().startDownloadBook(4);
        QVERIFY(m_server->waitForRequests(zvrtest::LoopbackServer::DownloadPath, 1));
        ZVRBookshelfItemView *item = vc.itemViewForBook(4);
        QVERIFY(item);
        // The item's grandparent widget is its table cell, which tells which section the item is
        // in.
        QCOMPARE(table()
                     ->indexPathForCell(
                         qobject_cast<TableViewCell *>(item->parentWidget()->parentWidget()))
                     .section,
                 editMode ? 0 : 1);
        // The manager's own report (64 KiB of the 256 KiB archive, the server stalls there)
        // reaches the item through the screen.
        QTRY_COMPARE(item->downProcess()->text(), QStringLiteral("25.00%"));
        QCOMPARE(item->shownProgress(), 0.25f);
        QVERIFY(shown(item->downProcess()));
        m_server->releaseStalls();
    }

    // A report names its book: the screen gives it to the item that shows that book, whichever
    // book the manager downloads, and the item shows the reported bytes, not the file on disk.
    void progressGoesToTheItemOfTheReportedBook() {
        // Book 4 is stored as downloading (state 2) with 64 KiB on disk and a size of 0.25 MB,
        // while the manager runs nothing (-1). Going by the expected "25.00%", 0.25 MB counts as
        // 262144 bytes, so 65536 bytes is 25%.
        QVERIFY(addBooks(3));
        ShelfBook entry;
        entry.id = 4;
        entry.state = 2;
        entry.size = 0.25;
        QVERIFY(addBook(entry));
        QVERIFY(writePartial(4, 64 * 1024));
        auto &vc = showShelf();
        QCOMPARE(ZVRDownloadManager::share().downloadingBookID(), qint64(-1));
        ZVRBookshelfItemView *item = vc.itemViewForBook(4);
        QVERIFY(item);
        // Before any report: the partial file.
        QCOMPARE(item->downProcess()->text(), QStringLiteral("25.00%"));
        // A report of 128 KiB out of 256 KiB replaces the file-based figure with 50%.
        vc.setProgress(4, 128 * 1024, 256 * 1024);
        QCOMPARE(item->downProcess()->text(), QStringLiteral("50.00%"));
        QCOMPARE(item->shownProgress(), 0.5f);
        ZVRBookshelfItemView *other = vc.itemViewForBook(1);
        QVERIFY(other);
        const QString before = other->downProcess()->text();
        // A report for an id that is not on the shelf changes no item.
        vc.setProgress(99, 1, 2); // a book not on the shelf: nobody
        QCOMPARE(item->shownProgress(), 0.5f);
        QCOMPARE(other->downProcess()->text(), before);
    }

    // With no books there are no cells, so a report has nothing to reach.
    void progressWithAnEmptyShelfIsIgnored() {
        QVERIFY(removeSampleBook());
        auto &vc = showShelf();
        vc.setProgress(0, 1, 2);
        QVERIFY(vc.visibleShelfCells().isEmpty());
    }

    // ---- leaving ----

    void buttonsAndSwipeLeave_data() {
        // Each row names the control, the expected notification and its userInfo. Only the store
        // adds tab "10"; home posts goHomeView instead of exitBookshelf.
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariantMap>("userInfo");
        QTest::newRow("back") << "back"
                              << "exitBookshelf" << QVariantMap{};
        QTest::newRow("store") << "store"
                               << "exitBookshelf"
                               << QVariantMap{{QStringLiteral("tab"), QStringLiteral("10")}};
        QTest::newRow("home") << "home"
                              << "goHomeView" << QVariantMap{};
        QTest::newRow("right swipe") << "swipe"
                                     << "exitBookshelf" << QVariantMap{};
    }
    void buttonsAndSwipeLeave() {
        QFETCH(QString, which);
        QFETCH(QString, name);
        QFETCH(QVariantMap, userInfo);
        auto &vc = showShelf();
        Posts posts(name);
        if (which == QLatin1String("back"))
            vc.backButton()->sendTouchUpInside();
        else if (which == QLatin1String("store"))
            vc.storeButton()->sendTouchUpInside();
        else if (which == QLatin1String("home"))
            vc.homeButton()->sendTouchUpInside();
        else {
            // A mostly horizontal drag to the right across the view, from x 60 to x 200, counts as
            // the leaving swipe.
            QWidget *v = vc.view();
            QTest::mousePress(v, Qt::LeftButton, {}, QPoint(60, 20));
            QTest::mouseMove(v, QPoint(120, 22));
            QTest::mouseMove(v, QPoint(200, 24));
            QTest::mouseRelease(v, Qt::LeftButton, {}, QPoint(200, 24));
        }
        QCOMPARE(posts.seen.size(), 1);
        QCOMPARE(posts.seen[0].userInfo, userInfo);
    }

    // While the list scrolls the store and home buttons slide 25 points towards the edges, and
    // come back when it rests; a second slide the same way does nothing.
    void storeAndHomeButtonsSlideAwayWhileScrolling() {
        // Twenty books give the list room to scroll. The store button starts on screen, so its
        // 25-point shift is measured from inside the view.
        QVERIFY(addBooks(19));
        auto &vc = showShelf();
        const QRectF store = vc.storeButton()->frame();
        const QRectF home = vc.homeButton()->frame();
        QVERIFY(store.x() >= 0);
        const QPointF finger = table()->mapToGlobal(QPointF(160, 300));
        table()->beginDrag(finger);
        // After two steps upward the buttons have moved only once, by 25 points: the store button
        // to the left, with its label at x 4 - 25 = -21, and the home button to the right. Ending
        // the drag with no velocity brings them back.
        table()->dragTo(finger + QPointF(0, -40));
        table()->dragTo(finger + QPointF(0, -80));
        QCOMPARE(vc.storeButton()->frame(), store.translated(-25, 0));
        QCOMPARE(vc.storeLabel()->frame().x(), 4 - 25.0);
        QCOMPARE(vc.homeButton()->frame(), home.translated(25, 0));
        table()->endDrag(finger + QPointF(0, -80), QPointF());
        QCOMPARE(vc.storeButton()->frame(), store);
        QCOMPARE(vc.homeButton()->frame(), home);
        // Offsets the screen sets itself slide nothing.
        table()->setContentOffset(QPointF(0, 200));
        QCOMPARE(vc.storeButton()->frame(), store);
    }

    // ---- reading states from the web service ----

    void readingStatesAreKeptForLocalBooksOnly() {
        // After signing in, the server grants two books, 1001 and 1009, each with a reading state
        // at chapter 2. Only book 1 (server id 1001) is on the local shelf.
        signIn();
        const QString account =
            platform::UserDefaults::standard().stringForKey(QStringLiteral("accountID"));
        for (qint64 serverId : {1001, 1009}) {
            zvrtest::ServerBook sb;
            sb.id = serverId;
            sb.title = QStringLiteral("书");
            m_server->addBook(sb);
            m_server->grantBook(account, serverId);
            m_server->setReadingState(account, QJsonObject{{"bookId", serverId},
                                                           {"chapterNo", 2},
                                                           {"paragraphNo", 7},
                                                           {"readSchedule", 0.5},
                                                           {"timestamp", "2026-12-01 09:00:00"},
                                                           {"languagetype", 1}});
        }
        QVERIFY(addBook(1, QStringLiteral("书1"))); // server id 1001
        showShelf();
        QVERIFY(
            m_server->waitForRequests(QStringLiteral("/Congradient.svc/CongradientUserInfo"), 1));
        // The reading-state answer is handled asynchronously, so QTRY waits until book 1's
        // position is stored.
        QTRY_VERIFY(db().queryServerBookStartByBookID(1, account));
        const auto position = db().queryServerBookStartByBookID(1, account);
        QCOMPARE(position->chapterNo, 2);
        // The ZVRServerBookState table holds exactly one row, for 1001. The state for 1009, which
        // has no local book, is not kept.
        const auto rows = ZVRDataBase::share().queryDB(
            QStringLiteral("SELECT bookServerID FROM ZVRServerBookState"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].value(QStringLiteral("bookServerID")), QStringLiteral("1001"));
    }
};

// QTEST_MAIN creates the application object and runs every private slot, with init and cleanup
// around each one. The moc include supplies the meta-object code for the Q_OBJECT class defined in
// this .cpp.
QTEST_MAIN(TestBookshelf)
#include "tst_bookshelf.moc"

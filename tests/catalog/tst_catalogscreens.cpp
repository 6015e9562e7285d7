// The category screens as a reader uses them, in a phone window over the loopback web service:
// the category tab in the store, a category's grid with its hidden search bar, the notice and
// the results panel, the cancel, a tile to the detail page, the empty category and no network.
#include "Models/ZVRBook.h"
#include "Platform/NotificationCenter.h"
#include "Platform/ui/Animation.h"
#include "Platform/ui/ImageCache.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/TouchRouter.h"
#include "Platform/ui/Window.h"
#include "Views/Store/Tabbar/ALTabBarController.h"
#include "Views/Store/ZVRBookDetailViewController.h"
#include "Views/Store/ZVRCatalogSearchViewController.h"
#include "Views/Store/ZVRCatalogViewController.h"
#include "Views/Store/ZVRRecommendViewController.h"
#include "Views/Store/ZVRSubCatalogBookItemCell.h"
#include "Views/Store/ZVRSubCatalogViewController.h"

#include "CatalogFixtures.h"

#include <QTest>

using namespace platform::ui;
using namespace catalogtest;

namespace {

template <typename T> T *child(QWidget *root, const QString &name) {
    return root->findChild<T *>(name);
}

// The rows the table shows, by row index.
QList<ZVRSubCatalogBookItemCell *> rows(TableView *table) {
    QMap<int, ZVRSubCatalogBookItemCell *> byRow;
    for (TableViewCell *c : table->visibleCells())
        if (auto *cell = qobject_cast<ZVRSubCatalogBookItemCell *>(c))
            byRow.insert(table->indexPathForCell(cell).row, cell);
    return byRow.values();
}

// A drag of the finger from `from` by `by` (points), through the same road as the mouse.
void drag(QWidget *target, const QPoint &from, const QPointF &by) {
    auto &router = TouchRouter::instance();
    const QPointF start = target->mapToGlobal(QPointF(from));
    router.press(target, start);
    for (int i = 1; i <= 8; ++i)
        router.move(start + by * (i / 8.0));
    router.release(start + by);
}

} // namespace

class TestCatalogScreens : public QObject {
    Q_OBJECT
    CatalogWorld m_world;
    std::unique_ptr<Window> m_window;
    QPointer<NavigationController> m_nav;
    QPointer<ALTabBarController> m_store;
    QPointer<ZVRCatalogViewController> m_catalog;

    // The store as the hub builds it: home at tab 0, the categories at tab 1.
    void showStore() {
        m_window = std::make_unique<Window>();
        m_window->resize(320, 568);
        m_store = new ALTabBarController();
        m_catalog = new ZVRCatalogViewController(m_store);
        m_store->setViewControllers({new ZVRRecommendViewController(m_store)});
        m_store->addViewController(m_catalog);
        m_nav = new NavigationController(m_store);
        m_window->setRootViewController(m_nav);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void showCatalogTab() {
        showStore();
        QTest::mouseClick(m_store->customTabBarView()->secondButton(), Qt::LeftButton);
        QCOMPARE(m_store->selectedIndex(), 1);
        QTRY_VERIFY(!m_catalog->catalogButtons().isEmpty());
    }
    Button *catalogButton(int id) {
        for (Button *b : m_catalog->catalogButtons())
            if (b->tag() == id)
                return b;
        return nullptr;
    }
    // Opens category `id` by its button and waits for its first page.
    ZVRSubCatalogViewController *openCategory(int id) {
        Button *b = catalogButton(id);
        if (!b)
            return nullptr;
        m_catalog->scrollView()->scrollRectToVisible(frame(b), false);
        QTest::mouseClick(b, Qt::LeftButton);
        auto *screen = qobject_cast<ZVRSubCatalogViewController *>(m_nav->topViewController());
        if (screen && !QTest::qWaitFor([screen] { return !screen->model()->isWaiting(); }))
            return nullptr;
        return screen;
    }

private slots:
    void init() {
        QVERIFY(m_world.start());
        ImageCache::shared().reset();
    }
    void cleanup() {
        m_window.reset();
        delete m_nav;
        m_world.stop();
    }

    // The tab: title bar, both groups as buttons with their pictures, names as plain text.
    void categoryTab() {
        m_world.server->addCatalog(28, QStringLiteral("<b>粗体</b>"), 2);
        showCatalogTab();
        QWidget *v = m_catalog->view();
        QCOMPARE(child<Label>(v, "titleLabel")->text(), QStringLiteral("分类图书"));
        QCOMPARE(child<Label>(v, "firstGroupTitle")->text(), QStringLiteral("文学"));
        QCOMPARE(frame(child<Label>(v, "secondGroupTitle")), QRectF(21, 155, 100, 20));
        QCOMPARE(m_catalog->catalogButtons().size(), 8 + 8);
        Button *novel = catalogButton(11);
        QCOMPARE(novel->currentTitle(), QStringLiteral("小说"));
        QCOMPARE(frame(novel), QRectF(2, 35, 104, 35));
        QVERIFY(novel->currentBackgroundImage() ==
                Image::named(QStringLiteral("smallcatalog.png")));
        Button *longName = catalogButton(25);
        QCOMPARE(frame(longName), QRectF(108, 215, 206, 35));
        QVERIFY(longName->currentBackgroundImage() ==
                Image::named(QStringLiteral("bigcatalog.png")));
        QCOMPARE(catalogButton(28)->currentTitle(), QStringLiteral("<b>粗体</b>"));
        // Every button can be reached by scrolling.
        const qreal bottom = frame(m_catalog->catalogButtons().last()).bottom();
        QVERIFY(m_catalog->scrollView()->contentSize().height() >= bottom);
        QVERIFY(!m_store->isTabBarHidden());
    }

    // A category's grid: nine books three to a row, a tile per book, the last row partial.
    void categoryGrid() {
        showCatalogTab();
        auto *screen = openCategory(25);
        QVERIFY(screen);
        QVERIFY(m_store->isTabBarHidden());
        QCOMPARE(screen->navigationBar()->titleLabel()->text(), QStringLiteral("英美文学名著选读"));
        TableView *table = screen->tableView();
        QCOMPARE(table->numberOfRowsInSection(0), 3);
        QCOMPARE(table->contentInset().top(), -44.0);
        QCOMPARE(table->contentOffset().y(), 44.0);
        auto cells = rows(table);
        QVERIFY(cells.size() >= 3);
        for (int k = 0; k < 3; ++k) {
            ZVRSubCatalogBookItemView *tile = cells.first()->tile(k);
            QVERIFY(tile);
            QCOMPARE(frame(tile), QRectF(14 + 102 * k, 16, 86, 126));
            QCOMPARE(tile->titleLabel()->text(), screen->model()->books().at(k)->bookChineseTitle);
        }
        QCOMPARE(child<Label>(table->tableFooterView(), "moreLabel")->text(),
                 QStringLiteral("上拉显示更多"));
        // A drag past the end loads the last three: four full rows.
        table->scriptedDragBy(QPointF(0, -2000), 8);
        QTRY_COMPARE(screen->model()->books().size(), 12);
        QCOMPARE(table->numberOfRowsInSection(0), 4);
        QTRY_VERIFY(!table->tableFooterView());
        // Tiles mark a discounted book and only that.
        for (auto *cell : rows(table))
            for (int k = 0; k < 3; ++k)
                if (auto *t = cell->tile(k); t && !isHidden(t))
                    QCOMPARE(!isHidden(t->discountImageView()), t->book()->discountType != 0);

        // Seven books: the last row shows one tile of three.
        QTest::mouseClick(screen->navigationBar()->backButton(), Qt::LeftButton);
        QTRY_COMPARE(m_nav->topViewController(), m_store.data());
        auto *seven = openCategory(17);
        QVERIFY(seven);
        QCOMPARE(seven->model()->books().size(), 7);
        QCOMPARE(seven->tableView()->numberOfRowsInSection(0), 3);
        ZVRSubCatalogBookItemCell *last = rows(seven->tableView()).last();
        QCOMPARE(seven->tableView()->indexPathForCell(last).row, 2);
        QVERIFY(!isHidden(last->tile(0)));
        QVERIFY(!last->tile(1) || isHidden(last->tile(1)));
        QVERIFY(!last->tile(2) || isHidden(last->tile(2)));
    }

    // A reused cell: a full row, then the last row of ten books, then a full row again.
    void reusedCell() {
        QList<std::shared_ptr<ZVRBook>> books;
        for (int i = 0; i < 10; ++i) {
            auto b = std::make_shared<ZVRBook>();
            b->bookChineseTitle = QStringLiteral("书%1").arg(i);
            b->discountType = i == 9 ? 1 : 0;
            books << b;
        }
        struct Delegate : ZVRSubCatalogBookItemDelegate {
            void touchedImage(ZVRSubCatalogBookItemView *) override {}
        } delegate;
        ZVRSubCatalogBookItemCell cell;
        setFrame(&cell, QRectF(0, 0, 320, 142));
        cell.initTableViewCellContextWithBooks(books, 0, &delegate);
        for (int k = 0; k < 3; ++k) {
            QCOMPARE(frame(cell.tile(k)), cell.getFrameByColumn(3, k + 1));
            QVERIFY(isHidden(cell.tile(k)->discountImageView()));
        }
        cell.initTableViewCellContextWithBooks(books, 3, &delegate);
        QCOMPARE(cell.tile(0)->titleLabel()->text(), QStringLiteral("书9"));
        QVERIFY(!isHidden(cell.tile(0)->discountImageView()));
        for (int k = 1; k < 3; ++k) {
            QVERIFY(isHidden(cell.tile(k)));
            QVERIFY(!cell.tile(k)->delegate());
        }
        // A row past the last book and an empty list change nothing.
        cell.initTableViewCellContextWithBooks(books, 4, &delegate);
        cell.initTableViewCellContextWithBooks({}, 0, &delegate);
        QCOMPARE(cell.tile(0)->titleLabel()->text(), QStringLiteral("书9"));
        cell.initTableViewCellContextWithBooks(books, 1, &delegate);
        for (int k = 0; k < 3; ++k) {
            QVERIFY(!isHidden(cell.tile(k)));
            QCOMPARE(cell.tile(k)->delegate(), &delegate);
            QCOMPARE(cell.tile(k)->titleLabel()->text(), QStringLiteral("书%1").arg(3 + k));
            // The mark of the discounted book does not stay on the tile.
            QVERIFY(isHidden(cell.tile(k)->discountImageView()));
        }
        // An empty title shows as a single space.
        books[4]->bookChineseTitle.clear();
        cell.initTableViewCellContextWithBooks(books, 1, &delegate);
        QCOMPARE(cell.tile(1)->titleLabel()->text(), QStringLiteral(" "));
    }

    // The search bar waits above the rows; a drag that starts on a cover reveals it, the search
    // that finds nothing shows the notice and the results panel, cancel brings the list back.
    void searchInsideACategory() {
        showCatalogTab();
        auto *screen = openCategory(kPagedCatalog);
        QVERIFY(screen);
        TableView *table = screen->tableView();
        ZVRSubCatalogBookItemView *cover = rows(table).first()->tile(1);
        drag(cover->coverImageView(), QPoint(30, 30), QPointF(0, 120));
        QTRY_COMPARE(table->contentInset().top(), 0.0);
        QTRY_COMPARE(table->contentOffset().y(), 0.0);
        QVERIFY(screen->searchBar()->isVisible());
        QVERIFY(screen->searchCancelButton()->isVisible());

        const QStringList before = [&] {
            QStringList t;
            for (const auto &b : screen->model()->books())
                t << b->bookChineseTitle;
            return t;
        }();
        QTest::mouseClick(screen->searchBar()->textField(), Qt::LeftButton);
        QTest::keyClicks(screen->searchBar()->textField(), QStringLiteral("Alpha Zulu"));
        QTest::keyClick(screen->searchBar()->textField(), Qt::Key_Return);
        QTRY_VERIFY(screen->model()->isPanelShown());
        QVERIFY(screen->noResultView()->isVisible());
        QCOMPARE(child<Label>(screen->noResultView(), "noResultText")->text(),
                 QStringLiteral("在“测试分类”中没有搜索到相关结果..."));
        QCOMPARE(screen->tableView()->tableHeaderView()->height(), 93);
        ZVRCatalogSearchViewController *panel = screen->searchViewController();
        QVERIFY(panel && panel->view()->isVisible());
        // The panel lies right under the notice, over the rows, to the bottom.
        QCOMPARE(frame(panel->view()), QRectF(0, 44 + 93, 320, 568 - 44 - 93));
        QVERIFY(!table->bounces());
        QTRY_COMPARE(panel->tableView()->numberOfRowsInSection(0), 3);
        QCOMPARE(panel->tableView()->rowHeight(), 126.0);
        // A tile of the panel opens the book's detail page.
        auto *first = rows(panel->tableView()).first()->tile(0);
        QCOMPARE(frame(first).height(), 110.0);
        QTest::mouseClick(first->coverImageView(), Qt::LeftButton, {}, QPoint(20, 20));
        auto *detail = qobject_cast<ZVRBookDetailViewController *>(m_nav->topViewController());
        QVERIFY(detail);
        QCOMPARE(detail->book()->bookServerId, first->book()->bookServerId);
        m_nav->popViewController(false);

        QTest::mouseClick(screen->searchCancelButton(), Qt::LeftButton);
        QVERIFY(!panel->view()->isVisible());
        QVERIFY(!screen->noResultView()->isVisible());
        QVERIFY(screen->searchBar()->text().isEmpty());
        QVERIFY(table->bounces());
        QTRY_COMPARE(table->contentInset().top(), -44.0);
        QStringList after;
        for (const auto &b : screen->model()->books())
            after << b->bookChineseTitle;
        QCOMPARE(after, before);
        QCOMPARE(table->numberOfRowsInSection(0), 3);
    }

    // A category without books: the plain-text notice instead of the grid and its header.
    void emptyCategory() {
        showCatalogTab();
        auto *screen = openCategory(14);
        QVERIFY(screen);
        QTRY_VERIFY(screen->emptyLabel());
        QCOMPARE(screen->emptyLabel()->text(), QStringLiteral("该分类下没有数据。"));
        QVERIFY(screen->emptyLabel()->isVisible());
        QCOMPARE(frame(screen->emptyLabel()), QRectF(0, 60, 320, 40));
        QVERIFY(!screen->tableView()->tableHeaderView());
        QCOMPARE(screen->tableView()->numberOfRowsInSection(0), 0);
        // Back: the tab and the store's bar again.
        QTest::mouseClick(screen->navigationBar()->backButton(), Qt::LeftButton);
        QTRY_COMPARE(m_nav->topViewController(), m_store.data());
        QVERIFY(!m_store->isTabBarHidden());
    }

    // No network: the white notice, whose "返回" goes to the bookshelf; the network back
    // brings the tree.
    void offlineNotice() {
        platform::Reachability::setFakeStatus(0);
        showStore();
        QTest::mouseClick(m_store->customTabBarView()->secondButton(), Qt::LeftButton);
        QWidget *notice = m_catalog->noNetWorkView();
        QVERIFY(notice && notice->isVisible());
        QCOMPARE(m_world.server->requestCount(QStringLiteral("/SearchService.svc/GetCatalog")), 0);
        int shelf = 0;
        QObject watcher;
        platform::NotificationCenter::defaultCenter().addObserver(
            &watcher, QStringLiteral("goBookshelfView"),
            [&shelf](const platform::Notification &) { ++shelf; });
        QTest::mouseClick(child<Button>(notice, "noNetWorkButton"), Qt::LeftButton);
        QCOMPARE(shelf, 1);
        platform::Reachability::setFakeStatus(2);
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("updateStore"));
        QVERIFY(!notice->isVisible());
        QTRY_VERIFY(!m_catalog->catalogButtons().isEmpty());
    }

    // The title bar's buttons leave the store by the hub's notifications.
    void titleBarButtons_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("notification");
        QTest::newRow("个人中心") << QStringLiteral("settingButton")
                                  << QStringLiteral("goSettingView");
        QTest::newRow("书架") << QStringLiteral("bookshelfButton")
                              << QStringLiteral("goBookshelfView");
    }
    void titleBarButtons() {
        QFETCH(QString, button);
        QFETCH(QString, notification);
        showCatalogTab();
        QList<platform::Notification> seen;
        QObject watcher;
        platform::NotificationCenter::defaultCenter().addObserver(
            &watcher, notification, [&seen](const platform::Notification &n) { seen << n; });
        QTest::mouseClick(child<Button>(m_catalog->view(), button), Qt::LeftButton);
        QCOMPARE(seen.size(), 1);
        QVERIFY(seen.first().object.isNull());
    }
};

QTEST_MAIN(TestCatalogScreens)
#include "tst_catalogscreens.moc"

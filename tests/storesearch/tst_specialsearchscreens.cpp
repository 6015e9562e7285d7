// The special-offer tab, a topic's page and the store search as a reader uses them, in a phone
// window over the loopback web service: the page built from the topics the home tab leaves, a
// topic opened with its books loading more on a drag, a search typed into the bar with the keyboard
// moving it, a keyword to its book list, and the hub's store tabs and "goSearchView".
#include "Models/ZVRBook.h"
#include "Platform/Clock.h"
#include "Platform/ui/Animation.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/ImageCache.h"
#include "Platform/ui/Keyboard.h"
#include "Platform/ui/KeyboardFocus.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/Window.h"
#include "Services/ZVRDownloadManager.h"
#include "Utils/ZVRPlistUtil.h"
#include "Views/Search/ZVRSearchViewController.h"
#include "Views/Store/SpecialViewController.h"
#include "Views/Store/Tabbar/ALTabBarController.h"
#include "Views/Store/ZVRBookDetailViewController.h"
#include "Views/Store/ZVRDetailListCell.h"
#include "Views/Store/ZVRDetailListViewController.h"
#include "Views/Store/ZVRRecommendViewController.h"
#include "Views/Store/ZVRSubSpecialViewController.h"
#include "ZVRAppDelegate.h"
#include "ZVRRootViewController.h"

#include "../bookstore/StoreFixtures.h"

#include <QTest>

using namespace platform::ui;
using namespace storetest;
using zvrtest::LoopbackServer;
namespace SC = zvrtest::StoreCatalogue;

namespace {

template <typename T> T *child(QWidget *root, const QString &name) {
    return root->findChild<T *>(name);
}

} // namespace

class TestSpecialSearchScreens : public QObject {
    Q_OBJECT
    StoreWorld m_world;
    std::unique_ptr<Window> m_window;
    QPointer<NavigationController> m_nav;
    QPointer<ALTabBarController> m_store;
    QPointer<ZVRRecommendViewController> m_home;
    QPointer<SpecialViewController> m_special;
    LoopbackServer &server() { return *m_world.server; }

    // The store as the hub builds it: home, a place for the categories, search and special
    // offers; the special-offer tab waits from the start.
    void showStore() {
        m_window = std::make_unique<Window>();
        m_window->resize(320, 568);
        m_store = new ALTabBarController();
        m_home = new ZVRRecommendViewController(m_store);
        m_special = new SpecialViewController(m_store);
        m_store->setViewControllers(
            {m_home, new ViewController(m_store), new ZVRSearchViewController(m_store), m_special});
        m_special->view();
        m_nav = new NavigationController(m_store);
        m_window->setRootViewController(m_nav);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QTRY_VERIFY(m_home->model()->hasLoaded());
    }
    // A search screen pushed on its own, as "goSearchView" does.
    ZVRSearchViewController *showSearch() {
        m_window = std::make_unique<Window>();
        m_window->resize(320, 568);
        auto *search = new ZVRSearchViewController();
        m_nav = new NavigationController(search);
        m_window->setRootViewController(m_nav);
        m_window->show();
        m_window->activateWindow();
        [&] { QVERIFY(QTest::qWaitForWindowActive(m_window.get())); }();
        return search;
    }
    template <typename T> T *top() { return qobject_cast<T *>(m_nav->topViewController()); }
    void addTideBooks(int count) {
        for (int i = 0; i < count; ++i) {
            zvrtest::ServerBook b;
            b.id = 7001 + i;
            b.title = QStringLiteral("潮汐 %1").arg(i + 1);
            b.englishTitle = QStringLiteral("Tides %1").arg(i + 1);
            server().addBook(b);
        }
    }

private slots:
    void init() {
        QVERIFY(m_world.start());
        ImageCache::shared().reset();
        server().setKeywords(
            {QStringLiteral("小王子"), QStringLiteral("<i>Austen</i>"), QStringLiteral("双语")});
    }
    void cleanup() {
        m_window.reset();
        delete m_nav;
        ZVRDownloadManager::reset();
        m_world.stop();
    }

    // The tab fills itself once the home tab left its topics, and its taps open their screens.
    void specialTabFromTheHomePage() {
        showStore();
        QTRY_VERIFY(m_special->model()->contentHeight() > 0);
        m_store->setSelectedIndex(3);
        QWidget *v = m_special->view();
        QCOMPARE(child<Label>(v, "titleLabel")->text(), QStringLiteral("特价免费"));
        // Every special-price and free book of the shop window, nine of each.
        const auto special = m_special->tiles(1), free = m_special->tiles(2);
        QCOMPARE(special.size(), 9);
        QCOMPARE(free.size(), 9);
        QCOMPARE(frame(special.at(4)), QRectF(118, 200, 85, 165));
        QCOMPARE(frame(free.at(0)).y(), qreal(734));
        QCOMPARE(m_special->scrollview()->contentSize(), QSizeF(320, 1353));
        // The three topics the home strip did not show.
        QCOMPARE(m_special->topicViews().size(), 3);
        QCOMPARE(child<ScrollView>(v, "topicStrip")->contentSize().width(), qreal(530));
        QCOMPARE(frame(child<ScrollView>(v, "topicStrip")).y(), qreal(604));
        for (const auto *tile : special)
            QVERIFY(tile->book()->discountType != 0);
        QCOMPARE(free.first()->Oprice()->text(), QStringLiteral("免费"));

        // A free book's tile: its detail page.
        QTest::mouseClick(free.at(1)->bookimageview(), Qt::LeftButton, {}, QPoint(30, 40));
        QTRY_VERIFY(top<ZVRBookDetailViewController>());
        QCOMPARE(top<ZVRBookDetailViewController>()->book()->bookServerId,
                 m_special->model()->freeBook(1)->bookServerId);
        m_nav->popViewController(false);

        // "全部>>" of the special-price books: the list of kind 3.
        QTest::mouseClick(child<Button>(child<QWidget>(v, "specialTitle"), "allButton"),
                          Qt::LeftButton);
        QTRY_VERIFY(top<ZVRDetailListViewController>());
        QCOMPARE(top<ZVRDetailListViewController>()->model()->n(), 3);
        m_nav->popViewController(false);
        m_special->Freeallbook();
        QCOMPARE(top<ZVRDetailListViewController>()->model()->n(), 4);
        m_nav->popViewController(false);

        // A topic: its page with the topic's picture, text and books.
        m_special->topicViews().at(1)->tapped();
        auto *topic = top<ZVRSubSpecialViewController>();
        QVERIFY(topic);
        const auto expected = m_special->model()->topic(1);
        QCOMPARE(topic->model()->Sid(), expected->sid);
        QCOMPARE(topic->titleLabel()->text(), expected->name);
        QCOMPARE(topic->describeLabel()->text(), expected->describe);
        QTRY_VERIFY(!topic->model()->booksArray().isEmpty());
        QCOMPARE(server().lastRequest(QStringLiteral("/Node/Books")).json().value("id").toInteger(),
                 expected->sid);
    }

    // The home tab's topics open the same page.
    void homeTopicOpensItsPage() {
        showStore();
        m_home->topicViews().at(0)->tapped();
        auto *topic = top<ZVRSubSpecialViewController>();
        QVERIFY(topic);
        QCOMPARE(topic->model()->Sid(), SC::FirstTopicNode);
        QCOMPARE(topic->titleLabel()->text(), m_home->model()->topic(0)->name);
        topic->backToMainView();
        QTRY_COMPARE(m_nav->topViewController(), m_store.data());
    }

    // A topic of 25 books: ten, twenty, twenty-five as the reader drags past the end; the inset
    // follows the offset.
    void topicPageLoadsMore() {
        QList<qint64> ids;
        for (int i = 0; i < 25; ++i)
            ids.append(SC::bookId(i));
        server().setNode(900, ids);
        showStore();
        auto *topic = new ZVRSubSpecialViewController();
        topic->setSid(900);
        topic->setName(QStringLiteral("<b>二十五本</b>"));
        topic->setDescribe(
            QStringLiteral("第一行说明文字，足够长，长到要换行才能放下的一段专题介绍。"));
        topic->setUrl(server().baseUrl() + QStringLiteral("/images/topic310.png"));
        m_nav->pushViewController(topic, false);
        QCOMPARE(topic->titleLabel()->text(), QStringLiteral("<b>二十五本</b>"));
        auto *table = topic->tableview();
        QWidget *header = table->tableHeaderView();
        QVERIFY(topic->describeLabel()->height() > 15);
        QCOMPARE(header->height(), 155 + topic->describeLabel()->height());
        QTRY_COMPARE(topic->model()->booksArray().size(), 10);
        QTRY_VERIFY(table->tableFooterView());
        QCOMPARE(child<Label>(table->tableFooterView(), "moreLabel")->text(),
                 QStringLiteral("上拉显示更多"));
        for (int held : {20, 25}) {
            table->scriptedDragBy(QPointF(0, -6000), 8);
            QTRY_COMPARE(topic->model()->booksArray().size(), held);
        }
        QTRY_VERIFY(!table->tableFooterView());
        QCOMPARE(table->numberOfRowsInSection(0), 25);
        table->setContentOffset(QPointF(0, 10));
        QCOMPARE(table->contentInset().top(), qreal(-10));
        table->setContentOffset(QPointF(0, 300));
        QCOMPARE(table->contentInset().top(), qreal(-25));
        // A row opens its detail page.
        table->setContentOffset(QPointF(0, 0));
        QTest::qWait(10);
        auto *row = qobject_cast<ZVRDetailListCell *>(table->cellForRowAtIndexPath({0, 0}));
        QVERIFY(row);
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(200, 60));
        QTRY_VERIFY(top<ZVRBookDetailViewController>());
        QCOMPARE(top<ZVRBookDetailViewController>()->book()->bookServerId, SC::bookId(0));
    }

    // Keywords first; typing moves the bar up over a dimmed screen; the search shows its pages.
    void searchAsAReaderDoes() {
        addTideBooks(20);
        auto *search = showSearch();
        QTRY_COMPARE(search->tableView()->numberOfRowsInSection(0), 3);
        auto *table = search->tableView();
        QCOMPARE(child<Label>(table, "hotTitle")->text(), QStringLiteral("热门搜索图书:"));
        auto *kw = child<Label>(table->cellForRowAtIndexPath({0, 1}), "keywordLabel");
        QCOMPARE(kw->text(), QStringLiteral("<i>Austen</i>")); // plain text
        QCOMPARE(frame(search->searchBar()), QRectF(0, 44, 320, 40));
        QCOMPARE(frame(table), QRectF(0, 84, 320, 484));

        // The keyboard comes with the focus.
        QTest::mouseClick(search->searchBar()->textField(), Qt::LeftButton);
        QTRY_VERIFY(Keyboard::isShown());
        QCOMPARE(search->lastKeyboardAnimation(), 0.25);
        QCOMPARE(frame(search->searchBar()), QRectF(0, 0, 320, 40));
        QCOMPARE(frame(table), QRectF(0, 40, 320, 528));
        QVERIFY(!isHidden(search->dimmingView()));
        QVERIFY(isHidden(search->titleBar()));
        QVERIFY(search->searchBar()->showsCancelButton());
        QCOMPARE(search->searchBar()->cancelButton()->currentTitle(), QStringLiteral("取消"));

        // Return searches and puts the keyboard away.
        search->searchBar()->textField()->typeText(QStringLiteral("潮汐"));
        QTest::keyClick(search->searchBar()->textField(), Qt::Key_Return);
        QTRY_COMPARE(search->model()->booksArray().size(), 9);
        QTRY_VERIFY(!Keyboard::isShown());
        QCOMPARE(frame(search->searchBar()), QRectF(0, 44, 320, 40));
        QVERIFY(isHidden(search->dimmingView()));
        QVERIFY(!isHidden(search->titleBar()));
        QCOMPARE(table->numberOfRowsInSection(0), 9);
        QTRY_VERIFY(table->tableFooterView());
        QCOMPARE(child<Label>(table->tableFooterView(), "moreLabel")->text(),
                 QStringLiteral("上拉显示更多"));
        for (int held : {18, 20}) {
            table->scriptedDragBy(QPointF(0, -6000), 8);
            QTRY_COMPARE(search->model()->booksArray().size(), held);
        }
        QTRY_VERIFY(!table->tableFooterView());
        // A result opens its detail page.
        table->setContentOffset(QPointF(0, 0));
        QTest::qWait(10);
        auto *row = qobject_cast<ZVRDetailListCell *>(table->cellForRowAtIndexPath({0, 0}));
        QCOMPARE(row->Ctitlename()->text(), QStringLiteral("潮汐 1"));
        QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(200, 60));
        QTRY_VERIFY(top<ZVRBookDetailViewController>());
        m_nav->popViewController(false);
        table->setContentOffset(QPointF(0, 1500));

        // Cancel goes back to the hot keywords, and a keyword opens its book list.
        search->searchBar()->textField()->becomeFirstResponder();
        QTRY_VERIFY(search->searchBar()->showsCancelButton());
        QTest::mouseClick(search->searchBar()->cancelButton(), Qt::LeftButton);
        QTRY_COMPARE(table->numberOfRowsInSection(0), 3);
        QCOMPARE(server().requestCount(QStringLiteral("/Search/FrequencyKeywords")), 2);
        // The keywords show from their top, wherever the results were scrolled to.
        QCOMPARE(table->contentOffset(), QPointF(0, 0));
        QTRY_VERIFY(!search->searchBar()->showsCancelButton());
        auto *keywordRow = table->cellForRowAtIndexPath({0, 2});
        QTest::mouseClick(keywordRow, Qt::LeftButton, {}, QPoint(100, 20));
        QTRY_VERIFY(top<ZVRDetailListViewController>());
        auto *list = top<ZVRDetailListViewController>();
        QCOMPARE(list->model()->n(), 5);
        QCOMPARE(list->model()->searchwords(), QStringLiteral("双语"));
        QCOMPARE(list->titleLabel()->text(), QStringLiteral("搜索图书"));
    }

    // A result found and opened by keys alone: Return searches and takes the keyboard out of
    // the field; Tab goes from the field to 取消 (the on-screen keyboard and the veil go, the
    // button stays) and on to the results; Down and Return open the second result.
    void aResultIsOpenedByKeys() {
        addTideBooks(3);
        auto *search = showSearch();
        QTRY_COMPARE(search->tableView()->numberOfRowsInSection(0), 3);
        auto *table = search->tableView();
        QWidget *field = search->searchBar()->textField();
        Button *cancel = search->searchBar()->cancelButton();
        const auto focused = [this] { return KeyboardFocus::focusWidgetOf(m_window.get()); };
        const auto press = [&](Qt::Key key) {
            QWidget *to = focused();
            QTest::keyClick(to ? to : m_window.get(), key);
        };
        search->searchBar()->becomeFirstResponder();
        search->searchBar()->textField()->typeText(QStringLiteral("潮汐"));
        press(Qt::Key_Return);
        QTRY_COMPARE(search->model()->booksArray().size(), 3);
        QVERIFY(focused() != field);
        QTRY_VERIFY(isHidden(search->dimmingView()));

        for (int i = 0; i < 10 && focused() != field; ++i)
            press(Qt::Key_Tab);
        QCOMPARE(focused(), field);
        QTRY_VERIFY(!isHidden(search->dimmingView()));
        press(Qt::Key_Tab);
        QCOMPARE(focused(), static_cast<QWidget *>(cancel));
        QVERIFY(cancel->isVisible());
        QTRY_VERIFY(!Keyboard::isShown());
        QTRY_VERIFY(isHidden(search->dimmingView()));
        QCOMPARE(frame(search->searchBar()), QRectF(0, 44, 320, 40));
        QVERIFY(KeyboardFocus::mark());
        press(Qt::Key_Tab);
        QCOMPARE(focused(), static_cast<QWidget *>(table));
        QVERIFY(!cancel->isVisible());
        press(Qt::Key_Down);
        press(Qt::Key_Return);
        QTRY_VERIFY(top<ZVRBookDetailViewController>());
        QCOMPARE(top<ZVRBookDetailViewController>()->book()->bookChineseTitle,
                 QStringLiteral("潮汐 2"));
    }

    void searchWithoutResultShowsTheNotice() {
        auto *search = showSearch();
        QTRY_VERIFY(!search->model()->isLoading());
        QVERIFY(!search->noResultLabel());
        search->searchBar()->setText(QStringLiteral("没有这样的书"));
        search->searchBarSearchButtonClicked(search->searchBar());
        QTRY_VERIFY(search->noResultLabel());
        QCOMPARE(search->noResultLabel()->text(), QStringLiteral("非常抱歉，没有搜索到相关数据。"));
        QVERIFY(search->noResultLabel()->isVisible());
        QCOMPARE(search->tableView()->numberOfRowsInSection(0), 0);
        search->searchBar()->setText(QStringLiteral("书城"));
        search->searchBarSearchButtonClicked(search->searchBar());
        QTRY_COMPARE(search->tableView()->numberOfRowsInSection(0), 9);
        QVERIFY(!search->noResultLabel()->isVisible());
    }

    // No topic for thirty seconds: the tab says so instead of waiting for ever.
    void specialTabGivesUpWithTheNotice() {
        platform::ManualClock clock;
        platform::Clock::setCurrent(&clock);
        {
            SpecialViewController special;
            special.view();
            QVERIFY(special.model()->isPolling());
            clock.advance(ZVRSpecialModel::kGiveUpMs);
            QVERIFY(!special.model()->isPolling());
            QVERIFY(special.noticeLabel());
            QCOMPARE(special.noticeLabel()->text(), QStringLiteral("无法连接网络"));
            QVERIFY(!isHidden(special.noticeLabel()));
            QCOMPARE(server().requestCount(QStringLiteral("/SearchService.svc/GetBookList")), 0);
        }
        QCOMPARE(clock.pendingTimers(), 0);
        platform::Clock::setCurrent(nullptr);
    }

    // A long title is cut at the tail, never between the halves of a surrogate pair.
    void longTopicTitleIsCutWhole() {
        auto *topic = new ZVRSubSpecialViewController();
        topic->setSid(SC::FirstTopicNode);
        topic->setName(QStringLiteral("𝄞").repeated(40));
        showStore();
        m_nav->pushViewController(topic, false);
        const QStringList lines = topic->titleLabel()->displayedLines();
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().size() < 80);
        for (int i = 0; i < lines.first().size(); ++i) {
            const QChar c = lines.first().at(i);
            if (c.isHighSurrogate())
                QVERIFY(i + 1 < lines.first().size() && lines.first().at(i + 1).isLowSurrogate());
            if (c.isLowSurrogate())
                QVERIFY(i > 0 && lines.first().at(i - 1).isHighSurrogate());
        }
    }

    // The hub: the store's search and special-offer tabs, and "goSearchView".
    void hubAddsTheTabsAndPushesSearch() {
        ZVRPlistUtil::setUnconfiguredServerHost(server().baseUrl());
        auto delegate = std::make_unique<ZVRAppDelegate>();
        QVERIFY(delegate->run());
        ZVRRootViewController *hub = delegate->rootViewController();
        ALTabBarController *store = hub->storeTabBarController();
        const auto tabs = store->viewControllers();
        // Home, categories, the account's, special offers, the bookshelf's index, search.
        QCOMPARE(tabs.size(), 6);
        auto *searchTab =
            qobject_cast<ZVRSearchViewController *>(tabs.at(ZVRRootViewController::kSearchTab));
        QVERIFY(searchTab);
        QCOMPARE(searchTab->title(), QStringLiteral("搜索"));
        QCOMPARE(tabs.at(ZVRRootViewController::kSpecialTab), hub->specialview());
        QCOMPARE(hub->specialview()->title(), QStringLiteral("特价"));
        // The special-offer tab waits from the start.
        QVERIFY(hub->specialview()->model()->isPolling());

        // The bar's pictures select the two tabs.
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("exitBookshelf"));
        QCOMPARE(delegate->navigationController()->topViewController(), store);
        ALTabBarView *bar = store->customTabBarView();
        QTest::mouseClick(bar->searchButton(), Qt::LeftButton);
        QCOMPARE(store->selectedViewController(), searchTab);
        QCOMPARE(hub->currentTab(), ZVRRootViewController::kSearchTab);
        QTest::mouseClick(bar->SpecialButton(), Qt::LeftButton);
        QCOMPARE(store->selectedViewController(), hub->specialview());

        // "goSearchView" pushes a new search screen each time; the tab keeps its own.
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("goSearchView"));
        auto *pushed = qobject_cast<ZVRSearchViewController *>(
            delegate->navigationController()->topViewController());
        QVERIFY(pushed);
        QVERIFY(pushed != searchTab);
        QCOMPARE(hub->searchViewController(), pushed);
        QTRY_COMPARE(pushed->tableView()->numberOfRowsInSection(0), 3);
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("goSearchView"));
        QVERIFY(hub->searchViewController() != pushed);
        delegate.reset();
        ZVRPlistUtil::setUnconfiguredServerHost(QString());
    }
};

QTEST_MAIN(TestSpecialSearchScreens)
#include "tst_specialsearchscreens.moc"

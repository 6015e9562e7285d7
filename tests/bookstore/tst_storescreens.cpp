// The store's screens as a reader uses them, in a phone window over the loopback web service:
// the recommendation tab filled from the home page, a tile to the detail page, "全部>>" to a
// list that loads more on a drag, the detail page's buttons taking a copy, the banner carousel.
#include "Logic/Store/ZVRBannerCarousel.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRBookDownload.h"
#include "Platform/Clock.h"
#include "Platform/Reachability.h"
#include "Platform/ui/Animation.h"
#include "Platform/ui/ImageCache.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/PageControl.h"
#include "Platform/ui/TextView.h"
#include "Platform/ui/Window.h"
#include "Services/ZVRDownloadManager.h"
#include "Utils/ZVRFileManager.h"
#include "Views/Reading/ZVRReviewViewController.h"
#include "Views/Store/Tabbar/ALTabBarController.h"
#include "Views/Store/ZVRBannerView.h"
#include "Views/Store/ZVRBookDetailViewController.h"
#include "Views/Store/ZVRDetailListCell.h"
#include "Views/Store/ZVRDetailListViewController.h"
#include "Views/Store/ZVRRecommendViewController.h"

#include "StoreFixtures.h"

#include <QtTest>

using namespace platform::ui;
using platform::Clock;
using platform::ManualClock;
using namespace storetest;
using zvrtest::LoopbackServer;
namespace SC = zvrtest::StoreCatalogue;

namespace {

template <typename T> T *child(QWidget *root, const QString &name) {
    return root->findChild<T *>(name);
}

} // namespace

class TestStoreScreens : public QObject {
    Q_OBJECT
    StoreWorld m_world;
    std::unique_ptr<Window> m_window;
    QPointer<NavigationController> m_nav;
    QPointer<ALTabBarController> m_store;
    QPointer<ZVRRecommendViewController> m_home;

    // The store as the hub pushes it: a tab controller whose tab 0 is the home screen.
    void showStore() {
        m_window = std::make_unique<Window>();
        m_window->resize(320, 568);
        m_store = new ALTabBarController();
        m_home = new ZVRRecommendViewController(m_store);
        m_store->setViewControllers({m_home});
        m_nav = new NavigationController(m_store);
        m_window->setRootViewController(m_nav);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QTRY_VERIFY(m_home->model()->hasLoaded());
        QTRY_VERIFY(m_home->bannerViewController()->bannerView());
    }
    template <typename T> T *top() { return qobject_cast<T *>(m_nav->topViewController()); }

private slots:
    void init() {
        QVERIFY(m_world.start());
        ImageCache::shared().reset();
    }
    void cleanup() {
        m_window.reset();
        delete m_nav;
        ZVRDownloadManager::reset();
        Clock::setCurrent(nullptr);
        m_world.stop();
    }

    void homeTabShowsTheShopWindow() {
        showStore();
        QWidget *v = m_home->view();
        QCOMPARE(child<Label>(v, "titleLabel")->text(), QStringLiteral("推荐图书"));
        const auto tiles0 = m_home->tiles(1), tiles2 = m_home->tiles(2);
        QCOMPARE(tiles0.size(), 9);
        QCOMPARE(tiles2.size(), 9);
        for (int i = 0; i < 9; ++i) {
            QCOMPARE(frame(tiles0[i]), ZVRRecommendModel::tileFrame(1, i));
            QCOMPARE(frame(tiles2[i]), ZVRRecommendModel::tileFrame(2, i));
        }
        QCOMPARE(m_home->scrollview()->contentSize(), QSizeF(320, 1425));
        // The strip shows three of the six topics.
        QCOMPARE(m_home->topicViews().size(), 3);
        auto *strip = child<ScrollView>(v, "topicStrip");
        QCOMPARE(strip->contentSize().width(), qreal(530));
        QCOMPARE(ZVRSharedValues::shared().array->size(), 3);
        // Section 2's first tile: the newest book, priced by the tile table.
        const auto *newest = tiles2.first();
        QCOMPARE(newest->titlename()->text(), QStringLiteral("堂吉诃德"));
        QCOMPARE(newest->Nprice()->text(), QStringLiteral("限时免费"));
        QCOMPARE(newest->Oprice()->text(), QStringLiteral("$4.99"));
        QVERIFY(!isHidden(newest->blackline()));
        const auto *free = tiles2.at(3); // 2037: i % 4 == 0
        QCOMPARE(free->Oprice()->text(), QStringLiteral("免费"));
        QVERIFY(isHidden(free->blackline()));
        QVERIFY(free->Nprice()->text().isEmpty());
        // Covers come from the web service through the image cache.
        QTRY_VERIFY(!newest->bookimageview()->isLoading());
        QCOMPARE(newest->bookimageview()->imageURL().path(),
                 QStringLiteral("/images/cover%1.png").arg(SC::bookId(SC::BookCount - 1)));
        QVERIFY(!(newest->bookimageview()->image() ==
                  Image::named(QStringLiteral("defaultCover.png"))));
        // The carousel: three banners, dots, the timer running while the tab shows.
        auto *banner = m_home->bannerViewController()->bannerView();
        QCOMPARE(banner->bannerList().size(), 5);
        QCOMPARE(banner->pageControl()->numberOfPages(), 3);
        QCOMPARE(frame(banner->pageControl()).width(), qreal(38));
        QVERIFY(banner->carousel()->isTimerRunning());
        QCOMPARE(banner->scrollView()->contentOffset(), QPointF(320, 0));
    }

    // Server texts are shown as they are, never as mark-up.
    void serverTextIsPlainText() {
        zvrtest::ServerBook b;
        b.id = 5001;
        b.title = QStringLiteral("<b>粗体</b><img src=x>");
        b.author = QStringLiteral("A &amp; B");
        server().addBook(b);
        server().setNode(SC::RecommendedNode, {5001});
        showStore();
        const auto *tile = m_home->tiles(1).first();
        QCOMPARE(tile->titlename()->text(), b.title);
        QCOMPARE(tile->author()->text(), b.author);
    }

    void tileOpensTheDetailPage() {
        showStore();
        auto *tile = m_home->tiles(1).at(1);
        QTest::mouseClick(tile->bookimageview(), Qt::LeftButton, {}, QPoint(30, 40));
        QTRY_VERIFY(top<ZVRBookDetailViewController>());
        auto *detail = top<ZVRBookDetailViewController>();
        QCOMPARE(detail->book()->bookServerId, tile->book()->bookServerId);
        QVERIFY(m_store->isTabBarHidden());
        QCOMPARE(child<Label>(detail->view(), "chineseTitle")->text(),
                 tile->book()->bookChineseTitle);
        // Back: the home screen shows the store's bar again.
        detail->back();
        QTRY_COMPARE(m_nav->topViewController(), m_store.data());
        QVERIFY(!m_store->isTabBarHidden());
    }

    // "全部>>" of the new books: the list of the whole section, sixteen at a time.
    void allButtonOpensTheListThatLoadsMore() {
        showStore();
        auto *strip = child<QWidget>(m_home->view(), "sectionTitle2");
        QTest::mouseClick(child<Button>(strip, "allButton"), Qt::LeftButton);
        QTRY_VERIFY(top<ZVRDetailListViewController>());
        auto *list = top<ZVRDetailListViewController>();
        QCOMPARE(list->titleLabel()->text(), QStringLiteral("新书上架"));
        QTRY_COMPARE(list->model()->booksArray().size(), 16);
        QCOMPARE(server().lastRequest(QStringLiteral("/Node/Books")).json().value("id").toInteger(),
                 SC::NewBooksNode);
        auto *table = list->tableview();
        QTRY_VERIFY(table->tableFooterView());
        QCOMPARE(child<Label>(table->tableFooterView(), "moreLabel")->text(),
                 QStringLiteral("上拉显示更多"));
        // The first row shows the newest book with its prices.
        auto *row = qobject_cast<ZVRDetailListCell *>(table->cellForRowAtIndexPath({0, 0}));
        QVERIFY(row);
        QCOMPARE(row->Ctitlename()->text(), QStringLiteral("堂吉诃德"));
        QCOMPARE(row->Etitlename()->text(), QStringLiteral("Don Quixote"));
        QCOMPARE(row->Nprice()->text(), QStringLiteral("限时免费"));
        QVERIFY(!isHidden(row->blackline()));
        // A drag past the end loads the rest.
        table->scriptedDragBy(QPointF(0, -4000), 8);
        QTRY_COMPARE(list->model()->booksArray().size(), SC::NewBooks);
        QTRY_VERIFY(!table->tableFooterView());
        QCOMPARE(table->numberOfRowsInSection(0), SC::NewBooks);
        // A row opens its detail page.
        table->setContentOffset(QPointF(0, 0));
        QTest::qWait(10);
        auto *first = table->cellForRowAtIndexPath({0, 0});
        QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(200, 60));
        QTRY_VERIFY(top<ZVRBookDetailViewController>());
        QCOMPARE(top<ZVRBookDetailViewController>()->book()->bookServerId,
                 SC::bookId(SC::BookCount - 1));
    }

    void listOfflineNoticeAndBack() {
        showStore();
        platform::Reachability::setFakeStatus(0);
        auto *list = new ZVRDetailListViewController();
        list->setN(4);
        m_nav->pushViewController(list, false);
        QVERIFY(!isHidden(list->blackView()));
        QVERIFY(isHidden(list->tableview()));
        platform::Reachability::setFakeStatus(2);
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("updateStore"));
        QVERIFY(isHidden(list->blackView()));
        QTRY_COMPARE(list->model()->booksArray().size(), 16);
        platform::Reachability::setFakeStatus(0);
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("updateStore"));
        QTest::mouseClick(child<Button>(list->blackView(), "noticeBackButton"), Qt::LeftButton);
        QTRY_COMPARE(m_nav->topViewController(), m_store.data());
        platform::Reachability::setFakeStatus(2);
    }

    // The detail page: the copy buttons as the tables say, and a trial taken by a click.
    void detailPageTakesTheTrial() {
        showStore();
        auto *detail = new ZVRBookDetailViewController();
        auto book = m_home->model()->recommendBook(1); // 2008: i = 7, free for a while
        detail->setBook(book);
        m_nav->pushViewController(detail, false);
        QCOMPARE(detail->priceLable()->text(), QStringLiteral("限时免费"));
        QCOMPARE(frame(detail->priceButton()).x(), qreal(20));
        QCOMPARE(detail->downloadLable()->text(), QStringLiteral("试读"));
        QCOMPARE(frame(detail->downloadButton()), QRectF(168, 119, 132, 32));
        QCOMPARE(child<Label>(detail->view(), "infoLine0")->text(),
                 QStringLiteral("作   者： ") + book->bookChineseAuthor);
        QTest::mouseClick(detail->downloadButton(), Qt::LeftButton);
        QTRY_COMPARE(alerts().count(), 1);
        QCOMPARE(alerts().topAlert()->title(), QStringLiteral("已添加至书架,跳转到书架"));
        QCOMPARE(detail->downloadLable()->text(), QStringLiteral("阅读试读"));
        // The cover was stored as the page showed it.
        const qint64 id = detail->model()->trialBook()->bookId;
        QVERIFY(QFile::exists(
            ZVRFileManager::getBookCoverFilePath(id, QStringLiteral("%1Image").arg(id))));
        Posts shelf(QStringLiteral("goBookshelfView"));
        QVERIFY(alerts().answer(QStringLiteral("确认")));
        QCOMPARE(shelf.seen.size(), 1);
        // "阅读试读" opens the trial in the reader.
        Posts reading(QStringLiteral("StartReadingEvent"));
        QTest::mouseClick(detail->downloadButton(), Qt::LeftButton);
        QCOMPARE(reading.seen.size(), 1);
        QCOMPARE(reading.seen.first().object.toMap().value("bookID").toString(),
                 QString::number(id));
    }

    // The detail page shows the two latest reviews; "撰写书评" opens the review screen with the
    // book and the total; a review published there shows first on the page once it is back.
    void detailPageReviewsAndTheReviewScreen() {
        showStore();
        m_world.signIn();
        auto *detail = new ZVRBookDetailViewController();
        detail->setBook(storeBook(SC::bookId(0), 0)); // three reviews in the shop window
        m_nav->pushViewController(detail, false);
        auto *table = detail->tableView();
        QTRY_COMPARE(table->numberOfRowsInSection(0), 6);
        const auto texts = [](QWidget *w) {
            QStringList out;
            for (const Label *l : w->findChildren<Label *>())
                out << l->text();
            return out;
        };
        const QStringList first = texts(table->cellForRowAtIndexPath({0, 4}));
        QVERIFY2(first.contains(QStringLiteral("读者甲")), qPrintable(first.join('|')));
        QVERIFY(first.contains(QStringLiteral("第三次重读，依然感动。\nA book to return to.")));

        QTest::mouseClick(detail->showBookReviewButton(), Qt::LeftButton);
        QTRY_VERIFY(top<ZVRReviewViewController>());
        auto *reviews = top<ZVRReviewViewController>();
        QCOMPARE(reviews->bookId, SC::bookId(0));
        QCOMPARE(reviews->countLabel()->text(), QStringLiteral("(共3条)"));
        QTRY_COMPARE(reviews->tableView()->numberOfRowsInSection(0), 3);
        QTest::mouseClick(reviews->mainBodyText(), Qt::LeftButton);
        reviews->mainBodyText()->typeText(QStringLiteral("新写的书评"));
        QTest::mouseClick(reviews->buttonText1(), Qt::LeftButton);
        QTRY_VERIFY(alerts().topAlert());
        QCOMPARE(alerts().topAlert()->message(), QStringLiteral("评论成功"));
        QVERIFY(alerts().answer(QStringLiteral("确定")));
        QTRY_COMPARE(m_nav->topViewController(), detail);
        QTRY_COMPARE(detail->model()->reviewTotal(), 4);
        QCOMPARE(detail->model()->reviews().value(0).comment, QStringLiteral("新写的书评"));
        QTRY_VERIFY(
            texts(table->cellForRowAtIndexPath({0, 4})).contains(QStringLiteral("新写的书评")));
    }

    void detailAbstractExpands() {
        showStore();
        auto book = m_home->model()->recommendBook(0);
        book->bookChineseAbstract = QString(400, QChar(0x5b57));
        auto *detail = new ZVRBookDetailViewController();
        detail->setBook(book);
        m_nav->pushViewController(detail, false);
        auto *table = detail->tableView();
        QCOMPARE(table->rectForRowAtIndexPath({0, 2}).height(), qreal(85));
        auto *toggle = child<Button>(table->cellForRowAtIndexPath({0, 2}), "abstractToggle");
        QVERIFY(toggle);
        QCOMPARE(toggle->currentTitle(), QStringLiteral("展开全部"));
        QTest::mouseClick(toggle, Qt::LeftButton);
        QTRY_VERIFY(table->rectForRowAtIndexPath({0, 2}).height() > 200);
        toggle = child<Button>(table->cellForRowAtIndexPath({0, 2}), "abstractToggle");
        QCOMPARE(toggle->currentTitle(), QStringLiteral("收起"));
    }

    // A click on a dot moves the carousel there; the timer goes on from that page.
    void carouselDotsAndTimer() {
        ManualClock clock;
        Clock::setCurrent(&clock);
        showStore();
        auto *banner = m_home->bannerViewController()->bannerView();
        auto *dots = banner->pageControl();
        QCOMPARE(dots->currentPage(), 0);
        clock.advance(5000);
        QTRY_COMPARE(banner->currentPage(), 2);
        QCOMPARE(dots->currentPage(), 1);
        QCOMPARE(banner->scrollView()->contentOffset().x(), qreal(640));
        // Leaving the tab stops the timer; coming back starts it.
        auto *detail = new ZVRBookDetailViewController();
        detail->setBook(m_home->model()->recommendBook(0));
        m_nav->pushViewController(detail, false);
        QVERIFY(!banner->carousel()->isTimerRunning());
        clock.advance(20000);
        QCOMPARE(banner->currentPage(), 2);
        m_nav->popViewController(false);
        QVERIFY(banner->carousel()->isTimerRunning());
        clock.advance(5000);
        QCOMPARE(banner->currentPage(), 3);
        clock.advance(5000);
        // Through the copy of the first banner back to page 1.
        QCOMPARE(banner->currentPage(), 1);
        QCOMPARE(banner->scrollView()->contentOffset().x(), qreal(320));
        // A click right of the current dot: the next banner.
        QTest::mouseClick(dots, Qt::LeftButton, {}, QPoint(int(frame(dots).width()) - 2, 6));
        QCOMPARE(banner->currentPage(), 2);
        QVERIFY(banner->carousel()->isTimerRunning());
    }

    // A banner of a book opens its detail page; the loaded pages carry their tags.
    void bannerOpensItsBook() {
        showStore();
        auto *banner = m_home->bannerViewController()->bannerView();
        auto *page = qobject_cast<ZVRBannerContentView *>(
            viewWithTag(banner->scrollView()->contentView(), 2));
        QVERIFY(page);
        QCOMPARE(page->bannerParam().bannerId, SC::FirstBanner);
        QTest::mouseClick(page, Qt::LeftButton, {}, QPoint(100, 50));
        QTRY_VERIFY(top<ZVRBookDetailViewController>());
        QCOMPARE(top<ZVRBookDetailViewController>()->book()->bookServerId, SC::bookId(1));
    }

private:
    LoopbackServer &server() { return *m_world.server; }
};

QTEST_MAIN(TestStoreScreens)
#include "tst_storescreens.moc"

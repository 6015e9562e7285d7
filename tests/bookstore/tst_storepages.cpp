// The store's book lists, web pages and book detail page without widgets, and taking a book onto
// the device: paging against the loopback web service, the detail page's state tables, and
// copies taken through to the real store, the book's files and a finished download.
#include "Logic/Reading/ZVRTrialBar.h"
#include "Logic/Store/ZVRBookDetailModel.h"
#include "Logic/Store/ZVRBookListModel.h"
#include "Logic/Store/ZVRBookTaker.h"
#include "Logic/Store/ZVRCogradientModel.h"
#include "Logic/Store/ZVRStorePageModel.h"
#include "Models/Requests/ZVRBookListRequest.h"
#include "Models/Requests/ZVRBookState.h"
#include "Models/ZVRBookDownload.h"
#include "Models/ZVRBookMark.h"
#include "Models/ZVRCurrentBookState.h"
#include "Models/ZVRPurchaseData.h"
#include "Platform/Analytics.h"
#include "Platform/PaymentQueue.h"
#include "Platform/Reachability.h"
#include "Services/ZVRDownloadManager.h"
#include "Services/ZVRIAPManager.h"
#include "Services/ZVRKeptReceipts.h"
#include "Utils/ZVRDataBase.h"
#include "Utils/ZVREventManager.h"
#include "Utils/ZVRFileManager.h"

#include "StoreFixtures.h"

#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>

using namespace storetest;
using zvrtest::Fault;
using zvrtest::LoopbackServer;
namespace SC = zvrtest::StoreCatalogue;

Q_DECLARE_METATYPE(ZVRCopyButton)

namespace {

ZVRDBAction &db() {
    return ZVRDBAction::sharedDBAction();
}

// The detail page's screen, as far as its rules need one.
struct Page : ZVRBookDetailView {
    bool top = true;
    bool placeholder = false;
    QImage cover;
    Page() : cover(75, 100, QImage::Format_RGB32) { cover.fill(QColor(40, 120, 200)); }
    bool isTopOfNavigationStack() const override { return top; }
    QImage coverImage(bool *isPlaceholder) const override {
        if (isPlaceholder)
            *isPlaceholder = placeholder;
        return cover;
    }
};

ZVRCopyButton button(const QString &text, bool visible, bool enabled, qreal x,
                     bool opensReader = false) {
    ZVRCopyButton b;
    b.text = text;
    b.visible = visible;
    b.enabled = enabled;
    b.x = x;
    b.opensReader = opensReader;
    return b;
}

// The server record of a book of the shop window, as the store screens receive it.
std::shared_ptr<ZVRBook> shopBook(LoopbackServer &server, int index) {
    const zvrtest::ServerBook b = server.book(SC::bookId(index));
    QJsonObject o{
        {"bookId", b.id},
        {"title", b.title},
        {"englishTitle", b.englishTitle},
        {"author", b.author},
        {"bookAbstract", b.abstract},
        {"priceUSD", b.priceUSD},
        {"discountType", b.discountType},
        {"discountPriceUSD", b.discountPriceUSD},
        {"bookThumbnailURL", server.baseUrl() + QStringLiteral("/images/cover%1.png").arg(b.id)}};
    return ZVRBook::initWithJSONDictionary(o);
}

int storedCopies(qint64 serverId) {
    int n = 0;
    for (qint64 id = 0; id <= db().getMaxBookID(); ++id)
        if (auto b = db().queryBookByID(id); b && b->bookServerId == serverId)
            ++n;
    return n;
}

int storedState(qint64 id) {
    const auto b = db().queryBookByID(id);
    return b && b->bookDownload ? b->bookDownload->downloadState : -1;
}

QString coverFile(qint64 id) {
    return ZVRFileManager::getBookCoverFilePath(id, QStringLiteral("%1Image").arg(id));
}

} // namespace

class TestStorePages : public QObject {
    Q_OBJECT
    StoreWorld m_world;
    LoopbackServer &server() { return *m_world.server; }

    // A detail page model made and loaded as the screen does.
    std::unique_ptr<ZVRBookDetailModel> openPage(const std::shared_ptr<ZVRBook> &book, Page &page) {
        auto model = std::make_unique<ZVRBookDetailModel>(book, &page);
        model->setMaxAbstractHeight(30);
        model->viewDidLoad();
        model->viewWillAppear();
        return model;
    }
    // The copy of the page once its download finished (state 4 on the page and in the store).
    bool waitDownloaded(ZVRBookDetailModel &model, int tag) {
        const auto copy = [&] {
            return tag == ZVRBookDetailModel::kFullCopyTag ? model.officialBook()
                                                           : model.trialBook();
        };
        return QTest::qWaitFor(
            [&] {
                return copy()->bookDownload && copy()->bookDownload->downloadState == 4 &&
                       storedState(copy()->bookId) == 4;
            },
            15000);
    }

private slots:
    void init() { QVERIFY(m_world.start()); }
    void cleanup() {
        ZVRDownloadManager::reset();
        platform::Reachability::setFakeStatus(2);
        m_world.stop();
    }

    // ---- Book lists ----

    void listKinds_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QJsonObject>("body"); // the keys besides the device fields
        QTest::addColumn<QString>("title");
        QTest::newRow("1 recommended")
            << 1 << "/Node/Books"
            << QJsonObject{{"id", SC::RecommendedNode}, {"start", 1}, {"rows", 16}} << "编辑推荐";
        QTest::newRow("2 new books")
            << 2 << "/Node/Books"
            << QJsonObject{{"id", SC::NewBooksNode}, {"start", 1}, {"rows", 16}} << "新书上架";
        QTest::newRow("3 special price")
            << 3 << "/SearchService.svc/GetBookList"
            << QJsonObject{{"type", 2}, {"start", 1}, {"maximumSize", 16}} << "特价图书";
        QTest::newRow("4 free") << 4 << "/SearchService.svc/GetBookList"
                                << QJsonObject{{"type", 4}, {"start", 1}, {"maximumSize", 16}}
                                << "免费图书";
        QTest::newRow("5 a keyword")
            << 5 << "/SearchService.svc/GetBookList"
            << QJsonObject{{"type", 0}, {"start", 1}, {"maximumSize", 16}, {"searchKey", "Austen"}}
            << "搜索图书";
        QTest::newRow("9 counts as a keyword")
            << 9 << "/SearchService.svc/GetBookList"
            << QJsonObject{{"type", 0}, {"start", 1}, {"maximumSize", 16}, {"searchKey", "Austen"}}
            << "搜索图书";
    }
    void listKinds() {
        QFETCH(int, n);
        QFETCH(QString, path);
        QFETCH(QJsonObject, body);
        QFETCH(QString, title);
        ZVRBookListModel model;
        model.setN(n);
        model.setSid(n == 1 ? SC::RecommendedNode : SC::NewBooksNode);
        model.setName0(QStringLiteral("编辑推荐"));
        model.setName1(QStringLiteral("新书上架"));
        model.setSearchwords(QStringLiteral("Austen"));
        QCOMPARE(model.title(), title);
        QSignalSpy books(&model, &ZVRBookListModel::booksChanged);
        model.start();
        QVERIFY(model.isLoadingFirstPage());
        QTRY_VERIFY(!model.isLoadingFirstPage());
        QVERIFY(!model.booksArray().isEmpty());
        QJsonObject sent = server().lastRequest(path).json();
        sent.remove("deviceType");
        sent.remove("deviceToken");
        QCOMPARE(sent, body);
        QVERIFY(server().lastRequest(path).hasHeader("Cookie"));
    }

    // Paging: the next page only while fewer books are held than the total.
    void listPaging_data() {
        QTest::addColumn<int>("books");
        QTest::addColumn<bool>("withTotal");
        QTest::addColumn<bool>("moreAfterFirst");
        QTest::addColumn<int>("pages");
        QTest::newRow("16 of 16") << 16 << true << false << 1;
        QTest::newRow("17 of 17") << 17 << true << true << 2;
        QTest::newRow("40 of 40") << 40 << true << true << 3;
        QTest::newRow("no total") << 20 << false << false << 1;
    }
    void listPaging() {
        QFETCH(int, books);
        QFETCH(bool, withTotal);
        QFETCH(bool, moreAfterFirst);
        QFETCH(int, pages);
        QList<qint64> ids;
        for (int i = 0; i < books; ++i)
            ids.append(SC::bookId(i));
        server().setNode(900, ids);
        if (!withTotal) {
            QJsonArray first;
            for (int i = 0; i < 16; ++i)
                first.append(QJsonObject{{"bookId", SC::bookId(i)}});
            server().inject(QStringLiteral("/Node/Books"),
                            Fault::replyWith(QJsonObject{{"errorCode", 0}, {"books", first}}));
        }
        ZVRBookListModel model;
        model.setN(1);
        model.setSid(900);
        model.start();
        QTRY_VERIFY(!model.isLoadingFirstPage());
        QCOMPARE(model.booksArray().size(), 16);
        QCOMPARE(model.hasMore(), moreAfterFirst);
        // A drag that does not pass the end asks nothing.
        QVERIFY(!model.scrollViewDidEndDragging(1000, 1920, 524));
        int asked = 1;
        while (model.hasMore()) {
            const int held = int(model.booksArray().size());
            QVERIFY(model.scrollViewDidEndDragging(held * 120 - 523, held * 120, 524));
            QVERIFY(model.isLoadingMore());
            // A second drag while the page is on its way asks nothing more.
            QVERIFY(!model.scrollViewDidEndDragging(held * 120, held * 120, 524));
            ++asked;
            QTRY_VERIFY(!model.isLoadingMore());
            QCOMPARE(server().lastRequest(QStringLiteral("/Node/Books")).json().value("start"),
                     QJsonValue(held + 1));
        }
        QCOMPARE(asked, pages);
        QCOMPARE(model.booksArray().size(), withTotal ? books : 16);
        QVERIFY(!model.scrollViewDidEndDragging(99999, 100, 524));
        QCOMPARE(server().requestCount(QStringLiteral("/Node/Books")), pages);
    }

    // A next page that fails shows its message, keeps the books, and a later drag asks again.
    void listFailedPageThenRetry() {
        ZVRBookListModel model;
        model.setN(2);
        model.setSid(SC::NewBooksNode);
        model.start();
        QTRY_VERIFY(!model.isLoadingFirstPage());
        server().inject(QStringLiteral("/Node/Books"), Fault::errorCode(5));
        QVERIFY(model.scrollViewDidEndDragging(2000, 1920, 524));
        QTRY_VERIFY(!model.isLoadingMore());
        QCOMPARE(model.booksArray().size(), 16);
        QCOMPARE(alerts().history().size(), 1);
        QCOMPARE(alerts().history().first().message, QStringLiteral("未知服务器错误"));
        QVERIFY(model.hasMore());
        QVERIFY(model.scrollViewDidEndDragging(2000, 1920, 524));
        QTRY_COMPARE(model.booksArray().size(), SC::NewBooks);
        QCOMPARE(server().requests(QStringLiteral("/Node/Books")).at(2).json().value("start"),
                 QJsonValue(17));
    }

    // "updateStore" starts over from the first page; a page still on its way is dropped.
    void listRestartsOnUpdateStore() {
        ZVRBookListModel model;
        model.setN(3);
        model.start();
        QTRY_VERIFY(!model.isLoadingFirstPage());
        QVERIFY(model.scrollViewDidEndDragging(2000, 1920, 524));
        QTRY_COMPARE(model.booksArray().size(), 20);
        server().inject(QStringLiteral("/SearchService.svc/GetBookList"), Fault::delay(400));
        QVERIFY(model.scrollViewDidEndDragging(99999, 100, 524) == false);
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("updateStore"));
        QVERIFY(model.isLoadingFirstPage());
        QCOMPARE(model.booksArray().size(), 0);
        // A second restart while the first page is on its way replaces it.
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("updateStore"));
        QTRY_VERIFY(!model.isLoadingFirstPage());
        QTest::qWait(500); // the dropped answer, if it was sent, has arrived by now
        QCOMPARE(model.booksArray().size(), 16);
        QCOMPARE(model.request().start, 1);
    }

    void listOfflineThenOnline() {
        platform::Reachability::setFakeStatus(0);
        ZVRBookListModel model;
        model.setN(4);
        QSignalSpy offline(&model, &ZVRBookListModel::offlineChanged);
        model.start();
        QVERIFY(model.isOffline());
        QCOMPARE(offline.count(), 1);
        QCOMPARE(server().requestCount(QStringLiteral("/SearchService.svc/GetBookList")), 0);
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("updateStore"));
        QCOMPARE(server().requestCount(QStringLiteral("/SearchService.svc/GetBookList")), 0);
        platform::Reachability::setFakeStatus(2);
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("updateStore"));
        QVERIFY(!model.isOffline());
        QTRY_COMPARE(model.booksArray().size(), 16);
    }

    // ---- Store web pages ----

    void webPageAddresses_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://store.example/autumn.html?x=1" << true;
        QTest::newRow("http to loopback") << "http://127.0.0.1:8080/page" << true;
        QTest::newRow("http to localhost") << "http://localhost/page" << true;
        QTest::newRow("http elsewhere") << "http://store.example/page" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("a custom scheme") << "zevrin://open?book=1" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("data") << "data:text/html,<b>x</b>" << false;
        QTest::newRow("resources") << "qrc:/config/Info.plist" << false;
        QTest::newRow("user in the address") << "https://user:pw@store.example/" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("no scheme") << "store.example/page" << false;
    }
    void webPageAddresses() {
        QFETCH(QString, address);
        QFETCH(bool, opened);
        ZVRStorePageModel model;
        model.setTargetUrl(address);
        const QUrl url = model.start();
        QCOMPARE(!url.isEmpty(), opened);
        QCOMPARE(alerts().history().size(), opened ? 0 : 1);
        if (!opened) {
            QCOMPARE(alerts().history().first().title, QStringLiteral("提示"));
            QCOMPARE(alerts().history().first().message, QStringLiteral("打开网页失败!"));
            QCOMPARE(alerts().history().first().buttons, QStringList({"确定"}));
        }
    }

    void webPageSpinner() {
        ZVRStorePageModel model;
        QSignalSpy spinner(&model, &ZVRStorePageModel::spinnerChanged);
        model.webViewDidStartLoad();
        QVERIFY(model.isSpinnerShown());
        model.webViewDidFinishLoad();
        QVERIFY(!model.isSpinnerShown());
        model.webViewDidStartLoad();
        model.webViewDidFailLoad();
        QVERIFY(!model.isSpinnerShown());
        QCOMPARE(alerts().history().size(), 1);
        // Leaving during a load: its spinner goes, its later reports change nothing.
        model.webViewDidStartLoad();
        model.leave();
        QVERIFY(!model.isSpinnerShown());
        model.webViewDidStartLoad();
        model.webViewDidFailLoad();
        QVERIFY(!model.isSpinnerShown());
        QCOMPARE(alerts().history().size(), 1);
        QCOMPARE(spinner.count(), 6);
    }

    // ---- The detail page's tables ----

    void detailButtons_data() {
        QTest::addColumn<int>("paid");
        QTest::addColumn<int>("full");
        QTest::addColumn<int>("trial");
        QTest::addColumn<int>("price"); // 0 free, 1 priced 1.99, 2 free for a while
        QTest::addColumn<ZVRCopyButton>("fullButton");
        QTest::addColumn<ZVRCopyButton>("trialButton");
        const auto hiddenTrial = [](const QString &text, bool enabled, bool reader = false) {
            return button(text, false, enabled, 168, reader);
        };
        QTest::newRow("ownership not known: neither")
            << -1 << 0 << 0 << 1 << button("$1.99", false, true, 20) << hiddenTrial("试读", true);
        QTest::newRow("not owned, priced") << 0 << 0 << 0 << 1 << button("$1.99", true, true, 20)
                                           << button("试读", true, true, 168);
        QTest::newRow("not owned, free") << 0 << 0 << 0 << 0 << button("免费", true, true, 20)
                                         << button("试读", true, true, 168);
        QTest::newRow("not owned, free for a while")
            << 0 << 0 << 0 << 2 << button("限时免费", true, true, 20)
            << button("试读", true, true, 168);
        QTest::newRow("owned: download, no trial")
            << 1 << 0 << 0 << 1 << button("下载", true, true, 168) << hiddenTrial("试读", true);
        QTest::newRow("waiting") << 0 << 1 << 0 << 1 << button("下载中", true, false, 20)
                                 << button("试读", true, true, 168);
        QTest::newRow("downloading")
            << 1 << 2 << 0 << 1 << button("下载中", true, false, 168) << hiddenTrial("试读", true);
        QTest::newRow("paused") << 1 << 3 << 0 << 1 << button("暂停下载", true, true, 168)
                                << hiddenTrial("试读", true);
        QTest::newRow("downloaded, not owned (free): read, no trial")
            << 0 << 4 << 0 << 0 << button("阅 读", true, true, 168, true)
            << hiddenTrial("试读", true);
        QTest::newRow("downloaded, owned")
            << 1 << 4 << 4 << 1 << button("阅 读", true, true, 168, true)
            << hiddenTrial("阅读试读", true, true);
        QTest::newRow("unpacked") << 1 << 6 << 0 << 1 << button("阅 读", true, true, 168, true)
                                  << hiddenTrial("试读", true);
        QTest::newRow("unpacking") << 0 << 5 << 0 << 0 << button("解压中", true, false, 20)
                                   << button("试读", true, true, 168);
        // A failed download is tried again by a tap; the trial stays at hand.
        QTest::newRow("failed (7), not owned")
            << 0 << 7 << 0 << 0 << button("下载失败", true, true, 20)
            << button("试读", true, true, 168);
        QTest::newRow("failed (7), owned")
            << 1 << 7 << 0 << 1 << button("下载失败", true, true, 168) << hiddenTrial("试读", true);
        QTest::newRow("failed (8)") << 0 << 8 << 0 << 1 << button("下载失败", true, false, 20)
                                    << button("试读", true, true, 168);
        QTest::newRow("trial waiting") << 0 << 0 << 1 << 1 << button("$1.99", true, true, 20)
                                       << button("下载中", true, false, 168);
        QTest::newRow("trial downloading") << 0 << 0 << 2 << 1 << button("$1.99", true, true, 20)
                                           << button("下载中", true, false, 168);
        QTest::newRow("trial paused") << 0 << 0 << 3 << 1 << button("$1.99", true, true, 20)
                                      << button("暂停下载", true, true, 168);
        QTest::newRow("trial downloaded") << 0 << 0 << 4 << 1 << button("$1.99", true, true, 20)
                                          << button("阅读试读", true, true, 168, true);
        QTest::newRow("trial unpacked") << 0 << 0 << 6 << 1 << button("$1.99", true, true, 20)
                                        << button("阅读试读", true, true, 168, true);
        QTest::newRow("trial unpacking") << 0 << 0 << 5 << 1 << button("$1.99", true, true, 20)
                                         << button("解压中", true, false, 168);
        QTest::newRow("trial failed") << 0 << 0 << 7 << 1 << button("$1.99", true, true, 20)
                                      << button("下载失败", true, true, 168);
    }
    void detailButtons() {
        QFETCH(int, paid);
        QFETCH(int, full);
        QFETCH(int, trial);
        QFETCH(int, price);
        QFETCH(ZVRCopyButton, fullButton);
        QFETCH(ZVRCopyButton, trialButton);
        const auto book = price == 0   ? storeBook(1, 0)
                          : price == 1 ? storeBook(1, 1.99)
                                       : storeBook(1, 2.99, 1, 0);
        const ZVRDetailButtons b = ZVRBookDetailModel::buttonsFor(paid, full, trial, *book);
        QCOMPARE(b.full.text, fullButton.text);
        QCOMPARE(b.full.visible, fullButton.visible);
        QCOMPARE(b.full.enabled, fullButton.enabled);
        QCOMPARE(b.full.x, fullButton.x);
        QCOMPARE(b.full.opensReader, fullButton.opensReader);
        QCOMPARE(b.trial.text, trialButton.text);
        QCOMPARE(b.trial.visible, trialButton.visible);
        QCOMPARE(b.trial.enabled, trialButton.enabled);
        QCOMPARE(b.trial.opensReader, trialButton.opensReader);
    }

    // What a press leads to, by button, account, price, network and ownership.
    void detailPress_data() {
        QTest::addColumn<int>("tag");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<double>("price");
        QTest::addColumn<int>("network");
        QTest::addColumn<int>("paid");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("road");
        using S = ZVRBookDetailModel::PressStep;
        using R = ZVRBookDetailModel::Road;
        QTest::newRow("free full copy, no account: sign in first")
            << 10 << false << 0.0 << 2 << 0 << int(S::AskLogin) << int(R::Take);
        QTest::newRow("free full copy, no account, offline: sign in first")
            << 10 << false << 0.0 << 0 << 0 << int(S::AskLogin) << int(R::Take);
        QTest::newRow("trial, no account: taken")
            << 20 << false << 0.0 << 2 << 0 << int(S::Go) << int(R::Take);
        QTest::newRow("free full copy, signed in: taken")
            << 10 << true << 0.0 << 2 << 0 << int(S::Go) << int(R::Take);
        QTest::newRow("paid, not owned: bought")
            << 10 << true << 1.99 << 2 << 0 << int(S::Go) << int(R::Buy);
        QTest::newRow("paid, no account: bought")
            << 10 << false << 1.99 << 2 << 0 << int(S::Go) << int(R::Buy);
        QTest::newRow("paid, ownership unknown: bought")
            << 10 << true << 1.99 << 2 << -1 << int(S::Go) << int(R::Buy);
        QTest::newRow("paid, owned: taken")
            << 10 << true << 1.99 << 2 << 1 << int(S::Go) << int(R::Take);
        QTest::newRow("paid book's trial: taken")
            << 20 << true << 1.99 << 2 << 0 << int(S::Go) << int(R::Take);
        QTest::newRow("offline") << 20 << true << 1.99 << 0 << 0 << int(S::NoNetwork)
                                 << int(R::Take);
        QTest::newRow("mobile data")
            << 10 << true << 1.99 << 1 << 0 << int(S::AskMobileData) << int(R::Buy);
        QTest::newRow("an unknown network state")
            << 20 << true << 1.99 << 7 << 0 << int(S::Nothing) << int(R::Take);
        QTest::newRow("paid on this device already: taken, never bought again")
            << 10 << false << 1.99 << 2 << -2 << int(S::Go) << int(R::Take);
    }
    void detailPress() {
        QFETCH(int, tag);
        QFETCH(bool, signedIn);
        QFETCH(double, price);
        QFETCH(int, network);
        QFETCH(int, paid);
        QFETCH(int, step);
        QFETCH(int, road);
        QCOMPARE(int(ZVRBookDetailModel::pressStep(tag, signedIn, price, network)), step);
        // -2 stands for "not owned, but paid on this device" (a stored receipt or copy).
        QCOMPARE(int(ZVRBookDetailModel::road(tag, price, paid == -2 ? 0 : paid, paid == -2)),
                 road);
    }

    void detailAbstract() {
        auto book = storeBook(1, 0);
        book->bookEnglishAbstract = QStringLiteral("An English abstract.");
        Page page;
        ZVRBookDetailModel model(book, &page);
        QCOMPARE(model.abstractText(), QStringLiteral("书籍简介:An English abstract."));
        book->bookChineseAbstract = QStringLiteral("中文简介");
        ZVRBookDetailModel chinese(book, &page);
        QCOMPARE(chinese.abstractText(), QStringLiteral("书籍简介:中文简介"));
        chinese.setMaxAbstractHeight(120);
        QCOMPARE(chinese.abstractHeight(), qreal(45));
        chinese.toggleAbstract();
        QCOMPARE(chinese.abstractHeight(), qreal(120));
        chinese.setMaxAbstractHeight(30);
        chinese.toggleAbstract();
        QCOMPARE(chinese.abstractHeight(), qreal(30));
    }

    // ---- Reviews ----

    // Each showing asks for the book's two latest reviews (start 0, two at most) and shows them
    // in the server's order with the total; showing the page again starts the list afresh.
    void detailReviews() {
        const auto book = shopBook(server(), 0); // three reviews in the shop window
        server().addReview(book->bookServerId, QStringLiteral("读者丁"), QStringLiteral("图书评论"),
                           QStringLiteral("Tom &amp; Jerry"),
                           QStringLiteral("2026-01-10 10:00:00"));
        const QString path = QStringLiteral("/SearchService.svc/GetBookReview");
        Page page;
        auto model = openPage(book, page);
        QVERIFY(model->isReviewQueryRunning());
        QSignalSpy changed(model.get(), &ZVRBookDetailModel::changed);
        QTRY_VERIFY(!model->isReviewQueryRunning());
        QVERIFY(changed.count() >= 1);
        const QJsonObject asked = server().lastRequest(path).json();
        QCOMPARE(asked.value("bookId").toInteger(), book->bookServerId);
        QCOMPARE(asked.value("start").toInt(), 0);
        QCOMPARE(asked.value("maximumSize").toInt(), 2);
        QCOMPARE(model->reviewTotal(), 4);
        QCOMPARE(model->reviews().size(), 2);
        QCOMPARE(model->reviews().at(0).reviewer, QStringLiteral("读者甲"));
        QCOMPARE(model->reviews().at(0).commentTime, QStringLiteral("2026-02-01 21:10:00"));
        QCOMPARE(model->reviews().at(0).title, QStringLiteral("图书评论"));
        QCOMPARE(model->reviews().at(0).comment,
                 QStringLiteral("第三次重读，依然感动。\nA book to return to."));
        QCOMPARE(model->reviews().at(1).reviewer, QStringLiteral("Reader B"));
        model->viewWillAppear();
        QCOMPARE(model->reviews().size(), 0);
        QTRY_COMPARE(model->reviews().size(), 2);
        QCOMPARE(server().requestCount(path), 2);
    }

    // A review list that cannot be read says so and changes nothing else: an owned full copy
    // keeps its "下载".
    void detailReviewFailureKeepsOwnership() {
        const QString account = m_world.signIn();
        const auto book = shopBook(server(), 1);
        server().grantBook(account, book->bookServerId);
        Page page;
        auto model = openPage(book, page);
        QTRY_COMPARE(model->alreadyPaid(), 1);
        QTRY_VERIFY(!model->isReviewQueryRunning());
        QCOMPARE(alerts().history().size(), 0);
        server().inject(QStringLiteral("/SearchService.svc/GetBookReview"), Fault::status(500));
        model->viewWillAppear();
        QTRY_VERIFY(!model->isReviewQueryRunning());
        QCOMPARE(alerts().history().size(), 1);
        QCOMPARE(alerts().history().first().message, QStringLiteral("请求服务器失败"));
        QCOMPARE(model->alreadyPaid(), 1);
        QCOMPARE(model->buttons().full.text, QStringLiteral("下载"));
        QVERIFY(model->reviews().isEmpty());
    }

    // A review's text on the page: character references become the characters they stand
    // for; anything that is not one stays as it came.
    void detailReviewText_data() {
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QString>("shown");
        QTest::newRow("named") << "Tom &amp; Jerry &lt;b&gt; &quot;x&quot; &apos;y&apos;"
                               << "Tom & Jerry <b> \"x\" 'y'";
        QTest::newRow("decimal and hex") << "&#8212;&#x4E66;&#X4e66;"
                                         << "—书书";
        QTest::newRow("a pair from one reference") << "&#128512;" << QStringLiteral("😀");
        QTest::newRow("unknown name") << "&foo; &AMP"
                                      << "&foo; &AMP";
        QTest::newRow("bare ampersands") << "AT&T & co&&amp;"
                                         << "AT&T & co&&";
        QTest::newRow("no semicolon nearby") << "&amp" + QString(20, u'x') + ";"
                                             << "&amp" + QString(20, u'x') + ";";
        QTest::newRow("not characters") << "&#0;&#xD800;&#1114112;&#9999999999;&#x;&#-5;&#7;"
                                        << "&#0;&#xD800;&#1114112;&#9999999999;&#x;&#-5;&#7;";
        QTest::newRow("line break kept") << "a&#10;b"
                                         << "a\nb";
    }
    void detailReviewText() {
        QFETCH(QString, comment);
        QFETCH(QString, shown);
        QCOMPARE(ZVRBookDetailModel::commentText(comment), shown);
    }

    // ---- Taking copies ----

    // A free full copy, signed in: stored, its cover and reading state written, downloaded, and
    // the page offers the bookshelf.
    void takeFreeCopy() {
        const QString account = m_world.signIn();
        Page page;
        Posts shelf(QStringLiteral("goBookshelfView"));
        const auto book = shopBook(server(), 0); // free
        auto model = openPage(book, page);
        model->setFromType(1);
        QTRY_COMPARE(model->alreadyPaid(), 0); // the ownership query's answer
        QCOMPARE(model->buttons().full.text, QStringLiteral("免费"));
        const qint64 expectedId = db().getMaxBookID() + 1;
        model->downloadButtonPressed(ZVRBookDetailModel::kFullCopyTag);
        QCOMPARE(model->lastPressedButtonTag(), 10);
        QCOMPARE(model->officialBook()->bookId, expectedId);
        QCOMPARE(model->buttons().full.text, QStringLiteral("下载中"));
        QVERIFY(!model->buttons().full.enabled);
        const auto stored = db().queryBookByServerID(book->bookServerId, 1);
        QVERIFY(stored);
        QCOMPARE(stored->bookId, expectedId);
        QVERIFY(QFile::exists(coverFile(expectedId)));
        const auto states = ZVRDataBase::share().queryDB(
            QStringLiteral("SELECT * FROM ZVRBookState WHERE bookID = ?"), {expectedId});
        QCOMPARE(states.size(), 1);
        QCOMPARE(states.first().value("serverBookId"), QString::number(book->bookServerId));
        QCOMPARE(states.first().value("accountID"), account);
        QVERIFY(!states.first().value("lastOprationTime").isEmpty());
        QVERIFY(waitDownloaded(*model, 10));
        QCOMPARE(model->buttons().full.text, QStringLiteral("阅 读"));
        QVERIFY(model->buttons().full.opensReader);
        QTRY_COMPARE(alerts().count(), 1);
        QCOMPARE(alerts().topAlert()->title(), QStringLiteral("已添加至书架,跳转到书架"));
        QCOMPARE(alerts().topAlert()->tag(), 20);
        QVERIFY(alerts().answer(QStringLiteral("确认")));
        QCOMPARE(shelf.seen.size(), 1);
        QCOMPARE(shelf.seen.first().userInfo.value("home").toString(), QStringLiteral("20"));
        // Reading it: the reader is asked for that copy.
        Posts reading(QStringLiteral("StartReadingEvent"));
        model->gotoReadingBook(10);
        QCOMPARE(reading.seen.first().object.toMap().value("bookID").toString(),
                 QString::number(expectedId));
    }

    // The trial of a priced book without an account: taken at once; the download is a trial's.
    void takeTrialCopy() {
        Page page;
        page.top = false; // another screen is on top: no question about the bookshelf
        const auto book = shopBook(server(), 1); // priced
        auto model = openPage(book, page);
        model->downloadButtonPressed(ZVRBookDetailModel::kTrialTag);
        QVERIFY(waitDownloaded(*model, 20));
        QCOMPARE(model->buttons().trial.text, QStringLiteral("阅读试读"));
        QCOMPARE(server().lastRequest(LoopbackServer::DownloadPath).json().value("type").toInt(),
                 2);
        QCOMPARE(db().queryBookByServerID(book->bookServerId, 2)->bookType, 2);
        QCOMPARE(alerts().count(), 0);
        QVERIFY(db().queryBookState(model->trialBook()->bookId, QStringLiteral("0")));
    }

    // Taking a copy again (a paused one, or a second press) updates the one stored copy.
    void secondTakeNotStoredTwice() {
        Page page;
        const auto book = shopBook(server(), 2);
        server().inject(LoopbackServer::DownloadPath, Fault::stallMidBody(1000),
                        LoopbackServer::Always);
        auto model = openPage(book, page);
        model->downloadButtonPressed(ZVRBookDetailModel::kTrialTag);
        const qint64 id = model->trialBook()->bookId;
        QTRY_COMPARE(storedState(id), 2);
        ZVRDownloadManager::share().stopDownloadingBook(id);
        QTRY_COMPARE(model->buttons().trial.text, QStringLiteral("暂停下载"));
        server().releaseStalls();
        server().clearFaults();
        model->downloadButtonPressed(ZVRBookDetailModel::kTrialTag);
        QCOMPARE(model->trialBook()->bookId, id);
        QCOMPARE(storedCopies(book->bookServerId), 1);
        // A second page of the same book takes the same copy too.
        Page other;
        auto second = openPage(book, other);
        QCOMPARE(second->trialBook()->bookId, id);
        second->downloadButtonPressed(ZVRBookDetailModel::kTrialTag);
        QCOMPARE(storedCopies(book->bookServerId), 1);
        QVERIFY(waitDownloaded(*model, 20));
    }

    // A press on a copy that is waiting or downloading already (a second tap before the page
    // redrew, a page drawn before the hub took the full copy of a trial) neither stores it again
    // nor starts a second download.
    void pressOnACopyBeingDownloadedStartsNothing() {
        m_world.signIn();
        Page page;
        const auto book = shopBook(server(), 3); // free for a while
        server().inject(LoopbackServer::DownloadPath, Fault::stallMidBody(1000),
                        LoopbackServer::Always);
        auto model = openPage(book, page);
        auto other = openPage(book, page); // drawn before the first press
        model->downloadButtonPressed(ZVRBookDetailModel::kFullCopyTag);
        QVERIFY(server().waitForRequests(LoopbackServer::DownloadPath, 1));
        const qint64 id = model->officialBook()->bookId;
        // A download started again is stopped (state 3) and started (state 2) at once.
        Posts states(ZVREventManager::BookDownloadStatusDidChangedNotification);
        model->downloadButtonPressed(ZVRBookDetailModel::kFullCopyTag);
        other->downloadButtonPressed(ZVRBookDetailModel::kFullCopyTag);
        QCOMPARE(storedCopies(book->bookServerId), 1);
        QCOMPARE(other->officialBook()->bookId, id);
        QCOMPARE(other->buttons().full.text, QStringLiteral("下载中"));
        QVERIFY(states.seen.isEmpty());
        QCOMPARE(ZVRDownloadManager::share().downloadingBookID(), id);
        QCOMPARE(server().requestCount(LoopbackServer::DownloadPath), 1);
        server().releaseStalls();
        server().clearFaults();
    }

    // The page computed its free ids when it loaded; the hub saved books meanwhile. The ids are
    // taken again at the moment of taking: nothing is overwritten, nothing is stored twice.
    void idsAreTakenAtTheMomentOfTaking() {
        m_world.signIn();
        Page page;
        const auto book = shopBook(server(), 3); // free for a while, with a trial
        auto model = openPage(book, page);
        const qint64 m = db().getMaxBookID();
        QCOMPARE(model->officialBook()->bookId, m + 1);
        QCOMPARE(model->trialBook()->bookId, m + 2);
        // Meanwhile: another book at m + 1, and this book's trial at m + 2.
        auto other = storeBook(777, 0, 0, 0, QStringLiteral("别的书"));
        other->bookId = m + 1;
        other->bookType = 1;
        QVERIFY(db().saveBook(*other));
        auto trial = book->copy();
        trial->bookId = m + 3;
        trial->bookType = 2;
        QVERIFY(db().saveBook(*trial));
        model->downloadButtonPressed(ZVRBookDetailModel::kFullCopyTag);
        const auto full = db().queryBookByServerID(book->bookServerId, 1);
        QVERIFY(full);
        // m + 1 is the other book's; the trial that held m + 3 is gone: the next free id.
        QCOMPARE(full->bookId, m + 2);
        QCOMPARE(db().queryBookByID(m + 1)->bookServerId, qint64(777));
        // Taking the full copy removed the trial stored meanwhile, found by its server id.
        QVERIFY(!db().queryBookByServerID(book->bookServerId, 2));
        QCOMPARE(storedCopies(book->bookServerId), 1);
        QCOMPARE(model->officialBook()->bookId, m + 2);
        QVERIFY(waitDownloaded(*model, 10));
    }

    // Taking the full copy removes the trial copy's data and files.
    void fullCopyRemovesTheTrial() {
        m_world.signIn();
        Page page;
        const auto book = shopBook(server(), 7); // free for a while, with a trial
        auto model = openPage(book, page);
        model->downloadButtonPressed(ZVRBookDetailModel::kTrialTag);
        QVERIFY(waitDownloaded(*model, 20));
        const qint64 trialId = model->trialBook()->bookId;
        QVERIFY(QFile::exists(coverFile(trialId)));
        QVERIFY(db().saveBookmark([&] {
            ZVRBookMark mark;
            mark.bookServerId = trialId; // the record's field for the book's local id
            mark.accountId = QStringLiteral("0");
            mark.edition = 1;
            return mark;
        }()));
        model->downloadButtonPressed(ZVRBookDetailModel::kFullCopyTag);
        QVERIFY(!db().queryBookByServerID(book->bookServerId, 2));
        QVERIFY(db().queryBookmark(trialId, QStringLiteral("0"), 1).isEmpty());
        // The trial's id was the highest: the full copy takes it, with its own record and cover.
        QCOMPARE(model->officialBook()->bookId, trialId);
        QCOMPARE(db().queryBookByID(trialId)->bookType, 1);
        QCOMPARE(model->buttons().trial.text, QStringLiteral("试读"));
        QVERIFY(waitDownloaded(*model, 10));
    }

    void freeFullCopyWithoutAccountAsksToSignIn() {
        Page page;
        Posts login(QStringLiteral("ShowLoginViewEvent"));
        auto model = openPage(shopBook(server(), 0), page);
        const qint64 before = db().getMaxBookID();
        model->downloadButtonPressed(ZVRBookDetailModel::kFullCopyTag);
        QCOMPARE(alerts().count(), 1);
        QCOMPARE(alerts().topAlert()->title(), QStringLiteral("请登录后使用"));
        QCOMPARE(alerts().topAlert()->tag(), 10);
        QVERIFY(alerts().answer(QStringLiteral("取消")));
        QCOMPARE(login.seen.size(), 0);
        model->downloadButtonPressed(ZVRBookDetailModel::kFullCopyTag);
        QVERIFY(alerts().answer(QStringLiteral("登录")));
        QCOMPARE(login.seen.size(), 1);
        QCOMPARE(db().getMaxBookID(), before);
    }

    void pressByNetwork() {
        Page page;
        auto model = openPage(shopBook(server(), 1), page);
        auto &shared = ZVRSharedValues::shared();
        shared.currentNetworkStatus = 0;
        model->downloadButtonPressed(ZVRBookDetailModel::kTrialTag);
        QCOMPARE(alerts().topAlert()->title(),
                 QStringLiteral("当前网络连接失败！请检查你的网络状态"));
        QVERIFY(alerts().answer(QStringLiteral("确定")));
        shared.currentNetworkStatus = 1;
        model->downloadButtonPressed(ZVRBookDetailModel::kTrialTag);
        QCOMPARE(alerts().topAlert()->title(),
                 QStringLiteral("检测到您正在使用3G网络，需要继续下载吗？"));
        QCOMPARE(alerts().topAlert()->buttonTitles(), QStringList({"继续", "取消"}));
        QVERIFY(alerts().answer(QStringLiteral("取消")));
        QVERIFY(!db().queryBookByServerID(model->book()->bookServerId, 2));
        model->downloadButtonPressed(ZVRBookDetailModel::kTrialTag);
        QVERIFY(alerts().answer(QStringLiteral("继续")));
        QVERIFY(db().queryBookByServerID(model->book()->bookServerId, 2));
        QVERIFY(waitDownloaded(*model, 20));
    }

    // A paid full copy is bought through the purchase manager, never taken: nothing is stored.
    // With an account the manager starts with the order, without one with the product query.
    void paidFullCopyGoesToThePurchaseManager_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("path");
        QTest::newRow("signed in: an order") << true << "/PayService.svc/order";
        QTest::newRow("no account: the product") << false << "/PayService.svc/IosProduct";
    }
    void paidFullCopyGoesToThePurchaseManager() {
        QFETCH(bool, signedIn);
        QFETCH(QString, path);
        if (signedIn)
            m_world.signIn();
        // The purchase goes no further than its first call.
        server().inject(path, Fault::errorCode(6), LoopbackServer::Always);
        Page page;
        const auto book = shopBook(server(), 1);
        auto model = openPage(book, page);
        QTRY_COMPARE(model->alreadyPaid(), 0);
        const qint64 before = db().getMaxBookID();
        model->downloadButtonPressed(ZVRBookDetailModel::kFullCopyTag);
        QCOMPARE(ZVRIAPManager::shareInstance().bookID(), book->bookServerId);
        QVERIFY(server().waitForRequests(path, 1));
        QCOMPARE(db().getMaxBookID(), before);
        QCOMPARE(server().requestCount(LoopbackServer::DownloadPath), 0);
        ZVRIAPManager::reset();
    }

    // Ownership: asked for a signed-in reader (the buttons wait for the answer), not asked
    // without an account; a failed query counts as not owned and shows its message.
    void ownershipQuery_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("paid");
        QTest::addColumn<QString>("fullText");
        QTest::newRow("owned") << "owned" << 1 << "下载";
        QTest::newRow("not owned") << "not owned" << 0 << "$1.99";
        QTest::newRow("refused") << "refused" << 0 << "$1.99";
        QTest::newRow("no account") << "no account" << 0 << "$1.99";
    }
    void ownershipQuery() {
        QFETCH(QString, how);
        QFETCH(int, paid);
        QFETCH(QString, fullText);
        const auto book = shopBook(server(), 1);
        const QString path = QStringLiteral("/Congradient.svc/GetBookBuy");
        if (how != "no account") {
            const QString account = m_world.signIn();
            if (how == "owned")
                server().grantBook(account, book->bookServerId);
        }
        if (how == "refused")
            server().inject(path, Fault::errorCode(6), LoopbackServer::Always);
        Page page;
        auto model = openPage(book, page);
        if (how == "no account") {
            QCOMPARE(server().requestCount(path), 0);
        } else {
            QCOMPARE(model->alreadyPaid(), -1);
            QVERIFY(model->isOwnershipQueryRunning());
            QCOMPARE(model->coverRowHeight(), qreal(116));
            QVERIFY(!model->buttons().full.visible);
            QTRY_VERIFY_WITH_TIMEOUT(!model->isOwnershipQueryRunning(), 10000);
            QCOMPARE(server().lastRequest(path).json().value("bookId").toInteger(),
                     book->bookServerId);
        }
        QCOMPARE(model->alreadyPaid(), paid);
        QCOMPARE(model->buttons().full.text, fullText);
        QCOMPARE(alerts().history().size(), how == "refused" ? 1 : 0);
        if (how == "refused")
            QCOMPARE(alerts().history().first().message, QStringLiteral("请求参数错误"));
    }

    // A verified purchase of this page's book brings the book, as a purchase without an account
    // does: "下载中" at once, then the question about the bookshelf; ownership is asked again.
    // A purchase of another book changes nothing here.
    void verifiedPurchaseBringsTheBook() {
        const QString account = m_world.signIn();
        const auto book = shopBook(server(), 1);
        const QString path = QStringLiteral("/Congradient.svc/GetBookBuy");
        Page page;
        auto model = openPage(book, page);
        QTRY_COMPARE(model->alreadyPaid(), 0);
        auto &center = platform::NotificationCenter::defaultCenter();
        center.post(QStringLiteral("IAP_VERIFYPURCHASESUCCESS"), QVariant(),
                    QVariantMap{{"IAP_BOOKID", SC::bookId(5)}});
        QCOMPARE(server().requestCount(path), 1);
        QVERIFY(!db().queryBookByServerID(book->bookServerId, 1));
        server().grantBook(account, book->bookServerId);
        center.post(QStringLiteral("IAP_VERIFYPURCHASESUCCESS"), QVariant(),
                    QVariantMap{{"IAP_BOOKID", book->bookServerId}});
        QCOMPARE(model->alreadyPaid(), 1);
        QCOMPARE(model->buttons().full.text, QStringLiteral("下载中"));
        QTRY_COMPARE(server().requestCount(path), 2);
        QVERIFY(waitDownloaded(*model, 10));
        QCOMPARE(model->alreadyPaid(), 1);
        QCOMPARE(model->buttons().full.text, QStringLiteral("阅 读"));
        QTRY_COMPARE(alerts().count(), 1);
        QCOMPARE(alerts().topAlert()->title(), QStringLiteral("已添加至书架,跳转到书架"));
        QCOMPARE(server().requestCount(LoopbackServer::DownloadPath), 1);
        QCOMPARE(storedCopies(book->bookServerId), 1);
    }

    // A book paid on this device already (a stored receipt: the web service did not confirm
    // it, or the program stopped before the book came) never shows its price: it reads as
    // bought. Shown on Wi-Fi the page takes it at once with that receipt; on mobile data it
    // reads "下载" and a tap (and the mobile-data question) takes it. No payment dialog, no
    // order, no product query.
    void storedReceiptShowsBoughtAndDownloads_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("network");
        QTest::newRow("no account") << false << 2;
        QTest::newRow("signed in, the verification not answered") << true << 2;
        QTest::newRow("no account, mobile data: a tap") << false << 1;
        QTest::newRow("signed in, mobile data: a tap") << true << 1;
    }
    void storedReceiptShowsBoughtAndDownloads() {
        QFETCH(bool, signedIn);
        QFETCH(int, network);
        server().setReceiptKey("detail-page-key");
        const auto book = shopBook(server(), 1);
        const QString receipt = QString::fromLatin1(LoopbackServer::makeReceipt(
            "detail-page-key", LoopbackServer::productIdForBook(book->bookServerId), "T-77"));
        ZVRPurchaseData paid;
        paid.receiptData = receipt;
        paid.status = 1;
        paid.productId = LoopbackServer::productIdForBook(book->bookServerId);
        if (signedIn) {
            paid.accountId = m_world.signIn();
            paid.orderId = QStringLiteral("ZO000123"); // its verification never came back
        } else {
            paid.accountId = QStringLiteral("0");
        }
        QVERIFY(db().insertPurchaseData(paid));
        ZVRSharedValues::shared().currentNetworkStatus = network;
        Page page;
        auto model = openPage(book, page);
        QVERIFY(model->paidOnDevice());
        const auto neverThePrice = [&] {
            const ZVRDetailButtons b = model->buttons();
            return b.full.visible && !b.full.text.contains(QLatin1Char('$')) && !b.trial.visible;
        };
        QVERIFY(neverThePrice()); // also while the web service is asked about the ownership
        QTRY_VERIFY(!model->isOwnershipQueryRunning());
        QVERIFY(neverThePrice());
        if (network == 1) {
            QCOMPARE(model->buttons().full, button("下载", true, true, 168));
            QCOMPARE(server().requestCount(LoopbackServer::DownloadPath), 0);
            model->downloadButtonPressed(ZVRBookDetailModel::kFullCopyTag);
            QVERIFY(alerts().answer(QStringLiteral("继续")));
        }
        QVERIFY(waitDownloaded(*model, 10));
        QVERIFY(neverThePrice());
        QCOMPARE(server().lastRequest(LoopbackServer::DownloadPath).json().value("receiptData"),
                 QJsonValue(receipt));
        QCOMPARE(server().requestCount(LoopbackServer::DownloadPath), 1);
        QCOMPARE(server().requestCount(QStringLiteral("/PayService.svc/order")), 0);
        QCOMPARE(server().requestCount(QStringLiteral("/PayService.svc/IosProduct")), 0);
        QVERIFY(platform::PaymentQueue::defaultQueue().transactions().isEmpty());
        // Delivered: a receipt without an order has done its work; one with an order waits for
        // its confirmation.
        QCOMPARE(db().selectPurchaseDataWithReceipt().size(), signedIn ? 1 : 0);
        ZVRIAPManager::reset();
    }

    // A book paid on this device that the web service withdrew (its download answered 17 to
    // 20): the book's state, not a word on the receipt. Its page says so with the withdrawal's
    // message and offers no button, the trial bar and the purchased-books item say it with
    // nothing to press, a press starts nothing (no download, no payment), and the receipt is
    // kept with no refusal counted.
    void withdrawnPaidBookOffersNothing_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("withOrder");
        QTest::addColumn<QString>("message");
        QTest::newRow("withdrawn, paid with an account")
            << 18 << true << "该图书已下架，请您浏览其它图书";
        QTest::newRow("withdrawn, paid without one")
            << 20 << false << "该图书已下架，请您浏览其它图书";
        QTest::newRow("withdrawn by regulation")
            << 17 << false << "根据相关法律法规和政策，该图书已经下架";
    }
    void withdrawnPaidBookOffersNothing() {
        QFETCH(int, code);
        QFETCH(bool, withOrder);
        QFETCH(QString, message);
        const QString account = withOrder ? m_world.signIn() : QString();
        const auto book = shopBook(server(), 1);
        ZVRPurchaseData paid;
        if (withOrder)
            paid.orderId = QStringLiteral("ZO000321");
        paid.receiptData = QStringLiteral("UkVDRUlQVA==");
        paid.status = 1;
        paid.accountId = account;
        paid.productId = LoopbackServer::productIdForBook(book->bookServerId);
        QVERIFY(db().insertPurchaseData(paid));
        ZVRKeptReceipts::noteWithdrawn(book->bookServerId, code);
        QCOMPARE(ZVRIAPManager::keptPaymentOf(book->bookServerId),
                 ZVRIAPManager::KeptPayment::Withdrawn);
        QVERIFY(ZVRIAPManager::storedReceiptForBook(book->bookServerId).isEmpty());

        Page page;
        auto model = openPage(book, page);
        QTRY_VERIFY(!model->isOwnershipQueryRunning());
        const ZVRDetailButtons shown = model->buttons();
        QCOMPARE(shown.refusedState, QStringLiteral("该图书已下架"));
        QCOMPARE(shown.help, message);
        QVERIFY(!shown.full.visible && !shown.trial.visible);
        QCOMPARE(model->coverRowHeight(), 156.0);
        model->viewWillAppear();
        model->downloadButtonPressed(ZVRBookDetailModel::kFullCopyTag);
        model->downloadButtonPressed(ZVRBookDetailModel::kTrialTag);

        auto trial = book->copy();
        trial->bookType = 2;
        const ZVRTrialBar bar = ZVRTrialBar::forTrial(*trial);
        QCOMPARE(bar.text, QStringLiteral("当前为试读，全书已下架"));
        QCOMPARE(bar.press, ZVRTrialBar::Press::None);
        ZVRBookState entry;
        entry.book = book;
        const ZVRCogradientItemContent item = ZVRCogradientModel::itemContent(
            entry, nullptr, ZVRIAPManager::keptPaymentOf(book->bookServerId));
        QCOMPARE(item.buyState, QStringLiteral("已下架"));
        QVERIFY(!item.buttonEnabled.value_or(true) && !item.asksAgain);

        // No road pays for it again either.
        ZVRIAPManager::shareInstance().buyBook(book->bookServerId, 1.99f);
        ZVRIAPManager::shareInstance().buyBookWithOutLogin(book->bookServerId, 1.99f);
        QCOMPARE(ZVRIAPManager::shareInstance().bookID(), qint64(0)); // nothing started
        QCOMPARE(server().requestCount(LoopbackServer::DownloadPath), 0);
        QCOMPARE(server().requestCount(QStringLiteral("/PayService.svc/order")), 0);
        QCOMPARE(server().requestCount(QStringLiteral("/PayService.svc/IosProduct")), 0);
        QCOMPARE(server().requestCount(QStringLiteral("/PayService.svc/IosPayResult")), 0);
        QVERIFY(platform::PaymentQueue::defaultQueue().transactions().isEmpty());
        const auto kept = db().selectPurchaseDataWithReceipt();
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept[0]->refusals, 0);
        ZVRIAPManager::reset();
    }

    // A book paid on this device whose receipt the web service refused: its page, the trial
    // bar of its trial and its purchased-books item say so ("购买未通过验证") and offer one
    // press that asks the web service again; never the price (the store has charged), and the
    // page shown again downloads nothing with the refused receipt. Once the program no longer
    // asks by itself the page says where help is. A full copy under way, or the web service
    // saying the account owns the book, is shown as before.
    void refusedPurchaseSaysSoAndAsksAgain_data() {
        QTest::addColumn<int>("refusals");
        QTest::addColumn<bool>("owned");
        QTest::addColumn<int>("fullState"); // -1: no full copy stored
        QTest::addColumn<QString>("fullText");
        // Without an order (paid without an account): the receipt is asked about by a download.
        QTest::addColumn<bool>("withOrder");
        QTest::newRow("refused once") << 1 << false << -1 << "重新验证" << true;
        QTest::newRow("refused twice, its download had failed")
            << 2 << false << 7 << "重新验证" << true;
        QTest::newRow("given up") << 3 << false << -1 << "重新验证" << true;
        QTest::newRow("refused, a download under way") << 1 << false << 2 << "下载中" << true;
        QTest::newRow("refused, the account owns the book") << 1 << true << -1 << "下载" << true;
        QTest::newRow("no order, refused once, no full copy")
            << 1 << false << -1 << "重新验证" << false;
        QTest::newRow("no order, given up, its download had failed")
            << 3 << false << 7 << "重新验证" << false;
    }
    void refusedPurchaseSaysSoAndAsksAgain() {
        QFETCH(int, refusals);
        QFETCH(bool, owned);
        QFETCH(int, fullState);
        QFETCH(QString, fullText);
        QFETCH(bool, withOrder);
        const QString account = withOrder ? m_world.signIn() : QString();
        const auto book = shopBook(server(), 1);
        if (owned)
            server().grantBook(account, book->bookServerId);
        ZVRPurchaseData paid;
        if (withOrder)
            paid.orderId = QStringLiteral("ZO000123");
        paid.receiptData = QStringLiteral("UkVDRUlQVA==");
        paid.status = 1;
        paid.accountId = account;
        paid.productId = LoopbackServer::productIdForBook(book->bookServerId);
        QVERIFY(db().insertPurchaseData(paid));
        for (int i = 0; i < refusals; ++i)
            QCOMPARE(db().purchases().countRefusal(paid), i + 1);
        qint64 fullId = -1;
        if (fullState >= 0) {
            auto full = book->copy();
            full->bookType = 1;
            full->bookId = fullId = db().getMaxBookID() + 1;
            QVERIFY(db().saveBook(*full));
            QVERIFY(db().updateBookDownloadState(fullId, fullState));
        }
        Page page;
        auto model = openPage(book, page);
        QTRY_VERIFY(!model->isOwnershipQueryRunning());
        const bool refused = fullText == QStringLiteral("重新验证");
        const ZVRDetailButtons shown = model->buttons();
        QCOMPARE(shown.full.text, fullText);
        QVERIFY(!shown.full.text.contains(QLatin1Char('$')));
        QVERIFY(!shown.trial.visible);
        QCOMPARE(shown.refusedState, refused ? QStringLiteral("购买未通过验证") : QString());
        QCOMPARE(shown.help, refused && refusals >= ZVRIAPManager::kMaxRefusals
                                 ? ZVRIAPManager::helpAfterRefusal()
                                 : QString());
        QCOMPARE(model->coverRowHeight(), 156.0);
        // Shown on Wi-Fi: nothing goes with the refused receipt.
        model->viewWillAppear();
        QCOMPARE(server().requestCount(LoopbackServer::DownloadPath), 0);

        auto trial = book->copy();
        trial->bookType = 2;
        const ZVRTrialBar bar = ZVRTrialBar::forTrial(*trial);
        ZVRBookState entry;
        entry.book = book;
        entry.isBuy = owned;
        const auto stored = db().queryBookByServerID(book->bookServerId, 1);
        const ZVRCogradientItemContent item = ZVRCogradientModel::itemContent(
            entry, stored.get(), ZVRIAPManager::keptPaymentOf(book->bookServerId));
        if (!refused) {
            // (The trial bar does not ask the web service whether the account owns the book.)
            if (!owned)
                QVERIFY(bar.press != ZVRTrialBar::Press::AskAgain);
            QVERIFY(!item.asksAgain);
            return;
        }
        QCOMPARE(bar.text, QStringLiteral("当前为试读，全书购买未通过验证"));
        QCOMPARE(bar.button, QStringLiteral("重新验证"));
        QCOMPARE(bar.press, ZVRTrialBar::Press::AskAgain);
        QCOMPARE(item.buyState, QStringLiteral("验证失败"));
        QCOMPARE(item.buttonLabel, QStringLiteral("重新验证"));
        QVERIFY(item.asksAgain && item.buttonEnabled.value_or(false));

        // The press asks once: here the web service knows no such order, nor such a receipt, and
        // refuses again. Without an order the question is the full copy's download (taken when
        // the device holds none), with the receipt, under the page's own "下载中".
        model->downloadButtonPressed(ZVRBookDetailModel::kFullCopyTag);
        if (!withOrder) {
            QCOMPARE(model->buttons().full.text, QStringLiteral("下载中"));
            QCOMPARE(model->buttons().refusedState, QString());
        }
        QTRY_COMPARE(alerts().history().size(), 1);
        QCOMPARE(server().requestCount(QStringLiteral("/PayService.svc/IosPayResult")),
                 withOrder ? 1 : 0);
        QCOMPARE(alerts().history().first().message,
                 refusals + 1 >= ZVRIAPManager::kMaxRefusals
                     ? ZVRIAPManager::givenUpMessage()
                     : QStringLiteral("购买验证失败，若您已付款可以到同步页面恢复购买。"));
        QCOMPARE(db().selectPurchaseDataWithReceipt().value(0)->refusals, refusals + 1);
        QCOMPARE(server().requestCount(LoopbackServer::DownloadPath), withOrder ? 0 : 1);
        if (!withOrder)
            QCOMPARE(server().lastRequest(LoopbackServer::DownloadPath).json().value("receiptData"),
                     QJsonValue(paid.receiptData));
        QCOMPARE(server().requestCount(QStringLiteral("/PayService.svc/order")), 0);
        QVERIFY(platform::PaymentQueue::defaultQueue().transactions().isEmpty());
        QCOMPARE(model->buttons().full.text, QStringLiteral("重新验证"));
        ZVRIAPManager::reset();
    }

    // A failed download is no dead end: a tap on "下载失败" tries again; when that fails too
    // the reader is told why; the next try brings the book.
    void failedDownloadIsTriedAgain_data() {
        QTest::addColumn<int>("tag");
        QTest::newRow("full copy") << int(ZVRBookDetailModel::kFullCopyTag);
        QTest::newRow("trial") << int(ZVRBookDetailModel::kTrialTag);
    }
    void failedDownloadIsTriedAgain() {
        QFETCH(int, tag);
        m_world.signIn();
        Page page;
        const auto book = shopBook(server(), 3); // free for a while, with a trial
        auto model = openPage(book, page);
        QTRY_COMPARE(model->alreadyPaid(), 0);
        const auto shown = [&] {
            return tag == ZVRBookDetailModel::kFullCopyTag ? model->buttons().full
                                                           : model->buttons().trial;
        };
        server().inject(LoopbackServer::DownloadPath, Fault::dropConnection(), 2);
        model->downloadButtonPressed(tag);
        QTRY_COMPARE(shown().text, QStringLiteral("下载失败"));
        QVERIFY(shown().enabled);
        QVERIFY(model->buttons().trial.visible);
        QCOMPARE(alerts().count(), 0); // the first failure shows on the button
        server().inject(LoopbackServer::DownloadPath, Fault::errorCode(5));
        model->downloadButtonPressed(tag);
        QTRY_COMPARE(alerts().count(), 1);
        QCOMPARE(alerts().topAlert()->title(), QStringLiteral("下载失败"));
        QCOMPARE(alerts().topAlert()->message(), QStringLiteral("未知服务器错误"));
        QVERIFY(alerts().answer(QStringLiteral("好的")));
        QCOMPARE(shown().text, QStringLiteral("下载失败"));
        model->downloadButtonPressed(tag);
        QVERIFY(waitDownloaded(*model, tag));
        QCOMPARE(storedCopies(book->bookServerId), 1);
    }

    // A book withdrawn while its full copy downloads: that copy goes, a trial beside it stays.
    void withdrawnFullCopyLeavesTheTrial() {
        m_world.signIn();
        Page page;
        const auto book = shopBook(server(), 3);
        auto model = openPage(book, page);
        model->downloadButtonPressed(ZVRBookDetailModel::kTrialTag);
        QVERIFY(waitDownloaded(*model, ZVRBookDetailModel::kTrialTag));
        const qint64 trialId = model->trialBook()->bookId;
        // The full copy, stored beside the trial (as the purchased-books screen takes it).
        auto full = book->copy();
        full->bookType = 1;
        ZVRBookTaker::Order order;
        order.variant = ZVRBookTaker::Variant::PurchasedItem;
        order.book = full;
        order.startDownload = false;
        const auto taken = ZVRBookTaker::take(order);
        QVERIFY(taken.ok);
        model->initBookData();
        server().inject(LoopbackServer::DownloadPath, Fault::errorCode(18));
        ZVRDownloadManager::share().startDownloadBook(taken.bookId);
        QTRY_VERIFY(!db().queryBookByID(taken.bookId));
        QCOMPARE(alerts().topAlert()->title(), QStringLiteral("该图书已下架，请您浏览其它图书"));
        QVERIFY(db().queryBookByID(trialId));
        QCOMPARE(storedState(trialId), 4);
        QVERIFY(QFile::exists(
            ZVRFileManager::getBookCoverFilePath(trialId, QStringLiteral("%1.zip").arg(trialId))));
    }

    void paymentWithoutAccountForAnotherBook() {
        Page page;
        auto model = openPage(shopBook(server(), 1), page);
        platform::NotificationCenter::defaultCenter().post(
            QStringLiteral("IAP_PAYSUCCESS_WITHOUTLOGIN"), QVariant(),
            QVariantMap{{"IAP_BOOKID", SC::bookId(5)}, {"IAP_PURCHASERECEIPT", "r"}});
        QCOMPARE(alerts().topAlert()->message(),
                 QStringLiteral("信息验证有误，如您已付款请到同步页面找回已购买的图书。"));
        QCOMPARE(server().requestCount(LoopbackServer::DownloadPath), 0);
    }

    // A payment without an account for this page's book downloads the full copy with the
    // receipt; only once.
    void paymentWithoutAccountTakesTheFullCopy() {
        Page page;
        const auto book = shopBook(server(), 1);
        auto model = openPage(book, page);
        const QVariantMap info{{"IAP_BOOKID", book->bookServerId},
                               {"IAP_PURCHASERECEIPT", QStringLiteral("UkVDRUlQVA==")}};
        platform::NotificationCenter::defaultCenter().post(
            QStringLiteral("IAP_PAYSUCCESS_WITHOUTLOGIN"), QVariant(), info);
        QTRY_COMPARE(server().requestCount(LoopbackServer::DownloadPath), 1);
        QCOMPARE(server().lastRequest(LoopbackServer::DownloadPath).json().value("receiptData"),
                 QJsonValue(QStringLiteral("UkVDRUlQVA==")));
        platform::NotificationCenter::defaultCenter().post(
            QStringLiteral("IAP_PAYSUCCESS_WITHOUTLOGIN"), QVariant(), info);
        QCOMPARE(storedCopies(book->bookServerId), 1);
    }

    // Failed downloads: a lapsed session or a withdrawn book takes the copy off the device. A
    // lapsed session is said by the service layer's one road (ZVRSilentLogin), never again by
    // the page.
    void downloadFailures_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("top");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("buttonText");
        QTest::newRow("session lapsed, on top") << 3 << true << QString() << "试读";
        QTest::newRow("session lapsed, not on top") << 3 << false << QString() << "试读";
        QTest::newRow("withdrawn 17") << 17 << false << "根据相关法律法规和政策，《劝导》已经下架"
                                      << "试读";
        QTest::newRow("withdrawn 18") << 18 << false << "该图书已下架，请您浏览其它图书"
                                      << "试读";
        QTest::newRow("withdrawn 20") << 20 << true << "该图书已下架，请您浏览其它图书"
                                      << "试读";
        QTest::newRow("another failure") << 4 << true << QString() << "下载失败";
    }
    void downloadFailures() {
        QFETCH(int, code);
        QFETCH(bool, top);
        QFETCH(QString, title);
        QFETCH(QString, buttonText);
        Page page;
        page.top = top;
        const auto book = shopBook(server(), 7);
        auto model = openPage(book, page);
        Posts shelfRedraw(ZVREventManager::BookDownloadStatusDidChangedNotification);
        server().inject(LoopbackServer::DownloadPath, Fault::errorCode(code));
        model->downloadButtonPressed(ZVRBookDetailModel::kTrialTag);
        const qint64 id = model->trialBook()->bookId;
        QTRY_COMPARE(model->buttons().trial.text, buttonText);
        QCOMPARE(alerts().count(), title.isNull() ? 0 : 1);
        if (!title.isNull())
            QCOMPARE(alerts().topAlert()->title(), title);
        const bool gone = code == 3 || code >= 17;
        QCOMPARE(!db().queryBookByID(id), gone);
        if (gone)
            QVERIFY(!QFile::exists(coverFile(id)));
        if (code >= 17) // the bookshelf is told to redraw
            QVERIFY(
                std::any_of(shelfRedraw.seen.begin(), shelfRedraw.seen.end(),
                            [](const platform::Notification &n) { return n.userInfo.isEmpty(); }));
    }

    void pageLoadRecordsItsBook() {
        Page page;
        const auto book = shopBook(server(), 4);
        auto model = openPage(book, page);
        const auto events = platform::Analytics::shared().events();
        QVERIFY(std::any_of(events.begin(), events.end(), [&](const auto &e) {
            return e.name == QLatin1String("bookName") && e.label == book->bookChineseTitle;
        }));
    }

    // A full copy on the device (downloaded, paused or downloading) counts as owned at once.
    void storedFullCopyIsOwned_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("paid");
        QTest::addColumn<QString>("text");
        QTest::newRow("downloaded") << 4 << 1 << "阅 读";
        QTest::newRow("paused") << 3 << 1 << "暂停下载";
        QTest::newRow("downloading") << 2 << 1 << "下载中";
        QTest::newRow("waiting, no account") << 1 << 0 << "下载中";
    }
    void storedFullCopyIsOwned() {
        QFETCH(int, state);
        QFETCH(int, paid);
        QFETCH(QString, text);
        const auto book = shopBook(server(), 1);
        auto full = book->copy();
        full->bookId = db().getMaxBookID() + 1;
        full->bookType = 1;
        QVERIFY(db().saveBook(*full));
        QVERIFY(db().updateBookDownloadState(full->bookId, state));
        Page page;
        auto model = openPage(book, page);
        QCOMPARE(model->alreadyPaid(), paid);
        QCOMPARE(model->officialBook()->bookId, full->bookId);
        QCOMPARE(model->buttons().full.text, text);
        QCOMPARE(model->coverRowHeight(), qreal(156));
    }

    // ---- The other variants of taking a book ----

    // The hub's full copy of a trial: a new id, the trial's cover, the trial gone last; a receipt
    // only without an account.
    void hubTakesTheFullCopyOfATrial_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("signed in") << true;
        QTest::newRow("no account") << false;
    }
    void hubTakesTheFullCopyOfATrial() {
        QFETCH(bool, signedIn);
        if (signedIn)
            m_world.signIn();
        Page page;
        const auto book = shopBook(server(), 3);
        auto model = openPage(book, page);
        model->downloadButtonPressed(ZVRBookDetailModel::kTrialTag);
        QVERIFY(waitDownloaded(*model, 20));
        const auto trial = db().queryBookByServerID(book->bookServerId, 2);
        const QByteArray trialCover = [&] {
            QFile f(coverFile(trial->bookId));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        QVERIFY(!trialCover.isEmpty());
        ZVRBookTaker::Order order;
        order.variant = ZVRBookTaker::Variant::HubFullCopyOfTrial;
        order.book = trial;
        order.receipt = QStringLiteral("UkVDRUlQVA==");
        const auto result = ZVRBookTaker::take(order);
        QVERIFY(result.ok);
        QCOMPARE(result.bookId, trial->bookId + 1);
        QCOMPARE(db().queryBookByID(result.bookId)->bookType, 1);
        QVERIFY(!db().queryBookByID(trial->bookId));
        QFile copied(coverFile(result.bookId));
        QVERIFY(copied.open(QIODevice::ReadOnly));
        QCOMPARE(copied.readAll(), trialCover);
        QTRY_COMPARE(storedState(result.bookId), 4);
        const QJsonObject sent = server().lastRequest(LoopbackServer::DownloadPath).json();
        QCOMPARE(sent.contains("receiptData"), !signedIn);
    }

    // The purchased-books screen's item: the server's reading state is kept, the caller starts
    // the download.
    void purchasedItemKeepsTheServerState() {
        const QString account = m_world.signIn();
        auto entry = std::make_shared<ZVRBookState>();
        entry->book = shopBook(server(), 5);
        entry->book->bookType = 1;
        entry->chapterNo = 3;
        entry->readSchedule = 0.5f;
        entry->timestamp = QStringLiteral("2026-01-01 10:00:00");
        entry->languageType = 2;
        ZVRBookTaker::Order order;
        order.variant = ZVRBookTaker::Variant::PurchasedItem;
        order.book = entry->book;
        order.serverState = entry;
        order.startDownload = false;
        const auto result = ZVRBookTaker::take(order);
        QVERIFY(result.ok);
        QVERIFY(db().queryServerBookStartByBookID(result.bookId, account));
        QCOMPARE(server().requestCount(LoopbackServer::DownloadPath), 0);
        QCOMPARE(storedState(result.bookId), 1);
        // Taking it again updates the same copy.
        const auto again = ZVRBookTaker::take(order);
        QCOMPARE(again.bookId, result.bookId);
        QVERIFY(again.wasStored);
        QCOMPARE(storedCopies(entry->book->bookServerId), 1);
    }

    void nothingIsTakenWithoutAServerId() {
        ZVRBookTaker::Order order;
        order.book = storeBook(0, 0);
        const qint64 before = db().getMaxBookID();
        QVERIFY(!ZVRBookTaker::take(order).ok);
        QCOMPARE(db().getMaxBookID(), before);
    }
};

QTEST_MAIN(TestStorePages)
#include "tst_storepages.moc"

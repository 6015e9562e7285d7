// The store's queries and records, its price texts and page geometry, the home page's logic
// and the banner carousel, without widgets: records read from replies, bodies and cookies as the
// loopback web service receives them over HTTP, and the carousel on a clock the test drives.
#include "Logic/Store/ZVRBannerCarousel.h"
#include "Logic/Store/ZVRBannerModel.h"
#include "Logic/Store/ZVRRecommendModel.h"
#include "Logic/Store/ZVRStorePrices.h"
#include "Models/Requests/ZVRBannerListRequest.h"
#include "Models/Requests/ZVRBookListRequest.h"
#include "Models/ZVRBannerList.h"
#include "Platform/Clock.h"
#include "Platform/NotificationCenter.h"
#include "Services/ZVRBannerService.h"
#include "Services/ZVRBookListService.h"

#include "StoreFixtures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace storetest;
using zvrtest::Fault;
using zvrtest::LoopbackServer;
namespace SC = zvrtest::StoreCatalogue;

namespace {

// Parses JSON text into an object; text that does not parse yields an empty object, so a test that
// feeds bad text sees no keys at all.
QJsonObject object(const char *json) {
    return QJsonDocument::fromJson(json).object();
}

// Returns the keys sorted, so each expected key list in the tests can be written alphabetically
// and the check covers key names only, never values.
QStringList keysOf(const QJsonObject &o) {
    QStringList keys = o.keys();
    keys.sort();
    return keys;
}

// Builds plain banners with ids counting up from 1 in list order and the given titles, all other
// fields left at their defaults; {"A","B"} gives id 1 titled A and id 2 titled B.
QList<ZVRBanner> banners(const QStringList &names) {
    QList<ZVRBanner> list;
    int id = 1;
    for (const QString &n : names) {
        ZVRBanner b;
        b.bannerId = id++;
        b.title = n;
        list.append(b);
    }
    return list;
}

// Gives the titles in list order, so a carousel's page layout can be compared as one list of
// strings.
QStringList titlesOf(const QList<ZVRBanner> &list) {
    QStringList t;
    for (const ZVRBanner &b : list)
        t.append(b.title);
    return t;
}

// Plays the carousel's scroll view: a move lands at once, reports the scroll and, when it was
// animated, the end of the animation.
struct FakeScroller : QObject {
    // A reference, so the carousel must outlive the scroller; each test declares the carousel
    // first, which destroys the scroller first.
    ZVRBannerCarousel &carousel;
    // The page width every reported offset is measured against; swipes below are written in
    // multiples of it, such as 3.6 × 320.
    qreal width = 320;
    qreal offset = 0;
    // Each scrollToPage request as (page, animated), in the order received; tests clear it just
    // before the step they check.
    QList<QPair<int, bool>> moves;
    // The slot calls straight back into the carousel, so a move is complete before the carousel's
    // own call returns; a move to page 4 reports offset 4 × 320 = 1280, and only an animated move
    // also reports the end of scrolling.
    explicit FakeScroller(ZVRBannerCarousel &c) : carousel(c) {
        connect(&c, &ZVRBannerCarousel::scrollToPage, this, [this](int page, bool animated) {
            moves.append({page, animated});
            offset = page * width;
            carousel.scrollViewDidScroll(offset, width);
            if (animated)
                carousel.scrollViewDidEndScrolling();
        });
    }
    // A finger drag to `x`, released there, then the deceleration to the page.
    void swipeTo(qreal x, int page) {
        // The calls follow a real drag: begin, scroll to x, release, scroll to the page's offset,
        // end; swipeTo(200, 0) reports 200 and then 0.
        carousel.scrollViewWillBeginDragging();
        offset = x;
        carousel.scrollViewDidScroll(offset, width);
        carousel.scrollViewDidEndDragging();
        offset = page * width;
        carousel.scrollViewDidScroll(offset, width);
        carousel.scrollViewDidEndScrolling();
    }
};

} // namespace

// Each test runs against a freshly started StoreWorld, since init runs before each test and
// cleanup after it.
class TestStoreQueries : public QObject {
    Q_OBJECT
    StoreWorld m_world;
    zvrtest::LoopbackServer &server() { return *m_world.server; }

private slots:
    // A world that fails to start fails the test at once instead of letting later waits time out.
    void init() { QVERIFY(m_world.start()); }
    void cleanup() {
        // Clears the current clock so a ManualClock that lived on a finished test's stack is not
        // left installed for the next test.
        platform::Clock::setCurrent(nullptr);
        m_world.stop();
    }

    // ---- Records ----

    void requestBodies_data() {
        QTest::addColumn<std::shared_ptr<ZVRBookListRequest>>("request");
        QTest::addColumn<QStringList>("keys");
        // A search request: type 0 with a start, a page size and search words, and the body is
        // expected to carry exactly those plus the two device fields.
        auto search = std::make_shared<ZVRBookListRequest>();
        search->type = 0;
        search->start = 1;
        search->maximumSize = 9;
        search->searchKey = QStringLiteral("王子");
        QTest::newRow("search") << search << QStringList{"deviceToken", "deviceType", "maximumSize",
                                                         "searchKey",   "start",      "type"};
        // A node request: sid is expected in the body under the key "id", and the fields that were
        // never set, such as type, are left out.
        auto node = std::make_shared<ZVRBookListRequest>();
        node->sid = 110;
        node->start = 17;
        node->rows = 16;
        QTest::newRow("node") << node
                              << QStringList{"deviceToken", "deviceType", "id", "rows", "start"};
        auto category = std::make_shared<ZVRBookListRequest>();
        category->type = 1;
        category->catalogId = 11;
        // An empty search string still puts the searchKey key in the body, unlike a field that was
        // never set.
        category->searchKey = QStringLiteral("");
        QTest::newRow("category, empty words still sent")
            << category
            << QStringList{"catalogId", "deviceToken", "deviceType", "searchKey", "type"};
        // A default request sends nothing but the device fields.
        QTest::newRow("home: device fields only")
            << std::make_shared<ZVRBookListRequest>() << QStringList{"deviceToken", "deviceType"};
    }
    void requestBodies() {
        QFETCH(std::shared_ptr<ZVRBookListRequest>, request);
        QFETCH(QStringList, keys);
        // The device fields are filled first, as a service would before sending, so they appear in
        // every expected list.
        ZVRService::fillDeviceFields(*request);
        QCOMPARE(keysOf(QJsonDocument::fromJson(request->getJSONString().toUtf8()).object()), keys);
    }

    void listReaders_data() {
        // Reader 0 reads with initWithJSONDictionary, reader 2 with
        // initSpecialBookListWithJSONDictionary; -1 in the next columns means the optional member
        // stays null.
        QTest::addColumn<int>("reader"); // 0 list, 2 node
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("books");    // -1: unset
        QTest::addColumn<int>("keywords"); // -1: unset
        QTest::addColumn<qint64>("total"); // -1: unset
        QTest::newRow("list")
            << 0
            << QByteArray(
                   R"({"errorCode":0,"total":40,"bookList":[{"bookId":1},{"bookId":2}],"keywords":["a","b","c"]})")
            << 0 << 2 << 3 << qint64(40);
        // A success reply without lists gives lists that are present but empty (0), while a
        // missing total stays unset.
        QTest::newRow("list without lists or total")
            << 0 << QByteArray(R"({"errorCode":0})") << 0 << 0 << 0 << qint64(-1);
        // A refused reply (code 3) sets no list at all, even though it carries a bookList.
        QTest::newRow("list refused")
            << 0 << QByteArray(R"({"errorCode":3,"bookList":[{}]})") << 3 << -1 << -1 << qint64(-1);
        // The node reader takes the total even as the string "17", and counts "books" (1 entry),
        // not "bookList" (2 entries).
        QTest::newRow("node")
            << 2
            << QByteArray(
                   R"({"errorCode":0,"total":"17","books":[{"bookId":5}],"bookList":[{},{}]})")
            << 0 << 1 << -1 << qint64(17);
        // The node reader never sets keywords, so that column stays -1 even on success.
        QTest::newRow("node without books")
            << 2 << QByteArray(R"({"errorCode":0})") << 0 << 0 << -1 << qint64(-1);
    }
    void listReaders() {
        QFETCH(int, reader);
        QFETCH(QByteArray, reply);
        QFETCH(int, code);
        QFETCH(int, books);
        QFETCH(int, keywords);
        QFETCH(qint64, total);
        ZVRBookListRequest r;
        const QJsonObject json = QJsonDocument::fromJson(reply).object();
        // Picks the node reader for rows whose reader column is 2; every other value uses the
        // plain list reader.
        if (reader == 2)
            r.initSpecialBookListWithJSONDictionary(json);
        else
            r.initWithJSONDictionary(json);
        QCOMPARE(int(r.errorCode), code);
        // A null optional member maps to -1 here, so the unset cases can be compared in the same
        // column as real counts.
        QCOMPARE(r.bookList ? int(r.bookList->size()) : -1, books);
        QCOMPARE(r.keywordsArray ? int(r.keywordsArray->size()) : -1, keywords);
        QCOMPARE(r.total ? *r.total : -1, total);
        // A refused session is expected to carry one fixed message, not whatever the reply holds.
        if (code == 3)
            QCOMPARE(r.errorMessage, QStringLiteral("登录已过期，请重新登录"));
    }

    // The home reader: three sections, fewer, or none; titles and ids from sections 0 and 2.
    void homeReader_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("names"); // name0, name1
        QTest::addColumn<QList<qint64>>("ids"); // sid1, sid2
        QTest::addColumn<QList<int>>("sizes");  // books, topics, books2
        // Section 0 fills name0 and sid1, section 1 holds topics, and section 2 fills name1 and
        // sid2; the id "8" arrives as a string and is read as 8.
        QTest::newRow("three sections")
            << QByteArray(
                   R"({"errorCode":0,"content":[{"name":"推荐","id":7,"list":[{"bookId":1},{"bookId":2}]},{"name":"专题","id":99,"list":[{"id":3,"url":"u","describe":"d","name":"n"}]},{"name":"新书","id":"8","list":[{"bookId":4}]}]})")
            << QStringList{"推荐", "新书"} << QList<qint64>{7, 8} << QList<int>{2, 1, 1};
        // With only one section, the missing sections leave name1 empty, sid2 at 0 and the other
        // lists empty.
        QTest::newRow("one section")
            << QByteArray(R"({"errorCode":0,"content":[{"name":"推荐","id":7,"list":[{}]}]})")
            << QStringList{"推荐", ""} << QList<qint64>{7, 0} << QList<int>{1, 0, 0};
        // Without content, every name is empty, every id 0 and all three lists empty.
        QTest::newRow("no content") << QByteArray(R"({"errorCode":0})") << QStringList{"", ""}
                                    << QList<qint64>{0, 0} << QList<int>{0, 0, 0};
    }
    void homeReader() {
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, names);
        QFETCH(QList<qint64>, ids);
        QFETCH(QList<int>, sizes);
        server().inject(QStringLiteral("/Page/Home"),
                        Fault::replyWith(QJsonDocument::fromJson(reply).object()));
        auto &shared = ZVRSharedValues::shared();
        // name0 starts as "old", so each row shows that the reader overwrites the shared value,
        // even with an empty name.
        shared.name0 = QStringLiteral("old");
        Owner owner;
        // The service is parented to owner, so it is deleted with it at the end of the test.
        auto *service = new ZVRBookListService(&owner);
        service->setDelegate(&owner);
        service->setN(1);
        service->getRecommendBookList(std::make_shared<ZVRBookListRequest>());
        // Waits for the single delegate call the reply brings; the size checks below then
        // dereference all three lists, so each must be set even when empty.
        QTRY_COMPARE(owner.calls(), 1);
        QCOMPARE(owner.successes.size(), 1);
        QCOMPARE(owner.lists.size(), 1);
        const auto r = owner.lists.first();
        QCOMPARE(QList<int>({int(r->bookList->size()), int(r->bookList1->size()),
                             int(r->bookList2->size())}),
                 sizes);
        QCOMPARE(QStringList({shared.name0, shared.name1}), names);
        QCOMPARE(QList<qint64>({shared.sid1, shared.sid2}), ids);
        // The body held only the device fields; the call carried the session cookie.
        const auto sent = server().lastRequest(QStringLiteral("/Page/Home"));
        QCOMPARE(keysOf(sent.json()), QStringList({"deviceToken", "deviceType"}));
        QVERIFY(sent.hasHeader("Cookie"));
    }

    void bannerRecords() {
        ZVRBannerListRequest r;
        // bannerId arrives as the string "4" and targetSource as the number 1024; the checks below
        // expect the id read as 4 and the source kept as the text "1024".
        r.initWithJSONDictionary(
            object("{\"errorCode\":0,\"bannerList\":[{\"bannerId\":\"4\",\"title\":\"t\","
                   "\"bannerUrl\":\"b.png\",\"targetType\":5,\"targetSource\":1024}]}"));
        QCOMPARE(r.bannerList->size(), 1);
        const ZVRBanner b = r.bannerList->first();
        QCOMPARE(b.bannerId, 4);
        QCOMPARE(b.targetType, 5); // kept, opens nothing
        QCOMPARE(b.targetSource, QStringLiteral("1024"));
        ZVRBannerListRequest empty;
        // A success reply without a bannerList gives an empty list, not a null one.
        empty.initWithJSONDictionary(object(R"({"errorCode":0})"));
        QVERIFY(empty.bannerList && empty.bannerList->isEmpty());
        ZVRBannerListRequest refused;
        // A nonzero error code leaves the list null, even though the reply carries a banner.
        refused.initWithJSONDictionary(object(R"({"errorCode":5,"bannerList":[{}]})"));
        QVERIFY(!refused.bannerList);
        // The feed reader takes its entries from advertisementList and keeps an empty object as an
        // entry of its own, so two entries give two banners.
        const ZVRBannerList feed = ZVRBannerList::initWithJonString(
            QStringLiteral(R"({"errorCode":0,"advertisementList":[{"bannerId":1},{}]})"));
        QCOMPARE(feed.bannerList.size(), 2);
        // Text that does not parse gives an empty list instead of failing.
        QVERIFY(ZVRBannerList::initWithJonString(QStringLiteral("not json")).bannerList.isEmpty());
    }

    // ---- The calls over HTTP ----

    // Each call's path, body and cookie, also for a signed-in reader.
    void callsOverHttp_data() {
        QTest::addColumn<int>("call");
        QTest::addColumn<QString>("path");
        // Whether the request is expected to carry the session cookie; the banner call sends none
        // even for a signed-in reader.
        QTest::addColumn<bool>("cookie");
        QTest::newRow("book list") << 0 << "/SearchService.svc/GetBookList" << true;
        QTest::newRow("home") << 1 << "/Page/Home" << true;
        QTest::newRow("keywords") << 2 << "/Search/FrequencyKeywords" << true;
        QTest::newRow("node") << 3 << "/Node/Books" << true;
        QTest::newRow("banners") << 4 << "/SearchService.svc/GetBanner" << false;
    }
    void callsOverHttp() {
        QFETCH(int, call);
        QFETCH(QString, path);
        QFETCH(bool, cookie);
        // Signing in first gives the calls a cookie to send, so the banner row shows that its call
        // leaves it out.
        m_world.signIn();
        // The keywords the server answers with, checked against the reader's keywordsArray for
        // call 2.
        server().setKeywords({QStringLiteral("双语"), QStringLiteral("Austen")});
        Owner owner;
        auto request = std::make_shared<ZVRBookListRequest>();
        if (call == 4) {
            auto *s = new ZVRBannerService(&owner);
            s->setDelegate(&owner);
            s->getBanner();
        } else {
            auto *s = new ZVRBookListService(&owner);
            s->setDelegate(&owner);
            switch (call) {
            case 0:
                request->type = 4;
                request->start = 1;
                request->maximumSize = 16;
                s->getBookList(request);
                break;
            case 1:
                s->setN(1);
                s->getRecommendBookList(request);
                break;
            case 2:
                s->getSearchKeywords(request);
                break;
            default:
                // Call 3 asks the new-books node for 16 rows from the start; the reply is expected
                // to hold 16 books and a total equal to the catalogue's new-book count.
                request->sid = SC::NewBooksNode;
                request->start = 1;
                request->rows = 16;
                s->setN(2);
                s->getSpecialBookList(request);
                break;
            }
        }
        QTRY_COMPARE(owner.calls(), 1);
        QCOMPARE(owner.successes.size(), 1);
        const auto sent = server().lastRequest(path);
        QCOMPARE(sent.hasHeader("Cookie"), cookie);
        // Every call, the banner call included, puts a non-empty device token in its body.
        QVERIFY(!sent.json().value("deviceToken").toString().isEmpty());
        // Only the banner call delivers a banner list to the owner.
        QCOMPARE(owner.bannerLists.size(), call == 4 ? 1 : 0);
        if (call == 2) {
            QCOMPARE(*owner.lists.first()->keywordsArray,
                     QStringList({QStringLiteral("双语"), QStringLiteral("Austen")}));
        } else if (call == 3) {
            const auto r = owner.lists.first();
            QCOMPARE(r->bookList->size(), 16);
            QCOMPARE(*r->total, qint64(SC::NewBooks));
        } else if (call == 4) {
            QCOMPARE(owner.bannerLists.first()->bannerList->size(), SC::BannerCount);
        }
    }

    void transportFailureIsCode10_data() {
        QTest::addColumn<bool>("banner");
        QTest::addColumn<Fault>("fault");
        // Three kinds of transport failure on the list call and one on the banner call, all
        // expected to end the same way.
        QTest::newRow("list, no answer") << false << Fault::dropConnection();
        QTest::newRow("list, an error page") << false << Fault::status(502);
        QTest::newRow("list, not JSON") << false << Fault::nonJson();
        QTest::newRow("banners, no answer") << true << Fault::dropConnection();
    }
    void transportFailureIsCode10() {
        QFETCH(bool, banner);
        QFETCH(Fault, fault);
        const QString path = banner ? QStringLiteral("/SearchService.svc/GetBanner")
                                    : QStringLiteral("/SearchService.svc/GetBookList");
        server().inject(path, fault, LoopbackServer::Always);
        Owner owner;
        if (banner) {
            auto *s = new ZVRBannerService(&owner);
            s->setDelegate(&owner);
            s->getBanner();
        } else {
            auto *s = new ZVRBookListService(&owner);
            s->setDelegate(&owner);
            s->getBookList(std::make_shared<ZVRBookListRequest>());
        }
        // Ten seconds instead of the default five, since a dropped connection may take longer to
        // be noticed than an answered one.
        QTRY_COMPARE_WITH_TIMEOUT(owner.calls(), 1, 10000);
        QCOMPARE(owner.failures.size(), 1);
        // Every kind of failure, a dropped connection, an error status or a body that is not JSON,
        // ends as RequestFailed with the same message.
        QCOMPARE(owner.failures.first()->errorCode, ZVRErrorCode::RequestFailed);
        QCOMPARE(owner.failures.first()->errorMessage, QStringLiteral("请求服务器失败"));
        // The failure still comes with the call's own record type: a banner list for the banner
        // call, a book list otherwise.
        QCOMPARE(owner.bannerLists.size(), banner ? 1 : 0);
        QCOMPARE(owner.lists.size(), banner ? 0 : 1);
    }

    // ---- Prices and geometry ----

    void priceTexts_data() {
        QTest::addColumn<int>("discountType");
        QTest::addColumn<double>("discountPrice");
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("now");
        QTest::addColumn<QString>("full");
        QTest::addColumn<bool>("struck");
        // The detail page's full-copy text: the discounted text when there is a discount, the full
        // price text otherwise.
        QTest::addColumn<QString>("detail"); // the detail page's full-copy text, not owned
        // A nonzero discount type shows the discount price as the current price and strikes the
        // full price through.
        QTest::newRow("discount") << 1 << 3.0 << 6.0 << "$3.00"
                                  << "$6.00" << true << "$3.00";
        // A discount price of 0 shows the free-for-a-while text instead of "$0.00".
        QTest::newRow("free for a while") << 1 << 0.0 << 6.0 << "限时免费"
                                          << "$6.00" << true << "限时免费";
        // Without a discount the current price is empty, nothing is struck, and the full price is
        // the whole text.
        QTest::newRow("priced") << 0 << 0.0 << 1.99 << ""
                                << "$1.99" << false << "$1.99";
        // A price of 0 with no discount shows the free text instead of a dollar amount.
        QTest::newRow("free") << 0 << 0.0 << 0.0 << ""
                              << "免费" << false << "免费";
        // A discount price is ignored when the discount type is 0, so 0.5 leaves "$2.50" as both
        // the full and the detail text.
        QTest::newRow("priced, a stray discount price") << 0 << 0.5 << 2.5 << ""
                                                        << "$2.50" << false << "$2.50";
        // Discount type 2 also counts as discounted, and 2.999 is shown to two places as "$3.00".
        QTest::newRow("rounding") << 2 << 2.999 << 10.0 << "$3.00"
                                  << "$10.00" << true << "$3.00";
    }
    void priceTexts() {
        QFETCH(int, discountType);
        QFETCH(double, discountPrice);
        QFETCH(double, price);
        QFETCH(QString, now);
        QFETCH(QString, full);
        QFETCH(bool, struck);
        QFETCH(QString, detail);
        const auto book = storeBook(1, price, discountType, discountPrice);
        const ZVRPriceTexts t = ZVRStorePrices::listTexts(*book);
        QCOMPARE(t.nowPrice, now);
        QCOMPARE(t.fullPrice, full);
        QCOMPARE(t.struck, struck);
        // The detail text is checked for the same book, so both formatters stay consistent with
        // each other.
        QCOMPARE(ZVRStorePrices::officialPriceText(*book), detail);
    }

    void tileTexts() {
        // The author is cleared and only the English author set, so tileAuthor is expected to fall
        // back to the English name.
        auto book = storeBook(1, 0, 0, 0, QString(), QStringLiteral("Walden"));
        book->bookChineseAuthor.clear();
        book->bookEnglishAuthor = QStringLiteral("Thoreau");
        QCOMPARE(ZVRStorePrices::tileTitle(*book), QStringLiteral("Walden"));
        QCOMPARE(ZVRStorePrices::tileAuthor(*book), QStringLiteral("Thoreau"));
        // Once a Chinese title is set it is preferred over the English one, which tileTitle
        // returned until then.
        book->bookChineseTitle = QStringLiteral("瓦尔登湖");
        QCOMPARE(ZVRStorePrices::tileTitle(*book), QStringLiteral("瓦尔登湖"));
    }

    void tileFrames_data() {
        // The grid has three columns at x 18, 118 and 218 and rows 175 apart, each tile 85 × 165;
        // section 1 starts at y 125 and section 2 at y 820.
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("index");
        QTest::addColumn<QRectF>("frame");
        QTest::newRow("0:0") << 1 << 0 << QRectF(18, 125, 85, 165);
        QTest::newRow("0:2") << 1 << 2 << QRectF(218, 125, 85, 165);
        // Index 4 lies in column 4 mod 3 = 1 (x 118) and row 4 / 3 = 1 (y 125 + 175 = 300).
        QTest::newRow("0:4") << 1 << 4 << QRectF(118, 300, 85, 165);
        QTest::newRow("0:8") << 1 << 8 << QRectF(218, 475, 85, 165);
        // Index 9 opens a fourth row: column 0, y 125 + 3 × 175 = 650, so the grid is not capped
        // at nine books.
        QTest::newRow("0:9 goes on below") << 1 << 9 << QRectF(18, 650, 85, 165);
        QTest::newRow("2:0") << 2 << 0 << QRectF(18, 820, 85, 165);
        // Index 5 in section 2: column 2 (x 218), row 1, y 820 + 175 = 995.
        QTest::newRow("2:5") << 2 << 5 << QRectF(218, 995, 85, 165);
        QTest::newRow("2:7") << 2 << 7 << QRectF(118, 1170, 85, 165);
    }
    void tileFrames() {
        QFETCH(int, section);
        QFETCH(int, index);
        QFETCH(QRectF, frame);
        // tileFrame is static, so the geometry is checked without a model or a reply.
        QCOMPARE(ZVRRecommendModel::tileFrame(section, index), frame);
    }

    // ---- The home page ----

    // Topics: the strip shows ⌈n/2⌉, the special-offer screen gets the rest.
    void homeTopics_data() {
        QTest::addColumn<int>("topics");
        QTest::addColumn<int>("shown");
        QTest::addColumn<qreal>("stripWidth");
        // The expected widths fit 20 plus 170 per shown topic: 3 gives 530, 1 gives 190 and 0
        // gives 20.
        QTest::addColumn<QStringList>("leftForOffers");
        // Five topics show ⌈5/2⌉ = 3 (t0–t2), and t3 and t4 go to the special-offer screen.
        QTest::newRow("five") << 5 << 3 << qreal(530) << QStringList{"t3", "t4"};
        QTest::newRow("one") << 1 << 1 << qreal(190) << QStringList{};
        QTest::newRow("none") << 0 << 0 << qreal(20) << QStringList{};
        // Six topics also show 3, leaving three, t3 to t5, for the special-offer screen.
        QTest::newRow("six") << 6 << 3 << qreal(530) << QStringList{"t3", "t4", "t5"};
    }
    void homeTopics() {
        QFETCH(int, topics);
        QFETCH(int, shown);
        QFETCH(qreal, stripWidth);
        QFETCH(QStringList, leftForOffers);
        QJsonArray list;
        // Topic i gets id 500 + i and texts ending in i, so topic 1 is expected to come back with
        // sid 501 and texts u1, d1 and t1.
        for (int i = 0; i < topics; ++i)
            list.append(QJsonObject{{"id", 500 + i},
                                    {"url", QStringLiteral("u%1").arg(i)},
                                    {"describe", QStringLiteral("d%1").arg(i)},
                                    {"name", QStringLiteral("t%1").arg(i)}});
        // Only section 1 carries topics; sections 0 and 2 have a name and an id but no list.
        server().inject(QStringLiteral("/Page/Home"),
                        Fault::replyWith(QJsonObject{
                            {"errorCode", 0},
                            {"content", QJsonArray{QJsonObject{{"name", "A"}, {"id", 1}},
                                                   QJsonObject{{"list", list}},
                                                   QJsonObject{{"name", "B"}, {"id", 2}}}}}));
        // The special-offer screen may already hold the list object.
        const std::shared_ptr<QVariantList> held = ZVRSharedValues::shared().array;
        // A stale entry is put into the held list before loading; the check below expects only the
        // leftover topics in that same object, so the model must clear and refill it rather than
        // replace it.
        held->append(QStringLiteral("stale"));
        ZVRRecommendModel model;
        QSignalSpy ready(&model, &ZVRRecommendModel::sectionsReady);
        model.start();
        QTRY_COMPARE(ready.count(), 1);
        QCOMPARE(model.shownTopics().size(), shown);
        QCOMPARE(ZVRRecommendModel::topicStripContentWidth(int(model.secondArray().size())),
                 stripWidth);
        QStringList left;
        // Reads back the names of the topics left in the held list, in order.
        for (const QVariant &t : *held)
            left.append(t.toMap().value("name").toString());
        QCOMPARE(left, leftForOffers);
        if (topics > 1) {
            const auto t1 = model.topic(1);
            QVERIFY(t1);
            QCOMPARE(t1->sid, qint64(501));
            QCOMPARE(t1->url, QStringLiteral("u1"));
            QCOMPARE(t1->describe, QStringLiteral("d1"));
            QCOMPARE(t1->name, QStringLiteral("t1"));
        }
        // The index one past the last topic gives null, also when there are no topics at all.
        QVERIFY(!model.topic(topics));
    }

    // The shop window's home page: nine books a section, titles and ids for the lists.
    void homeFromTheShopWindow() {
        // No reply is injected, so the server answers with its default catalogue.
        ZVRRecommendModel model;
        QSignalSpy loading(&model, &ZVRRecommendModel::loadingChanged);
        QSignalSpy ready(&model, &ZVRRecommendModel::sectionsReady);
        model.start();
        // Loading is set before start returns, without waiting for the reply.
        QVERIFY(model.isLoading());
        QTRY_COMPARE(ready.count(), 1);
        // Exactly two loadingChanged signals: on at the start and off when the sections arrive.
        QCOMPARE(loading.count(), 2);
        QCOMPARE(model.booksArray().size(), LoopbackServer::HomeSectionBooks);
        QCOMPARE(model.booksArray2().size(), LoopbackServer::HomeSectionBooks);
        QCOMPARE(model.secondArray().size(), SC::TopicCount);
        QCOMPARE(model.name0(), QStringLiteral("编辑推荐"));
        QCOMPARE(model.recommendAllBooks().sid, SC::RecommendedNode);
        QCOMPARE(model.newAllBooks().sid, SC::NewBooksNode);
        QCOMPARE(model.newAllBooks().name, QStringLiteral("新书上架"));
        // The first new book is the catalogue's last book, so the newest is expected first.
        QCOMPARE(model.newBook(0)->bookServerId, SC::bookId(SC::BookCount - 1));
        // Indices outside 0–8 give null: -1 below the range and 9 just past nine books.
        QVERIFY(!model.recommendBook(-1));
        QVERIFY(!model.recommendBook(9));
        // Loaded once: starting again asks nothing.
        model.start();
        // The second start sends nothing: the home page was asked once in all.
        QCOMPARE(server().requestCount(QStringLiteral("/Page/Home")), 1);
    }

    // A failed first load shows its message once and is asked again when the screen shows
    // again or the network comes back; a loaded page is never asked again.
    void homeFailureThenAskedAgain_data() {
        QTest::addColumn<bool>("networkBack");
        QTest::newRow("shown again") << false;
        QTest::newRow("network back") << true;
    }
    void homeFailureThenAskedAgain() {
        QFETCH(bool, networkBack);
        // The first home request gets error code 5, which is expected to raise a single alert with
        // a fixed message.
        server().inject(QStringLiteral("/Page/Home"), Fault::errorCode(5));
        ZVRRecommendModel model;
        QSignalSpy failed(&model, &ZVRRecommendModel::loadFailed);
        QSignalSpy ready(&model, &ZVRRecommendModel::sectionsReady);
        model.start();
        QTRY_COMPARE(failed.count(), 1);
        QVERIFY(!model.isLoading());
        QVERIFY(model.booksArray().isEmpty());
        QCOMPARE(alerts().history().size(), 1);
        QCOMPARE(alerts().history().first().message, QStringLiteral("未知服务器错误"));
        // Either the store update notification or a second start asks again, depending on the row.
        if (networkBack)
            platform::NotificationCenter::defaultCenter().post(QStringLiteral("updateStore"));
        else
            model.start();
        // The new request is under way as soon as the notification or the start returns.
        QVERIFY(model.isLoading());
        QTRY_COMPARE(ready.count(), 1);
        QCOMPARE(model.booksArray().size(), LoopbackServer::HomeSectionBooks);
        // The successful reload adds no alert of its own, so the history still holds one.
        QCOMPARE(alerts().history().size(), 1);
        // With the page loaded, neither a start nor the notification sends anything: the total
        // stays at the two requests already made.
        model.start();
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("updateStore"));
        QCOMPARE(server().requestCount(QStringLiteral("/Page/Home")), 2);
    }

    // With no web service configured the home page asks nothing, at its start, when it shows
    // again or when the network is reported: there is nothing to load, and the page says why.
    void homeWithoutAWebServiceAsksNothing() {
        ZVRURLUtil::setHostOverride(QString()); // the configuration names none either
        // With no host named, the static check reports that there is no web service before any
        // model exists.
        QVERIFY(ZVRRecommendModel::noWebService());
        ZVRRecommendModel model;
        QSignalSpy loading(&model, &ZVRRecommendModel::loadingChanged);
        model.start();
        model.start();
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("updateStore"));
        QVERIFY(!model.isLoading());
        // loadingChanged is never emitted, so the page never shows a loading state for a load that
        // cannot happen.
        QCOMPARE(loading.count(), 0);
        QCOMPARE(alerts().history().size(), 0);
        QCOMPARE(server().requestCount(QStringLiteral("/Page/Home")), 0);
    }

    // The banners likewise, through the screen's reloadIfMissing; an empty list came and stays.
    void bannersAskedAgainOnlyWhenTheyNeverCame() {
        const QString path = QStringLiteral("/SearchService.svc/GetBanner");
        // The banner request is made to fail by a dropped connection.
        server().inject(path, Fault::dropConnection(), 2);
        ZVRBannerModel model;
        QSignalSpy arrived(&model, &ZVRBannerModel::bannersArrived);
        model.start();
        // The failed load raises one alert and delivers no banners.
        QTRY_COMPARE(alerts().history().size(), 1);
        QCOMPARE(arrived.count(), 0);
        // Faults are cleared before the success reply is set, so the drop cannot answer the
        // reload.
        server().clearFaults();
        server().inject(path, Fault::replyWith(QJsonObject{{"errorCode", 0}}));
        // reloadIfMissing starts a request only because no banner list has ever arrived.
        QVERIFY(model.reloadIfMissing());
        QVERIFY(!model.reloadIfMissing()); // one on its way
        QTRY_COMPARE(arrived.count(), 1);
        // A success reply without banners counts as arrived: the list is empty, and
        // reloadIfMissing asks nothing more.
        QVERIFY(model.banners().isEmpty());
        QVERIFY(!model.reloadIfMissing());
    }

    // The service stops answering: the screens that wait on it fail together, and the same
    // message is not stacked once for each while its alert is up.
    void oneAlertForFailuresTogether() {
        // With the server stopped, every call fails at the transport.
        server().stop();
        ZVRRecommendModel home;
        ZVRBannerModel banners;
        QSignalSpy failed(&home, &ZVRRecommendModel::loadFailed);
        home.start();
        banners.start();
        QTRY_COMPARE(failed.count(), 1);
        QTRY_VERIFY(!home.isLoading());
        // Gives the banner failure time to arrive as well, so the count of one alert covers both
        // screens.
        QTest::qWait(100);
        QCOMPARE(alerts().history().size(), 1);
        QCOMPARE(alerts().history().first().message, QStringLiteral("请求服务器失败"));
        // Answered, the next failure says it again.
        QVERIFY(alerts().topAlert());
        // Dismissing the alert that is showing lets the same message be raised again on the next
        // failure.
        alerts().topAlert()->dismissWithClickedButtonIndex(0, false);
        home.start();
        QTRY_COMPARE(failed.count(), 2);
        QCOMPARE(alerts().history().size(), 2);
    }

    // ---- The carousel ----

    // Three banners A, B, C: pages C A B C A, the advance every 5 s and the wrap.
    void carouselAdvancesAndWraps() {
        // The carousel's timer runs on this clock, so only advance moves it, and by exact
        // milliseconds.
        platform::ManualClock clock;
        platform::Clock::setCurrent(&clock);
        ZVRBannerCarousel carousel;
        FakeScroller scroller(carousel);
        carousel.setBanners(banners({"A", "B", "C"}));
        // Three banners give five pages: a copy of the last banner first, then A, B, C, then a
        // copy of the first; the carousel starts on page 1, A, which is dot 0.
        QCOMPARE(titlesOf(carousel.bannerList()), QStringList({"C", "A", "B", "C", "A"}));
        QCOMPARE(carousel.currentPage(), 1);
        QCOMPARE(carousel.currentDot(), 0);
        QVERIFY(carousel.isTimerRunning());
        // Only the current page and its two neighbours are loaded.
        QCOMPARE(carousel.loadedPages(), QSet<int>({0, 1, 2}));

        // 4999 ms does not move it; the next millisecond reaches 5 s and advances to page 2, dot
        // 1.
        clock.advance(4999);
        QCOMPARE(carousel.currentPage(), 1);
        clock.advance(1);
        QCOMPARE(carousel.currentPage(), 2);
        QCOMPARE(carousel.currentDot(), 1);
        QCOMPARE(carousel.loadedPages(), QSet<int>({1, 2, 3}));
        clock.advance(5000);
        QCOMPARE(carousel.currentDot(), 2);
        // Moving to page 3 loads page 4 and drops page 1, keeping three pages loaded.
        QCOMPARE(carousel.loadedPages(), QSet<int>({2, 3, 4})); // page 1 went
        scroller.moves.clear();
        // The third advance goes animated to page 4, the copy of A; the end of that animation
        // makes the carousel jump without animation to page 1, the real A.
        clock.advance(5000);
        // To the copy of A (dot 0), then without animation back to page 1.
        QCOMPARE(scroller.moves, (QList<QPair<int, bool>>{{4, true}, {1, false}}));
        QCOMPARE(carousel.currentPage(), 1);
        QCOMPARE(carousel.currentDot(), 0);
    }

    void carouselSwipesBothWays() {
        platform::ManualClock clock;
        platform::Clock::setCurrent(&clock);
        ZVRBannerCarousel carousel;
        FakeScroller scroller(carousel);
        carousel.setBanners(banners({"A", "B", "C"}));
        // Swiping right from A: the copy of C shows dot 2, then the carousel stands on C.
        QSignalSpy dots(&carousel, &ZVRBannerCarousel::dotChanged);
        scroller.moves.clear();
        // Released at offset 200 and settled on page 0, the copy of C, which emits dot 2 first and
        // then moves without animation to page 3.
        scroller.swipeTo(200, 0);
        QCOMPARE(dots.first().first().toInt(), 2);
        QCOMPARE(scroller.moves, (QList<QPair<int, bool>>{{3, false}}));
        QCOMPARE(carousel.currentPage(), 3);
        QCOMPARE(carousel.currentDot(), 2);
        // Dragging holds the advance; letting go starts it again from then.
        carousel.scrollViewWillBeginDragging();
        QVERIFY(!carousel.isTimerRunning());
        clock.advance(20000);
        QCOMPARE(carousel.currentPage(), 3);
        // Releasing and ending the scroll start the timer again from that moment, so 5 s later it
        // advances from page 3 to the copy of A and wraps to page 1.
        carousel.scrollViewDidEndDragging();
        carousel.scrollViewDidEndScrolling();
        clock.advance(5000);
        // From C (page 3) to the copy of A, then back to A.
        QCOMPARE(carousel.currentPage(), 1);
        // A swipe that ends on the copy of A wraps to page 1 as well.
        scroller.swipeTo(3.6 * 320, 4);
        QCOMPARE(carousel.currentPage(), 1);
    }

    void carouselDots() {
        platform::ManualClock clock;
        platform::Clock::setCurrent(&clock);
        ZVRBannerCarousel carousel;
        FakeScroller scroller(carousel);
        // Four banners give the pages D A B C D A, so dot 2 (C) is page 3.
        carousel.setBanners(banners({"A", "B", "C", "D"}));
        scroller.moves.clear();
        // 3 s pass before the tap, so the checks below show that the tap restarts the full 5 s
        // count rather than keeping the old one.
        clock.advance(3000);
        carousel.dotTapped(2);
        // The animated move ended (FakeScroller): the timer runs again from the dot's page.
        QCOMPARE(scroller.moves.first(), qMakePair(3, true));
        // The flag is down again once the animated move has ended.
        QVERIFY(!carousel.pageControlUsed());
        QVERIFY(carousel.isTimerRunning());
        QCOMPARE(carousel.currentPage(), 3);
        QCOMPARE(carousel.currentDot(), 2);
        clock.advance(4999);
        QCOMPARE(carousel.currentPage(), 3);
        clock.advance(1);
        QCOMPARE(carousel.currentPage(), 4);
    }

    // How many pages, dots and timers each number of banners gives.
    void carouselSizes_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("dots");
        // For two or more banners the expected width is 16 per dot less 10 (2 gives 22, 3 gives
        // 38); fewer than two give no dots and a width of 0.
        QTest::addColumn<qreal>("dotsWidth");
        QTest::addColumn<bool>("timer");
        QTest::addColumn<int>("page");
        QTest::newRow("none") << 0 << 0 << 0 << qreal(0) << false << 0;
        QTest::newRow("one: one page, no dots, no timer") << 1 << 1 << 0 << qreal(0) << false << 0;
        // Two or more banners add the two copies: two banners give 4 pages and start on page 1.
        QTest::newRow("two") << 2 << 4 << 2 << qreal(22) << true << 1;
        QTest::newRow("three") << 3 << 5 << 3 << qreal(38) << true << 1;
    }
    void carouselSizes() {
        QFETCH(int, count);
        QFETCH(int, pages);
        QFETCH(int, dots);
        QFETCH(qreal, dotsWidth);
        QFETCH(bool, timer);
        QFETCH(int, page);
        platform::ManualClock clock;
        platform::Clock::setCurrent(&clock);
        ZVRBannerCarousel carousel;
        FakeScroller scroller(carousel);
        QStringList names;
        // Names the banners A, B, C… in order, one for each count.
        for (int i = 0; i < count; ++i)
            names.append(QString(QChar('A' + i)));
        carousel.setBanners(banners(names));
        QCOMPARE(carousel.pageCount(), pages);
        QCOMPARE(carousel.numberOfDots(), dots);
        QCOMPARE(ZVRBannerCarousel::dotsWidth(count), dotsWidth);
        QCOMPARE(carousel.isTimerRunning(), timer);
        // startTimer starts nothing when there are fewer than two banners; the state is the same
        // as before the call.
        carousel.startTimer();
        QCOMPARE(carousel.isTimerRunning(), timer);
        QCOMPARE(carousel.currentPage(), page);
        // 30 s of the clock, six intervals, with which a single banner must not move.
        clock.advance(30000);
        // A single banner stays where it is, whatever the scroll view reports.
        if (count == 1) {
            scroller.swipeTo(100, 0);
            QCOMPARE(carousel.currentPage(), 0);
            QVERIFY(scroller.moves.isEmpty());
            QCOMPARE(carousel.loadedPages(), QSet<int>({0}));
        }
    }

    // ---- The banner screen's rules ----

    void bannerTaps_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("bookQueries");
        QTest::addColumn<QString>("page");
        // A book banner makes one book query with its source as the id and opens no page.
        QTest::newRow("a book") << 1 << QString::number(SC::bookId(5)) << 1 << QString();
        // A web banner opens the subject view with the source passed on unchanged, query
        // characters included, and queries nothing.
        QTest::newRow("a web page") << 0 << "https://store.example/autumn?a=1&b=<2>" << 0
                                    << "https://store.example/autumn?a=1&b=<2>";
        // Any other target type does nothing at all.
        QTest::newRow("any other type") << 5 << "2001" << 0 << QString();
    }
    void bannerTaps() {
        QFETCH(int, type);
        QFETCH(QString, source);
        QFETCH(int, bookQueries);
        QFETCH(QString, page);
        ZVRBannerModel model;
        QSignalSpy arrived(&model, &ZVRBannerModel::bannersArrived);
        QSignalSpy books(&model, &ZVRBannerModel::goBookDetail);
        QSignalSpy pages(&model, &ZVRBannerModel::goSubjectView);
        model.start();
        QTRY_COMPARE(arrived.count(), 1);
        QCOMPARE(model.banners().size(), SC::BannerCount);
        // The banner list request carries no cookie.
        QVERIFY(!server()
                     .lastRequest(QStringLiteral("/SearchService.svc/GetBanner"))
                     .hasHeader("Cookie"));
        ZVRBanner banner;
        banner.targetType = type;
        banner.targetSource = source;
        model.openBannerTargetView(banner);
        // The going flag is up right after the tap only while a book query is pending.
        QCOMPARE(model.isGoing(), bookQueries == 1);
        if (bookQueries) {
            QTRY_COMPARE(books.count(), 1);
            const auto sent =
                server().lastRequest(QStringLiteral("/SearchService.svc/GetBookById"));
            // The query body's bookId is the banner's source read as a number.
            QCOMPARE(sent.json().value("bookId").toInteger(), source.toLongLong());
            const auto book = books.first().at(0).value<std::shared_ptr<ZVRBook>>();
            QCOMPARE(book->bookServerId, source.toLongLong());
            // The second signal argument is true for a book that was found.
            QVERIFY(books.first().at(1).toBool());
            QVERIFY(!model.isGoing());
        }
        QCOMPARE(server().requestCount(QStringLiteral("/SearchService.svc/GetBookById")),
                 bookQueries);
        // Rows with a null page expect no subject view at all; the others expect the source as its
        // one argument.
        QCOMPARE(pages.count(), page.isNull() ? 0 : 1);
        if (!page.isNull())
            QCOMPARE(pages.first().first().toString(), page);
    }

    void bannerSecondTapWhileQueryingDoesNothing() {
        // Delaying the book reply by 300 ms keeps the first query pending while the second tap
        // arrives.
        server().inject(QStringLiteral("/SearchService.svc/GetBookById"), Fault::delay(300));
        ZVRBannerModel model;
        QSignalSpy books(&model, &ZVRBannerModel::goBookDetail);
        ZVRBanner a, b;
        a.targetType = b.targetType = ZVRBanner::TargetBook;
        a.targetSource = QString::number(SC::bookId(1));
        b.targetSource = QString::number(SC::bookId(2));
        model.openBannerTargetView(a);
        // The second tap, made while the first query is under way, sends no request and opens
        // nothing.
        model.openBannerTargetView(b);
        QTRY_COMPARE(books.count(), 1);
        QCOMPARE(server().requestCount(QStringLiteral("/SearchService.svc/GetBookById")), 1);
        QCOMPARE(books.first().at(0).value<std::shared_ptr<ZVRBook>>()->bookServerId,
                 SC::bookId(1));
    }

    void bannerBookQueryFails() {
        ZVRBannerModel model;
        QSignalSpy books(&model, &ZVRBannerModel::goBookDetail);
        ZVRBanner gone;
        gone.targetType = ZVRBanner::TargetBook;
        // An id the catalogue does not hold, so the query is expected to fail.
        gone.targetSource = QStringLiteral("999999");
        model.openBannerTargetView(gone);
        QTRY_COMPARE(books.count(), 1);
        // The failure still emits goBookDetail once, with a null book and false, and raises one
        // alert with a fixed message.
        QVERIFY(!books.first().at(1).toBool());
        QVERIFY(!books.first().at(0).value<std::shared_ptr<ZVRBook>>());
        QCOMPARE(alerts().history().size(), 1);
        QCOMPARE(alerts().history().first().message, QStringLiteral("请求参数错误"));
        // The guard is down again: the next tap asks.
        QVERIFY(!model.isGoing());
    }

    void noBannersLeaveThePlaceholder() {
        server().inject(QStringLiteral("/SearchService.svc/GetBanner"),
                        Fault::replyWith(QJsonObject{{"errorCode", 0}}));
        ZVRBannerModel model;
        QSignalSpy arrived(&model, &ZVRBannerModel::bannersArrived);
        model.start();
        QTRY_COMPARE(arrived.count(), 1);
        // The arrival is still signalled once, with an empty list, rather than treated as a
        // failure.
        QVERIFY(model.banners().isEmpty());
    }
};

// QTEST_MAIN supplies main and the application object that the event loop and the QTRY waits need;
// the .moc include is needed because a Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestStoreQueries)
#include "tst_storequeries.moc"

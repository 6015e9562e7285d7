// Book reviews without widgets, against the loopback web service over real HTTP: the review
// records and their text cleaning, the two review calls, the paging of the review list (the
// review screen's nine at a time, the end-of-book panel's one then three), the end-of-book
// panel's queries, rows and failures.
#include "Logic/Reading/ZVRReactionModel.h"
#include "Logic/Reading/ZVRReviewModel.h"
#include "Logic/Reading/ZVRReviewPager.h"
#include "Logic/Setting/ZVRAccountKeeper.h"
#include "Logic/Setting/ZVRSocialAccounts.h"
#include "Logic/Setting/ZVRSocialConfig.h"
#include "Models/Requests/ZVRBookReviewByIdRequest.h"
#include "Models/Requests/ZVRBookReviewRequest.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRBookReview.h"
#include "Platform/Keychain.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Reachability.h"
#include "Platform/UserDefaults.h"
#include "Platform/social/SharingKit.h"
#include "Platform/ui/AlertCenter.h"
#include "Services/ZVRBookReviewByIdService.h"
#include "Services/ZVRBookReviewService.h"
#include "Utils/ZVRCommon.h"
#include "social/SocialTestUtil.h"
#include "support/HeadlessSignInPage.h"
#include "support/LoopbackServer.h"
#include "support/LoopbackSocialProvider.h"
#include "support/TestEnvironment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using zvrtest::Fault;
using zvrtest::LoopbackServer;

namespace {

// Server id of the one book that init() seeds. The pagers, models and requests below all ask about
// this id, so reviews added under it are the ones they get back.
constexpr qint64 kBook = 5001;

// The owner of one call: hears its replies, typed by the call's reply record.
template <class Reply> class Owner : public QObject, public ZVRServiceDelegate<Reply> {
public:
    // Replies are kept in arrival order, with successes and failures in separate lists, so a test
    // can check both which callback fired and what reply record it carried.
    QList<std::shared_ptr<Reply>> successes, failures;
    void requestDidSuccess(const std::shared_ptr<Reply> &r) override { successes << r; }
    void requestDidFailed(const std::shared_ptr<Reply> &r) override { failures << r; }
    // Counts callbacks of either kind. Tests wait for this to reach 1 and then check the split, so
    // a call that answered twice, or both ways, shows up as a count above 1 or a wrong list size.
    int calls() const { return int(successes.size() + failures.size()); }
};

using Queries = QList<QPair<int, int>>;

// Builds the expected list of (start, size) queries from a brace list, so data rows can write
// pairs({{0, 9}, {10, 9}}) inline as a Queries column.
Queries pairs(std::initializer_list<QPair<int, int>> l) {
    return Queries(l);
}

} // namespace

// Runs the review logic against a new loopback server for each test function and data row. init()
// seeds one book and one signed-in account and stores its session in the user defaults. Each test
// then drives a service, pager or model and checks both what it reports and what the server
// recorded. cleanup() takes everything down again in reverse order.
class TestReviewLogic : public QObject {
    Q_OBJECT
    std::unique_ptr<zvrtest::TestEnvironment> m_env;
    // Recreated in every init(), so added reviews, injected faults, recorded requests and stored
    // uploads never carry over from one test or data row into the next.
    std::unique_ptr<LoopbackServer> m_server;
    // Account id and session cookie made in init(). Tests compare uploads and sent cookies against
    // them, and some tests remove or replace them in the defaults to play a signed-out reader.
    QString m_account, m_session;

    // Adds count reviews to kBook in index order. The reviewer, comment and seconds all carry the
    // index, and every title is the review screen's default title, so paging checks can expect
    // comment "review i" at position i. The seconds are zero-padded to two digits, so i = 7 gives
    // 10:00:07.
    void addReviews(int count) {
        for (int i = 0; i < count; ++i)
            m_server->addReview(
                kBook, QStringLiteral("reader %1").arg(i), QStringLiteral("图书评论"),
                QStringLiteral("review %1").arg(i),
                QStringLiteral("2026-01-01 10:00:%1").arg(i, 2, 10, QLatin1Char('0')));
    }
    // Lets every review page come in, ending the drags that ask for more.
    void pageThrough(ZVRReviewPager &pager) {
        // The guard stops the loop after 20 rounds, so a pager that kept accepting drags makes the
        // test fail instead of hang. Twenty reviews at nine a time need only three rounds.
        for (int guard = 0; guard < 20; ++guard) {
            // Each round first waits for the running query to end, because a drag made during a
            // load starts nothing and would end the loop too early.
            QTRY_VERIFY_WITH_TIMEOUT(!pager.isQueryRunning(), 5000);
            // An offset of 1000 against content 500 and table 400 is always past the end (1000 >
            // 500 - 400). So the loop ends only when the pager itself decides there is nothing
            // more to ask for.
            if (!pager.dragEnded(1000, 500, 400))
                return;
        }
    }

    // The networks played on loopback, named in the user's configuration beside the web
    // service; sign-ins approved.
    bool startSocial(zvrtest::LoopbackSocialProvider &provider) {
        // Starting the loopback networks can fail. Returning false lets the caller's QVERIFY stop
        // the test before any configuration is written.
        if (!provider.start())
            return false;
        // Takes the provider's own settings and adds this test's server address. The written user
        // configuration then names both the loopback networks and the web service.
        QVariantMap c = provider.configuration();
        c.insert(QStringLiteral("ServerHost"), m_server->baseUrl());
        if (!zvrtest::writeUserConfig(c))
            return false;
        // The sharing kit is reset and connected again only after the new user configuration has
        // been written.
        platform::SharingKit::reset();
        ZVRSocialConfig::connectSharingKit();
        // From here on, every sign-in page opened is approved without anyone acting. Tests read
        // HeadlessSignInPage::openedCount to see whether a sign-in took place.
        zvrtest::HeadlessSignInPage::install(zvrtest::HeadlessSignInPage::Action::Approve);
        return true;
    }

private slots:
    // Runs before every test function and every data row, so each one starts with an empty server
    // that holds just kBook and one account.
    void init() {
        m_env = std::make_unique<zvrtest::TestEnvironment>();
        m_server = std::make_unique<LoopbackServer>();
        // Registers the server as the web service the logic under test sends to. If this fails,
        // the test stops before any data is added.
        QVERIFY(zvrtest::startAsWebService(*m_server));
        zvrtest::ServerBook book;
        book.id = kBook;
        book.title = QStringLiteral("雾中的小路");
        book.englishTitle = QStringLiteral("The Road in the Mist");
        book.author = QStringLiteral("林间");
        // The translator keeps its mark-up so that panelAsksForTheBookThenItsReviews can expect it
        // back unchanged among the panel's facts.
        book.translator = QStringLiteral("Ann <b>Lee</b>");
        book.publisher = QStringLiteral("Zevrin Press");
        book.readableVersion = QStringLiteral("双语");
        m_server->addBook(book);
        // Its password "secret" is the one the "password kept" row writes into the keychain, so
        // only that row's re-login can succeed.
        m_account = m_server->addAccount("r@zevrin.test", "secret", QStringLiteral("读者"));
        m_session = m_server->createSession(m_account);
        // Storing accountID and sessionID makes the reader signed in. The signed-out tests later
        // remove sessionID, or set accountID to "0", on top of this.
        auto &d = platform::UserDefaults::standard();
        d.setObject(QStringLiteral("accountID"), m_account);
        d.setObject(QStringLiteral("sessionID"), m_session);
        // Alerts are counted across a whole test and many checks expect exactly 1, so the shared
        // alert center is emptied before each test.
        platform::ui::AlertCenter::shared().reset();
    }
    // Tears down in the reverse order of init. Alerts and the sharing kit go first, then the web
    // service registration, then the server, and the environment last.
    void cleanup() {
        platform::ui::AlertCenter::shared().reset();
        platform::SharingKit::reset();
        zvrtest::forgetWebService();
        m_server.reset();
        m_env.reset();
    }

    // ---- Records ----
    void cleaning_data() {
        // Each row gives a raw comment as the server would send it, and the text the record must
        // hold after cleaning.
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QString>("cleaned");
        // Traced through the row: "<br />" and the two characters backslash-n each become a line
        // break, "&#39;" becomes an apostrophe and "&#59;" a semicolon. "<p>" is dropped and
        // "</p>" becomes a break. The result is a, b and c'd;ef on their own lines, with a
        // trailing break.
        QTest::newRow("every rule in order") << "a<br />b\\nc&#39;d&#59;e<p>f</p>"
                                             << "a\nb\nc'd;ef\n";
        // Only the listed patterns are replaced. Any other tag passes through as plain text, so
        // cleaning is a fixed set of replacements and not an HTML parser.
        QTest::newRow("other mark-up stays as text") << "<b>x</b><img src=y>"
                                                     << "<b>x</b><img src=y>";
        QTest::newRow("other entities stay") << "&amp;&lt;&#40;"
                                             << "&amp;&lt;&#40;";
        QTest::newRow("a real line break stays") << "a\nb"
                                                 << "a\nb";
        // "<br/>" without the space does not match, which shows that the break rule is the exact
        // string "<br />".
        QTest::newRow("break without the space stays") << "a<br/>b"
                                                       << "a<br/>b";
        QTest::newRow("empty") << ""
                               << "";
    }
    // Checks the rule two ways: through cleanComment directly, and through reading a record from
    // JSON, which must apply the same cleaning.
    void cleaning() {
        QFETCH(QString, comment);
        QFETCH(QString, cleaned);
        QCOMPARE(ZVRBookReview::cleanComment(comment), cleaned);
        // A record built from a JSON object that holds only a comment.
        const auto r = ZVRBookReview::initWithJSONDictionary(QJsonObject{{"comment", comment}});
        QCOMPARE(r->comment, cleaned);
        QCOMPARE(r->comment.count(u'\n'), cleaned.count(u'\n'));
    }

    // A record read from JSON keeps its fields and also produces the form that is sent on upload.
    void reviewRecord() {
        const auto r = ZVRBookReview::initWithJSONDictionary(QJsonObject{{"bookReviewId", 42},
                                                                         {"reviewer", "x"},
                                                                         {"commentTime", "t"},
                                                                         {"title", "<b>T</b>"},
                                                                         {"comment", "c"}});
        // The numeric id 42 is read into a string field as "42".
        QCOMPARE(r->bookReviewId, QStringLiteral("42"));
        // The title keeps its mark-up; only the comment goes through cleaning.
        QCOMPARE(r->title, QStringLiteral("<b>T</b>"));
        // The upload form holds only what is set, and never the id or the reviewer.
        QCOMPARE(r->getJSONDictinary(),
                 (QJsonObject{{"title", "<b>T</b>"}, {"comment", "c"}, {"commentTime", "t"}}));
        // A default-built record with only the comment set produces an upload form with just that
        // key, so unset fields are left out rather than sent empty.
        ZVRBookReview partial;
        partial.comment = QStringLiteral("only");
        QCOMPARE(partial.getJSONDictinary(), (QJsonObject{{"comment", "only"}}));
    }

    // Each row gives a list reply's JSON, and the error code, total and review count that the
    // request record must read from it.
    void listRecord_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("reviews");
        QTest::newRow("page")
            << QByteArray(
                   R"({"errorCode":0,"total":7,"bookReviewList":[{"comment":"a"},{"comment":"b"}]})")
            << 0 << 7 << 2;
        QTest::newRow("no list: an empty one")
            << QByteArray(R"({"errorCode":0,"total":3})") << 0 << 3 << 0;
        // A nonzero error code makes the record read nothing else. The total stays 0 and the list
        // stays empty, even though both are present in the JSON.
        QTest::newRow("error: nothing read")
            << QByteArray(R"({"errorCode":5,"total":3,"bookReviewList":[{"comment":"a"}]})") << 5
            << 0 << 0;
        // 1e40 does not fit the integer total, so the whole read counts as failed. The error code
        // becomes 10 and nothing is kept.
        QTest::newRow("total out of range")
            << QByteArray(R"({"errorCode":0,"total":1e40,"bookReviewList":[{"comment":"a"}]})")
            << 10 << 0 << 0;
        // A negative total is refused the same way as one out of range: error 10 and total 0.
        QTest::newRow("negative total")
            << QByteArray(R"({"errorCode":0,"total":-2})") << 10 << 0 << 0;
    }
    void listRecord() {
        QFETCH(QByteArray, json);
        QFETCH(int, code);
        QFETCH(int, total);
        QFETCH(int, reviews);
        ZVRBookReviewRequest r;
        // Reads into a plain request record, the same type the list call sends and gets back.
        r.initWithJSONDictionary(QJsonDocument::fromJson(json).object());
        QCOMPARE(int(r.errorCode), code);
        QCOMPARE(r.total, total);
        QCOMPARE(r.bookReviewList.size(), reviews);
    }

    // ---- The two calls ----
    void listCallSendsItsKeysWithTheCookie() {
        // Three reviews on the server but a page of two, so the total (3) and the list size (2)
        // differ and each can be checked.
        addReviews(3);
        Owner<ZVRBookReviewRequest> owner;
        ZVRBookReviewService service;
        service.setDelegate(&owner);
        auto q = std::make_shared<ZVRBookReviewRequest>();
        q->bookId = kBook;
        q->start = 0;
        q->maximumSize = 2;
        service.getBookReview(q);
        // The reply comes back over real HTTP, so the test waits. Exactly one callback is expected
        // in all.
        QTRY_COMPARE(owner.calls(), 1);
        QCOMPARE(owner.successes.size(), 1);
        const auto reply = owner.successes.first();
        QVERIFY(reply);
        QCOMPARE(reply->total, 3);
        QCOMPARE(reply->bookReviewList.size(), 2);
        QCOMPARE(reply->bookReviewList.first()->comment, QStringLiteral("review 0"));
        // What the server actually received. The keys set on the request go out with their values,
        // and device fields are added on the way.
        const auto sent = m_server->lastRequest("/SearchService.svc/GetBookReview");
        QCOMPARE(sent.json().value("bookId").toInteger(), kBook);
        QCOMPARE(sent.json().value("start").toInt(), 0);
        QCOMPARE(sent.json().value("maximumSize").toInt(), 2);
        QVERIFY(sent.json().contains("deviceType"));
        QVERIFY(!sent.json().value("deviceToken").toString().isEmpty());
        // The list call sends the session stored in the defaults as its cookie, byte for byte.
        QCOMPARE(sent.sessionCookie(), m_session.toUtf8());
    }

    // Each row names the path, which of the two calls to make, how the server fails it, and the
    // error code the owner must see.
    void callFailures_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("upload");
        QTest::addColumn<int>("fault"); // 0 error code 5, 1 dropped connection, 2 not JSON
        QTest::addColumn<int>("code");
        // Both calls get the same three faults. A server error code comes through as itself (5),
        // while a dropped connection and a body that is not JSON both arrive as 10.
        for (bool upload : {false, true}) {
            const QString path =
                upload ? "/BookReview.svc/UploadBookReview" : "/SearchService.svc/GetBookReview";
            const char *name = upload ? "upload" : "list";
            QTest::newRow(qPrintable(QStringLiteral("%1: error code").arg(name)))
                << path << upload << 0 << 5;
            QTest::newRow(qPrintable(QStringLiteral("%1: connection dropped").arg(name)))
                << path << upload << 1 << 10;
            QTest::newRow(qPrintable(QStringLiteral("%1: not JSON").arg(name)))
                << path << upload << 2 << 10;
        }
    }
    void callFailures() {
        QFETCH(QString, path);
        QFETCH(bool, upload);
        QFETCH(int, fault);
        QFETCH(int, code);
        // The dropped connection is injected with Always, so any resend of the request is dropped
        // as well.
        if (fault == 0)
            m_server->inject(path, Fault::errorCode(5));
        else if (fault == 1)
            m_server->inject(path, Fault::dropConnection(), LoopbackServer::Always);
        else
            m_server->inject(path, Fault::nonJson());
        // Every failure reaches its owner once, as the call's own reply record.
        const auto check = [&](auto &owner) {
            // Waits up to ten seconds for the single callback, then checks that it came as a
            // failure and not as a success.
            QTRY_COMPARE_WITH_TIMEOUT(owner.calls(), 1, 10000);
            QCOMPARE(owner.failures.size(), 1);
            QCOMPARE(int(owner.failures.first()->errorCode), code);
            // The code-10 rows, a dropped connection or a body that is not JSON, carry this fixed
            // message because the server sent none.
            if (code == 10)
                QCOMPARE(owner.failures.first()->errorMessage, QStringLiteral("请求服务器失败"));
        };
        // The owner's type follows each call's reply record, which is why check is a generic
        // lambda that takes either kind of owner.
        if (upload) {
            Owner<ZVRBookReviewByIdRequest> owner;
            ZVRBookReviewByIdService s;
            s.setDelegate(&owner);
            auto rec = std::make_shared<ZVRBookReviewByIdRequest>();
            rec->accountId = m_account;
            rec->bookId = kBook;
            rec->bookReview = std::make_shared<ZVRBookReview>();
            rec->bookReview->comment = QStringLiteral("x");
            s.uploadBookReview(rec);
            check(owner);
        } else {
            Owner<ZVRBookReviewRequest> owner;
            ZVRBookReviewService s;
            s.setDelegate(&owner);
            auto q = std::make_shared<ZVRBookReviewRequest>();
            q->bookId = kBook;
            s.getBookReview(q);
            check(owner);
        }
        // No failure row may leave a stored upload behind. For the upload rows, this shows that a
        // failed upload is not kept.
        QVERIFY(m_server->reviewUploads().isEmpty());
    }

    // ---- Paging ----
    void paging_data() {
        // Each row gives how many reviews the server holds, the first page size, the size of every
        // later page, and the (start, size) queries expected, in order.
        QTest::addColumn<int>("reviews");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("later");
        QTest::addColumn<Queries>("queries");
        // After the first page, the next start is the number of reviews held plus one: with 9 held
        // it asks from 10, with 18 held from 19. The third page brings the last 2, which reaches
        // the total of 20, so no fourth query is sent.
        QTest::newRow("review screen, 20 reviews")
            << 20 << 9 << 9 << pairs({{0, 9}, {10, 9}, {19, 9}});
        // When the first page already covers the total, nothing more is asked for. That includes a
        // book with no reviews at all.
        QTest::newRow("review screen, 9 reviews: one page") << 9 << 9 << 9 << pairs({{0, 9}});
        QTest::newRow("review screen, none") << 0 << 9 << 9 << pairs({{0, 9}});
        // The panel's sizes: one review first from start 0, then three from start 2, then three
        // from start 5. That gives 1 + 3 + 3 = 7.
        QTest::newRow("panel, 7 reviews") << 7 << 1 << 3 << pairs({{0, 1}, {2, 3}, {5, 3}});
        QTest::newRow("panel, 1 review") << 1 << 1 << 3 << pairs({{0, 1}});
    }
    void paging() {
        QFETCH(int, reviews);
        QFETCH(int, first);
        QFETCH(int, later);
        QFETCH(Queries, queries);
        addReviews(reviews);
        // The constructor takes the book and both page sizes. loadFirstPage then sends the first
        // query.
        ZVRReviewPager pager(kBook, first, later);
        pager.loadFirstPage();
        QVERIFY(!pager.isLoadingMore()); // the first page sets no loading state
        // Keeps dragging past the end until the pager refuses, so every page the total allows has
        // been asked for.
        pageThrough(pager);
        QCOMPARE(pager.queries(), queries);
        QCOMPARE(pager.reviews().size(), reviews);
        QCOMPARE(pager.total(), reviews);
        QVERIFY(!pager.showsMoreFooter());
        // Every review once, in the server's order.
        for (int i = 0; i < reviews; ++i)
            QCOMPARE(pager.reviews().at(i)->comment, QStringLiteral("review %1").arg(i));
        // One HTTP request per recorded query: the pager's own log and the server's count must
        // agree.
        QCOMPARE(m_server->requestCount("/SearchService.svc/GetBookReview"), int(queries.size()));
    }

    // The pager loads more only when three things hold: the total is known, the drag ends past the
    // end of the content, and no load is already running.
    void loadMoreNeedsTheEndOfTheContentAndNoRunningLoad() {
        addReviews(12);
        ZVRReviewPager pager(kBook, 9, 9);
        pager.loadFirstPage();
        // Before the first answer the total is unknown: no load.
        QVERIFY(!pager.dragEnded(1000, 500, 400));
        // After the first answer, a total of 12 against 9 held is known, so the footer offers
        // more.
        QTRY_VERIFY(!pager.isQueryRunning());
        QVERIFY(pager.showsMoreFooter());
        QCOMPARE(ZVRReviewPager::kMoreText, QStringLiteral("上拉显示更多"));
        // Not past the end (offset must be greater than content height - table height).
        QVERIFY(!pager.dragEnded(100, 500, 400));
        // Content 500 minus table 400 is 100. An offset of exactly 100 is not greater and loads
        // nothing; 100.5 is greater and starts the second page.
        QVERIFY(pager.dragEnded(100.5, 500, 400));
        QVERIFY(pager.isLoadingMore());
        QVERIFY(!pager.showsMoreFooter()); // the spinner instead
        // A drag that ends while the load runs starts no second one.
        QVERIFY(!pager.dragEnded(1000, 500, 400));
        // The second page starts at 10 and brings the remaining 3 reviews, so the held count
        // reaches the total of 12.
        QTRY_VERIFY(!pager.isQueryRunning());
        QVERIFY(!pager.isLoadingMore());
        QCOMPARE(pager.reviews().size(), 12);
        QCOMPARE(pager.queries(), pairs({{0, 9}, {10, 9}}));
        // With all 12 held, the pager starts nothing more, even on a drag far past the end.
        QVERIFY(!pager.dragEnded(1000, 500, 400));
    }

    // The first page loads normally; only the second page's request is made to fail.
    void failedPageShowsTheErrorAndEndsTheLoad() {
        addReviews(12);
        ZVRReviewPager pager(kBook, 9, 9);
        QSignalSpy failed(&pager, &ZVRReviewPager::failed);
        pager.loadFirstPage();
        QTRY_VERIFY(!pager.isQueryRunning());
        // Always keeps the fault in place until clearFaults, so no resend inside the failed load
        // can get through.
        m_server->inject("/SearchService.svc/GetBookReview", Fault::dropConnection(),
                         LoopbackServer::Always);
        // The drag is accepted before the answer comes, so isLoadingMore was set; the failure must
        // clear it again.
        QVERIFY(pager.dragEnded(1000, 500, 400));
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 10000);
        QVERIFY(!pager.isLoadingMore());
        QCOMPARE(pager.reviews().size(), 9); // what it showed stays
        auto &alerts = platform::ui::AlertCenter::shared();
        QCOMPARE(alerts.count(), 1);
        QCOMPARE(alerts.topAlert()->title(), QStringLiteral("提示"));
        QCOMPARE(alerts.topAlert()->message(), QStringLiteral("请求服务器失败"));
        QCOMPARE(alerts.topAlert()->buttonTitles(), QStringList{QStringLiteral("确认")});
        // The next drag may try again.
        m_server->clearFaults();
        QVERIFY(alerts.answer(0));
        // The failed load is neither held nor running any more. The next drag asks for the second
        // page again, and this time all 12 reviews arrive.
        QVERIFY(pager.dragEnded(1000, 500, 400));
        QTRY_VERIFY(!pager.isQueryRunning());
        QCOMPARE(pager.reviews().size(), 12);
    }

    // ---- The end-of-book panel ----
    void panelOfflineShowsOnlyTheAlert() {
        // Status 0 plays an offline device. checkNetwork refuses and shows its own alert, without
        // any model being built.
        platform::Reachability::setFakeStatus(0);
        QVERIFY(!ZVRReactionModel::checkNetwork());
        auto &alerts = platform::ui::AlertCenter::shared();
        QCOMPARE(alerts.count(), 1);
        QCOMPARE(alerts.topAlert()->title(), QStringLiteral("提示"));
        QCOMPARE(alerts.topAlert()->message(), QStringLiteral("当前网络状态不好，请检查后重试。"));
        QCOMPARE(alerts.topAlert()->buttonTitles(), QStringList{QStringLiteral("确认")});
        // The check is local: no request reached the server.
        QCOMPARE(m_server->requestCount(), 0);
        // Status 2 counts as reachable, so checkNetwork passes again.
        platform::Reachability::setFakeStatus(2);
        QVERIFY(ZVRReactionModel::checkNetwork());
    }

    // The panel asks for the book first and, once it has arrived, for the first review page. Its
    // rows are the fixed ones plus one per review held.
    void panelAsksForTheBookThenItsReviews() {
        addReviews(7);
        ZVRReactionModel model(kBook);
        QSignalSpy arrived(&model, &ZVRReactionModel::bookArrived);
        model.queryBookById();
        // busy is true right after the book query is sent. It is checked false again only after
        // the first review page has come.
        QVERIFY(model.busy());
        // Before any answer, the panel already has its 4 fixed rows.
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(model.chineseTitle(), QStringLiteral(" ")); // nothing yet: a single blank
        QVERIFY(arrived.wait(5000));
        QCOMPARE(model.chineseTitle(), QStringLiteral("雾中的小路"));
        QCOMPARE(model.englishTitle(), QStringLiteral("The Road in the Mist"));
        QCOMPARE(model.facts(), (QStringList{QStringLiteral("作   者： 林间"),
                                             QStringLiteral("译   者： Ann <b>Lee</b>"),
                                             QStringLiteral("版   本： 双语"),
                                             QStringLiteral("出版社： Zevrin Press")}));
        QVERIFY(!model.coverUrl().isEmpty());
        // The book query carries no cookie; the review query follows it and shows one review.
        QVERIFY(m_server->lastRequest("/SearchService.svc/GetBookById").sessionCookie().isEmpty());
        QTRY_VERIFY(!model.busy());
        QCOMPARE(model.reviews().size(), 1);
        // 4 fixed rows plus 1 review makes 5.
        QCOMPARE(model.rowCount(), 5);
        // The count text uses the server's total of 7, not the single review held.
        QCOMPARE(model.reviewCountText(), QStringLiteral("(共7条)"));
        pageThrough(*model.pager());
        QCOMPARE(model.pager()->queries(), pairs({{0, 1}, {2, 3}, {5, 3}}));
        // After paging through all 7 reviews: 4 + 7 = 11 rows.
        QCOMPARE(model.rowCount(), 11);
        QVERIFY(!model.busy()); // no overlay is left over the panel
    }

    // The bundled sample book is unknown to the service (server id 0): the panel shows its own
    // record's facts, asks nothing and shows no error.
    void panelOfABookTheServiceDoesNotKnow() {
        // The probe records the alerts shown on its screen host; they are checked to be empty at
        // the end.
        zvrtest::ScreenProbe p;
        auto local = std::make_shared<ZVRBook>();
        local->bookChineseTitle = QStringLiteral("灯塔");
        local->bookEnglishTitle = QStringLiteral("The Lighthouse");
        local->bookChineseAuthor = QStringLiteral("作者甲");
        // Server id 0 together with a local book record: queryBookById takes its facts from the
        // local record.
        ZVRReactionModel model(0);
        model.setLocalBook(local);
        QSignalSpy arrived(&model, &ZVRReactionModel::bookArrived);
        model.queryBookById();
        // bookArrived has already fired once when queryBookById returns, without waiting for any
        // network answer.
        QCOMPARE(arrived.count(), 1);
        QVERIFY(!model.busy());
        QCOMPARE(model.chineseTitle(), QStringLiteral("灯塔"));
        QCOMPARE(model.englishTitle(), QStringLiteral("The Lighthouse"));
        QCOMPARE(model.facts().first(), QStringLiteral("作   者： 作者甲"));
        // No reviews are asked for, so only the fixed rows remain.
        QCOMPARE(model.rowCount(), ZVRReactionModel::kFixedRows);
        QCOMPARE(m_server->requestCount(), 0);
        QVERIFY(p.alerts().isEmpty());
    }

    // Each row gives the abstract's full height, the height shown collapsed, and the height after
    // one toggle.
    void abstract_data() {
        QTest::addColumn<double>("full");
        QTest::addColumn<double>("collapsed");
        QTest::addColumn<double>("expanded");
        QTest::newRow("short: whole, the toggle changes nothing") << 30.0 << 30.0 << 30.0;
        QTest::newRow("exactly 45") << 45.0 << 45.0 << 45.0;
        // The collapsed height is the smaller of the full height and 45. So 120 shows 45, 30 shows
        // 30, and exactly 45 shows 45 both ways.
        QTest::newRow("long: 45 until opened") << 120.0 << 45.0 << 120.0;
    }
    void abstract() {
        QFETCH(double, full);
        QFETCH(double, collapsed);
        QFETCH(double, expanded);
        ZVRReactionModel model(kBook);
        // A new model starts collapsed, with the toggle offering to expand.
        model.setAbstractFullHeight(full);
        QCOMPARE(model.abstractHeight(), collapsed);
        QCOMPARE(model.abstractToggleTitle(), QStringLiteral("展开全部"));
        QCOMPARE(model.abstractArrowImage(), QStringLiteral("downArrow.png"));
        // hideAbstract flips between collapsed and expanded. The title and arrow follow the state
        // even when the height does not change.
        model.hideAbstract();
        QCOMPARE(model.abstractHeight(), expanded);
        QCOMPARE(model.abstractToggleTitle(), QStringLiteral("收起"));
        QCOMPARE(model.abstractArrowImage(), QStringLiteral("upArrow.png"));
        model.hideAbstract();
        QCOMPARE(model.abstractHeight(), collapsed);
    }

    // Each row fails one of the two panel queries with error 17. It gives how many review queries
    // must then reach the server, and how many rows remain.
    void panelFailures_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("reviewQueries");
        QTest::addColumn<int>("rows");
        // If the book query fails, the review query is never sent, the panel keeps its 4 fixed
        // rows, and the author fact has an empty name.
        QTest::newRow("book query fails: no review query, four empty rows")
            << "/SearchService.svc/GetBookById" << 0 << 4;
        // If only the review query fails, the book has still arrived, so the author is filled in
        // and the panel keeps its 4 fixed rows.
        QTest::newRow("review query fails: the panel stays usable")
            << "/SearchService.svc/GetBookReview" << 1 << 4;
    }
    void panelFailures() {
        QFETCH(QString, path);
        QFETCH(int, reviewQueries);
        QFETCH(int, rows);
        addReviews(3);
        // Error 17 on either path gives the same alert message, so the message follows the code
        // and not which query failed.
        m_server->inject(path, Fault::errorCode(17));
        ZVRReactionModel model(kBook);
        model.queryBookById();
        auto &alerts = platform::ui::AlertCenter::shared();
        // Exactly one alert, whichever query failed.
        QTRY_COMPARE_WITH_TIMEOUT(alerts.count(), 1, 5000);
        QCOMPARE(alerts.topAlert()->title(), QStringLiteral("提示"));
        QCOMPARE(alerts.topAlert()->message(),
                 QStringLiteral("根据相关法律法规和政策，该图书已经下架"));
        // A short pause lets any late follow-up request reach the server before the counts are
        // read.
        QTest::qWait(100);
        QCOMPARE(m_server->requestCount("/SearchService.svc/GetBookReview"), reviewQueries);
        QVERIFY(!model.busy());
        QCOMPARE(model.rowCount(), rows);
        // The facts exist with or without the book. Without it, the author line ends in blank
        // space after the label.
        QCOMPARE(model.facts().first(),
                 reviewQueries ? QStringLiteral("作   者： 林间") : QStringLiteral("作   者：  "));
    }

    // ---- The review screen's rules ----
    void publishingWithoutAnAccountAsksToSignIn() {
        // Removing only the session is enough to be signed out, even though an account id is still
        // stored.
        platform::UserDefaults::standard().removeObjectForKey(QStringLiteral("sessionID"));
        ZVRReviewModel model(kBook, QStringLiteral("3"));
        model.load();
        QSignalSpy login(&model, &ZVRReviewModel::loginRequested);
        QSignalSpy cleared(&model, &ZVRReviewModel::reviewTextCleared);
        auto &alerts = platform::ui::AlertCenter::shared();
        // The same press is made twice: the first alert is answered with 取消, the second with 登录.
        // Answering removes the alert, so each press finds exactly one.
        for (const QString &button : {QStringLiteral("取消"), QStringLiteral("登录")}) {
            model.buttonPressed1(QStringLiteral("a fine book"));
            QCOMPARE(alerts.count(), 1);
            QCOMPARE(alerts.topAlert()->title(), QStringLiteral("请登录后使用"));
            QCOMPARE(alerts.topAlert()->tag(), ZVRReviewModel::kSignInTag);
            QCOMPARE(alerts.topAlert()->buttonTitles(),
                     (QStringList{QStringLiteral("取消"), QStringLiteral("登录")}));
            QVERIFY(alerts.answer(button));
        }
        // "取消" left everything as it was; "登录" asked for the login screen.
        QCOMPARE(login.count(), 1);
        // Neither answer clears the typed text, so the review is kept for after the sign-in.
        QCOMPARE(cleared.count(), 0);
        QTest::qWait(50);
        // Even after a short wait, no upload was attempted.
        QVERIFY(m_server->reviewUploads().isEmpty());
    }

    // Each row gives the review text, the alert message expected (empty when it is not checked),
    // and whether the server must store the upload.
    void publishing_data() {
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QString>("alert"); // the message shown
        QTest::addColumn<bool>("uploaded");
        QTest::newRow("empty") << ""
                               << "正文不能为空" << false;
        QTest::newRow("plain") << "A fine book."
                               << "评论成功" << true;
        // Mark-up and entities go up exactly as typed; the cleaning applied when reading reviews
        // is not applied on upload.
        QTest::newRow("mark-up goes as typed")
            << "<b>bold</b><img src=\"http://127.0.0.1:1/x.png\"> &amp;"
            << "评论成功" << true;
        // Quotes and a backslash must come through the JSON body unchanged.
        QTest::newRow("quotes and a backslash") << "it's \"so\" \\ good';--"
                                                << "评论成功" << true;
        // 3000 CJK characters followed by a surrogate pair: nothing shortens the review body, and
        // the pair arrives whole.
        QTest::newRow("long, with a pair")
            << QString(3000, u'字') + QStringLiteral("😀") << "评论成功" << true;
        // White space alone passes the local empty check and is sent. The server refuses it, so
        // the message is not checked and nothing is stored.
        QTest::newRow("white space only: the server refuses it") << "   "
                                                                 << "" << false;
    }
    void publishing() {
        QFETCH(QString, comment);
        QFETCH(QString, alert);
        QFETCH(bool, uploaded);
        // Waits for the first review page, so the only answer still to come is the upload's.
        ZVRReviewModel model(kBook, QStringLiteral("0"));
        model.load();
        QTRY_VERIFY(!model.pager()->isQueryRunning());
        QSignalSpy cleared(&model, &ZVRReviewModel::reviewTextCleared);
        QSignalSpy pop(&model, &ZVRReviewModel::popRequested);
        // Starts the window one second back because commentTime is written in whole seconds.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        model.buttonPressed1(comment);
        auto &alerts = platform::ui::AlertCenter::shared();
        // An empty review is refused locally at once: one alert with Ok, no text cleared, and the
        // test ends before any upload.
        if (comment.isEmpty()) {
            QCOMPARE(alerts.count(), 1);
            QCOMPARE(alerts.topAlert()->message(), alert);
            QCOMPARE(alerts.topAlert()->buttonTitles(), QStringList{QStringLiteral("Ok")});
            QCOMPARE(cleared.count(), 0);
            return;
        }
        // The text stays until the answer; an accepted review clears it.
        QCOMPARE(cleared.count(), 0);
        // The upload's answer arrives later as one alert tagged kUploadedTag, with no title and a
        // single 确定 button, whatever the outcome.
        QTRY_COMPARE_WITH_TIMEOUT(alerts.count(), 1, 5000);
        // The text is cleared only when the upload is accepted.
        QCOMPARE(cleared.count(), uploaded ? 1 : 0);
        QCOMPARE(alerts.topAlert()->tag(), ZVRReviewModel::kUploadedTag);
        QCOMPARE(alerts.topAlert()->title(), QString());
        QCOMPARE(alerts.topAlert()->buttonTitles(), QStringList{QStringLiteral("确定")});
        if (!alert.isEmpty())
            QCOMPARE(alerts.topAlert()->message(), alert);
        const auto uploads = m_server->reviewUploads();
        QCOMPARE(uploads.size(), uploaded ? 1 : 0);
        if (uploaded) {
            const QJsonObject sent = uploads.first();
            QCOMPARE(sent.value("accountId").toString(), m_account);
            QCOMPARE(sent.value("bookId").toInteger(), kBook);
            const QJsonObject review = sent.value("bookReview").toObject();
            QCOMPARE(review.value("title").toString(), QStringLiteral("图书评论"));
            QCOMPARE(review.value("comment").toString(), comment);
            // The default title 图书评论 is used because none was typed. The stored form never
            // includes the id or the reviewer.
            QVERIFY(!review.contains("reviewer") && !review.contains("bookReviewId"));
            const QDateTime at = QDateTime::fromString(review.value("commentTime").toString(),
                                                       QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            // commentTime is the moment of sending: it must lie between one second before the
            // press and now.
            QVERIFY(at.isValid() && at >= before && at <= QDateTime::currentDateTime());
            const QJsonObject body =
                m_server->lastRequest("/BookReview.svc/UploadBookReview").json();
            // accountId appears in the raw request body as well as in the stored upload, together
            // with a device token.
            QCOMPARE(body.value("accountId").toString(), m_account);
            QVERIFY(!body.value("deviceToken").toString().isEmpty());
        }
        // "确定" closes the screen once the review is accepted; a refused one stays to be sent
        // again.
        QVERIFY(alerts.answer(0));
        // Answering the alert closes the screen only when the review was accepted.
        QCOMPARE(pop.count(), uploaded ? 1 : 0);
    }

    // The title typed goes up with the review and the book's review list shows it; nothing but
    // white space goes as "图书评论". A title longer than the field's limit (set in the field
    // by other means than typing) goes cut, never between the halves of a pair.
    void aReviewGoesUpUnderItsTitle_data() {
        // Each row gives the title as typed and the title that must be published and read back.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("published");
        const QString twenty = QStringLiteral("abcdefghijklmnopqrst");
        const QString emoji = QStringLiteral("😀");
        QTest::newRow("typed") << "Walk title"
                               << "Walk title";
        QTest::newRow("Chinese, mark-up and quotes") << "雾中<b>的</b> 'it''s'"
                                                     << "雾中<b>的</b> 'it''s'";
        QTest::newRow("empty") << ""
                               << "图书评论";
        QTest::newRow("spaces, a tab and a line break") << "  \t \n "
                                                        << "图书评论";
        QTest::newRow("white space around is left out") << "  Walk title  "
                                                        << "Walk title";
        // The limit is 20 UTF-16 units: exactly 20 goes unchanged, and 25 is cut to the first 20.
        QTest::newRow("exactly 20 units") << twenty << twenty;
        QTest::newRow("more than 20 units") << twenty + QStringLiteral("uvwxy") << twenty;
        // 19 letters followed by a pair need 21 units. Cutting at 20 would split the pair, so the
        // pair is dropped and 19 units remain.
        QTest::newRow("a pair across the cut")
            << twenty.left(19) + emoji + QStringLiteral("z") << twenty.left(19);
        // 18 letters and a pair make exactly 20 units, so the pair is kept and only the trailing z
        // is cut.
        QTest::newRow("a pair ending at the cut")
            << twenty.left(18) + emoji + QStringLiteral("z") << twenty.left(18) + emoji;
    }
    // Checks publishedTitle on its own first, then end to end: upload with the typed title and
    // read the review back from the server.
    void aReviewGoesUpUnderItsTitle() {
        QFETCH(QString, typed);
        QFETCH(QString, published);
        QCOMPARE(ZVRReviewModel::publishedTitle(typed), published);
        ZVRReviewModel model(kBook, QStringLiteral("0"));
        model.load();
        QTRY_VERIFY(!model.pager()->isQueryRunning());
        const QString text = QStringLiteral("A walk worth taking.");
        // Here buttonPressed1 also takes the typed title as its second argument.
        model.buttonPressed1(text, typed);
        auto &alerts = platform::ui::AlertCenter::shared();
        QTRY_COMPARE_WITH_TIMEOUT(alerts.count(), 1, 5000);
        QCOMPARE(alerts.topAlert()->message(), QStringLiteral("评论成功"));
        const auto uploads = m_server->reviewUploads();
        QCOMPARE(uploads.size(), 1);
        const QJsonObject review = uploads.first().value("bookReview").toObject();
        QCOMPARE(review.value("title").toString(), published);
        QCOMPARE(review.value("comment").toString(), text);
        // Read back as the book's detail page reads its latest reviews.
        ZVRReviewPager latest(kBook, 2, 2);
        latest.loadFirstPage();
        QTRY_VERIFY_WITH_TIMEOUT(!latest.isQueryRunning(), 5000);
        QCOMPARE(latest.reviews().size(), 1);
        QCOMPARE(latest.reviews().first()->title, published);
        QCOMPARE(latest.reviews().first()->comment, text);
    }

    // "返回" with a review or a title typed asks first: "取消" keeps the screen and what was
    // typed, "放弃" lets it go. With nothing typed (blanks are nothing) it goes at once.
    void backAsksBeforeATypedReviewGoes_data() {
        // Each row gives the review text, the title text, and whether 返回 must ask before leaving.
        QTest::addColumn<QString>("review");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("asks");
        QTest::newRow("nothing typed") << ""
                                       << "" << false;
        // Only white space in both fields counts as nothing typed, so there is no question.
        QTest::newRow("blanks and a line break") << " \n "
                                                 << "  " << false;
        QTest::newRow("a review") << "A fine book."
                                  << "" << true;
        QTest::newRow("a title") << ""
                                 << "好书" << true;
        QTest::newRow("both") << "A fine book."
                              << "好书" << true;
    }
    // backAction gets both texts and a callback that leaves the screen; leaves counts how often
    // that callback ran.
    void backAsksBeforeATypedReviewGoes() {
        QFETCH(QString, review);
        QFETCH(QString, title);
        QFETCH(bool, asks);
        ZVRReviewModel model(kBook, QStringLiteral("0"));
        model.load();
        auto &alerts = platform::ui::AlertCenter::shared();
        int leaves = 0;
        model.backAction(review, title, [&leaves] { ++leaves; });
        if (!asks) {
            QCOMPARE(leaves, 1);
            QCOMPARE(alerts.count(), 0);
            return;
        }
        // With text typed, the callback is held back until the question is answered.
        QCOMPARE(leaves, 0);
        QCOMPARE(alerts.count(), 1);
        QCOMPARE(alerts.topAlert()->message(), ZVRReviewModel::DiscardQuestion);
        QCOMPARE(alerts.topAlert()->buttonTitles(),
                 (QStringList{QStringLiteral("取消"), QStringLiteral("放弃")}));
        // A second "返回" while the question is open asks nothing more.
        model.backAction(review, title, [&leaves] { ++leaves; });
        // Still one alert: the open question stops a second one from being shown.
        QCOMPARE(alerts.count(), 1);
        QVERIFY(alerts.answer(QStringLiteral("取消")));
        QCOMPARE(leaves, 0);
        // 取消 ends the question without leaving, so a later 返回 may ask again.
        QVERIFY(!model.isAskingToDiscard());
        model.backAction(review, title, [&leaves] { ++leaves; });
        QVERIFY(alerts.answer(QStringLiteral("放弃")));
        // 放弃 runs the held callback once, and nothing was uploaded along the way.
        QCOMPARE(leaves, 1);
        QVERIFY(m_server->reviewUploads().isEmpty());
    }

    // A review whose upload fails stays on screen with its text, and goes when sent again; one
    // written after signing in from the screen goes for the account signed in at sending.
    void aReviewIsKeptUntilAccepted_data() {
        // failFirst makes one upload fail before the one that succeeds. signInFirst starts signed
        // out and signs in from the screen's alert.
        QTest::addColumn<bool>("failFirst");
        QTest::addColumn<bool>("signInFirst");
        QTest::newRow("across a failed upload") << true << false;
        QTest::newRow("across a sign-in") << false << true;
        QTest::newRow("a sign-in, then a failed upload") << true << true;
    }
    void aReviewIsKeptUntilAccepted() {
        QFETCH(bool, failFirst);
        QFETCH(bool, signInFirst);
        auto &d = platform::UserDefaults::standard();
        // Signed out: account id "0" and no session.
        if (signInFirst) {
            d.setObject(QStringLiteral("accountID"), QStringLiteral("0"));
            d.removeObjectForKey(QStringLiteral("sessionID"));
        }
        ZVRReviewModel model(kBook, QStringLiteral("0"));
        model.load();
        QTRY_VERIFY(!model.pager()->isQueryRunning());
        QSignalSpy cleared(&model, &ZVRReviewModel::reviewTextCleared);
        QSignalSpy pop(&model, &ZVRReviewModel::popRequested);
        QSignalSpy login(&model, &ZVRReviewModel::loginRequested);
        auto &alerts = platform::ui::AlertCenter::shared();
        const QString text = QStringLiteral("Worth every page.");
        if (signInFirst) {
            model.buttonPressed1(text);
            QCOMPARE(alerts.count(), 1);
            QVERIFY(alerts.answer(QStringLiteral("登录")));
            QCOMPARE(login.count(), 1);
            // The login screen signs in while the review screen waits below it.
            d.setObject(QStringLiteral("accountID"), m_account);
            d.setObject(QStringLiteral("sessionID"), m_session);
        }
        if (failFirst) {
            // Qt resends once on a dropped connection: both attempts fail.
            m_server->inject("/BookReview.svc/UploadBookReview", Fault::dropConnection(), 2);
            model.buttonPressed1(text);
            QTRY_COMPARE_WITH_TIMEOUT(alerts.count(), 1, 10000);
            QCOMPARE(alerts.topAlert()->tag(), ZVRReviewModel::kUploadedTag);
            QCOMPARE(alerts.topAlert()->message(), QStringLiteral("请求服务器失败"));
            QVERIFY(alerts.answer(QStringLiteral("确定")));
            QCOMPARE(pop.count(), 0);
            QCOMPARE(cleared.count(), 0);
            // After the failed upload the model is no longer uploading, so the next press may send
            // again.
            QVERIFY(!model.isUploading());
            QVERIFY(m_server->reviewUploads().isEmpty());
        }
        // The same text, sent again, now succeeds.
        model.buttonPressed1(text);
        QTRY_COMPARE_WITH_TIMEOUT(alerts.count(), 1, 10000);
        QCOMPARE(alerts.topAlert()->message(), QStringLiteral("评论成功"));
        const auto uploads = m_server->reviewUploads();
        QCOMPARE(uploads.size(), 1);
        // The accepted upload carries the account signed in at sending, not the "0" set at the
        // start.
        QCOMPARE(uploads.first().value("accountId").toString(), m_account);
        QCOMPARE(uploads.first().value("bookReview").toObject().value("comment").toString(), text);
        QCOMPARE(cleared.count(), 1);
        QVERIFY(alerts.answer(QStringLiteral("确定")));
        QCOMPARE(pop.count(), 1);
    }

    // The session refused while publishing: the silent re-login renews it and the review goes
    // up; when it cannot (no password kept, or the kept one refused), the reader is signed out,
    // told once, offered the login screen, and finds the text back in its field.
    void aLapsedSignInKeepsTheTypedReview_data() {
        // Each row gives the keychain password, the number of login requests the re-login must
        // make, and whether the session ends up renewed.
        QTest::addColumn<QString>("kept"); // the keychain's re-login password
        QTest::addColumn<int>("logins");
        QTest::addColumn<bool>("renewed");
        QTest::newRow("password kept") << "secret" << 1 << true;
        // With nothing in the keychain, no login request is made at all.
        QTest::newRow("no password kept") << "" << 0 << false;
        QTest::newRow("the kept password refused") << "not the password" << 1 << false;
    }
    void aLapsedSignInKeepsTheTypedReview() {
        QFETCH(QString, kept);
        QFETCH(int, logins);
        QFETCH(bool, renewed);
        auto &d = platform::UserDefaults::standard();
        // The email matches the account made in init(), so the kept password "secret" can log in
        // with it.
        d.setObject(QStringLiteral("email"), QStringLiteral("r@zevrin.test"));
        if (!kept.isEmpty()) // the keychain answers in order: the re-login reads it
            platform::Keychain::shared().writeText(ZVRAccountKeeper::ReloginPasswordKey, kept);
        // The session stored in the defaults is ended on the server, so the upload is refused for
        // that session.
        m_server->expireSession(m_session);
        ZVRReviewModel model(kBook, QStringLiteral("0"));
        model.load();
        QTRY_VERIFY(!model.pager()->isQueryRunning());
        QSignalSpy cleared(&model, &ZVRReviewModel::reviewTextCleared);
        QSignalSpy pop(&model, &ZVRReviewModel::popRequested);
        // Collects every ShowLoginViewEvent posted during the test, with observer as the context
        // that stays alive until the end.
        QList<platform::Notification> loginScreens;
        QObject observer;
        platform::NotificationCenter::defaultCenter().addObserver(
            &observer, QStringLiteral("ShowLoginViewEvent"),
            [&](const platform::Notification &n) { loginScreens.append(n); });
        const QString text = QStringLiteral("写了很久的一段书评。");
        // The typed text is passed to the model before the press.
        model.reviewTextChanged(text);
        model.buttonPressed1(text);

        auto &alerts = platform::ui::AlertCenter::shared();
        QTRY_COMPARE_WITH_TIMEOUT(alerts.count(), 1, 10000);
        QTRY_VERIFY(!model.isUploading());
        // One login request when a password is kept, none without.
        QCOMPARE(m_server->requestCount(QStringLiteral("/AccountService.svc/Login")), logins);
        const QString session = d.stringForKey(QStringLiteral("sessionID"));
        // The session read back from the defaults must be live on the server when it was renewed.
        if (renewed) {
            // Sent again with the new session; the person sees the upload's own answer.
            QVERIFY(m_server->isSessionLive(session));
            QCOMPARE(m_server->reviewUploads().size(), 1);
            QCOMPARE(alerts.topAlert()->message(), QStringLiteral("评论成功"));
            QCOMPARE(cleared.count(), 1);
            return;
        }
        // Signed out, said once, the login offered; nothing of the review is lost.
        QVERIFY(session.isEmpty());
        // Signing out sets account id "0" and empties the session, the same signed-out state other
        // tests set up by hand.
        QCOMPARE(d.stringForKey(QStringLiteral("accountID")), QStringLiteral("0"));
        QVERIFY(!ZVRCommon::isAccountLogin());
        QCOMPARE(m_server->reviewUploads().size(), 0);
        QCOMPARE(alerts.topAlert()->message(), QStringLiteral("登录已过期，请重新登录"));
        QCOMPARE(alerts.topAlert()->buttonTitles(),
                 (QStringList{QStringLiteral("取消"), QStringLiteral("登录")}));
        QCOMPARE(cleared.count(), 0); // the review stays in its field
        QTest::qWait(100);            // nothing else follows
        QCOMPARE(alerts.count(), 1);
        QCOMPARE(pop.count(), 0);
        QVERIFY(alerts.answer(QStringLiteral("登录")));
        // Only the answer 登录 posts the login screen event, and it does so once.
        QCOMPARE(loginScreens.size(), 1);
        // The keychain's password went with the sign-in.
        bool read = false;
        std::optional<QString> password;
        // readText answers through a callback that has observer as its context; the wait below
        // polls until the callback has run.
        platform::Keychain::shared().readText(ZVRAccountKeeper::ReloginPasswordKey, &observer,
                                              [&](std::optional<QString> p) {
                                                  password = p;
                                                  read = true;
                                              });
        QTRY_VERIFY(read);
        // An empty optional: the re-login password was removed from the keychain along with the
        // sign-out.
        QVERIFY(!password);
    }

    // Each row gives the current title, the range being replaced (position, length), the typed
    // text, whether the edit is accepted and, when it is refused, the text the field is set to
    // instead.
    void titleLimit_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("becomes"); // when refused
        const QString twenty(20, u'字');
        const QString nineteen(19, u'字');
        const QString face = QStringLiteral("😀");
        QTest::newRow("the 20th character") << nineteen << 19 << 0 << "x" << true << "";
        QTest::newRow("a 21st character") << twenty << 20 << 0 << "x" << false << twenty;
        QTest::newRow("a line break is not checked") << twenty << 20 << 0 << "\n" << true << "";
        // Pasting 30 c after ab gives 2 + 30 = 32, over the limit, so the field becomes ab plus
        // the first 18 c, which is 20 units.
        QTest::newRow("pasted text is cut to 20")
            << "ab" << 2 << 0 << QString(30, u'c') << false << "ab" + QString(18, u'c');
        // Inserting yz at position 5 into a full title keeps the first 5, then yz, then 13 of the
        // remaining 15, staying at 20.
        QTest::newRow("typed in the middle")
            << twenty << 5 << 0 << "yz" << false << QString(5, u'字') + "yz" + QString(13, u'字');
        // Replacing 2 characters with 2 keeps the length at 20, so the edit is accepted.
        QTest::newRow("a replacement that keeps 20") << twenty << 0 << 2 << "ab" << true << "";
        QTest::newRow("a pair counts two: 19 + pair is 21")
            << nineteen << 19 << 0 << face << false << nineteen;
        // 18 plus a pair of 2 is exactly 20, so the edit is accepted.
        QTest::newRow("a pair as the 19th and 20th")
            << QString(18, u'字') << 18 << 0 << face << true << "";
        // Mark-up counts as characters: 8 + 11 + 2 = 21 units, cut to the first 20.
        QTest::newRow("mark-up counts as typed")
            << "" << 0 << 0 << "<b>a</b><img src=x>ok" << false << "<b>a</b><img src=x>o";
    }
    // A refused edit returns replacedText and shows one alert; an accepted edit returns none and
    // shows no alert.
    void titleLimit() {
        QFETCH(QString, current);
        QFETCH(int, position);
        QFETCH(int, length);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, becomes);
        ZVRReviewModel model(kBook, QStringLiteral("0"));
        const auto edit = model.titleShouldChange(current, position, length, typed);
        QCOMPARE(edit.accept, accepted);
        auto &alerts = platform::ui::AlertCenter::shared();
        if (accepted) {
            QVERIFY(!edit.replacedText);
            QCOMPARE(alerts.count(), 0);
            return;
        }
        QVERIFY(edit.replacedText);
        QCOMPARE(*edit.replacedText, becomes);
        // Whatever was typed, the replacement never exceeds 20 units.
        QVERIFY(edit.replacedText->size() <= 20);
        QCOMPARE(alerts.count(), 1);
        QCOMPARE(alerts.topAlert()->message(), QStringLiteral("超过最大字数不能输入了"));
        QCOMPARE(alerts.topAlert()->buttonTitles(), QStringList{QStringLiteral("Ok")});
    }

    void reviewTextLineBreakClosesTheKeyboard() {
        ZVRReviewModel model(kBook, QStringLiteral("0"));
        QSignalSpy keyboard(&model, &ZVRReviewModel::keyboardDismissed);
        // A line break is refused and dismisses the keyboard instead of entering the text.
        QVERIFY(!model.reviewTextShouldChange(QStringLiteral("\n")));
        QCOMPARE(keyboard.count(), 1);
        QVERIFY(model.reviewTextShouldChange(QStringLiteral("a")));
        // Any other input is accepted at any length and does not dismiss the keyboard.
        QVERIFY(model.reviewTextShouldChange(QString(5000, u'x'))); // no length limit
        QCOMPARE(keyboard.count(), 1);
    }

    // Each row gives a review text and the text each network's post must carry.
    void socialPosts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sina");
        QTest::addColumn<QString>("tencent");
        const QString t140(140, u'字');
        // With 141 characters, the Sina post keeps all of them and the Tencent post is cut to 140.
        QTest::newRow("141 characters") << t140 + "x" << t140 + "x" << t140;
        QTest::newRow("140 characters") << t140 << t140 << t140;
        // 139 characters and a pair make 141 units. Cutting at 140 would split the pair, so the
        // Tencent post drops it and keeps 139.
        QTest::newRow("a pair across the cut")
            << QString(139, u'字') + QStringLiteral("😀")
            << QString(139, u'字') + QStringLiteral("😀") << QString(139, u'字');
    }
    void socialPosts() {
        QFETCH(QString, text);
        QFETCH(QString, sina);
        QFETCH(QString, tencent);
        QCOMPARE(ZVRReviewModel::sinaPostText(text), sina);
        QCOMPARE(ZVRReviewModel::tencentPostText(text), tencent);
    }

    // ---- Posting a review to the social networks (against the loopback networks) ----

    // An empty review text posts nothing and signs in nowhere.
    void socialButtonsNeedAText() {
        // Each social test starts the loopback networks and writes the configuration before any
        // model is made.
        zvrtest::LoopbackSocialProvider provider;
        QVERIFY(startSocial(provider));
        zvrtest::ScreenProbe p;
        ZVRReviewModel model(kBook, QStringLiteral("0"));
        model.setHost(&p.host);
        model.load();
        // Waits until the account state is ready, so the presses below meet it already loaded.
        QTRY_VERIFY(model.accounts()->isReady());
        // Both social buttons refuse an empty text the same way: one alert each, with an empty
        // title and an Ok button.
        model.buttonPressed2(QString());
        model.buttonPressed3(QString());
        QCOMPARE(p.alerts(),
                 (QList<QStringList>{{"", "正文不能为空", "Ok"}, {"", "正文不能为空", "Ok"}}));
        // No sign-in page opened, no overlay was shown, and no request reached the networks.
        QCOMPARE(zvrtest::HeadlessSignInPage::openedCount(), 0);
        QVERIFY(!p.progressShown());
        QVERIFY(provider.requests().isEmpty());
    }

    // An unbound account signs in, looks its user up and then posts by itself: Sina Weibo the
    // text whole, Tencent Weibo its first 140 characters. The button stays disabled while the
    // screen lives, also when the text changes; the next screen finds the account bound and
    // posts at once.
    void reviewPostsAfterASignIn_data() {
        QTest::addColumn<bool>("sina");
        QTest::newRow("Sina Weibo") << true;
        QTest::newRow("Tencent Weibo") << false;
    }
    void reviewPostsAfterASignIn() {
        QFETCH(bool, sina);
        using Network = zvrtest::LoopbackSocialProvider::Network;
        const Network network = sina ? Network::Sina : Network::Tencent;
        zvrtest::LoopbackSocialProvider provider;
        QVERIFY(startSocial(provider));
        // The user the network reports after sign-in: id 7007, and a name that must end up in the
        // defaults.
        provider.setUser(network, "7007", QStringLiteral("书评人"));
        zvrtest::ScreenProbe p;
        ZVRReviewModel model(kBook, QStringLiteral("0"));
        model.setHost(&p.host);
        model.load();
        QTRY_VERIFY(model.accounts()->isReady());
        const QString unbound =
            sina ? QStringLiteral("新浪微博 (未关联)") : QStringLiteral("腾讯微博 (未关联)");
        // An unbound account's button shows the network name with a marker until a sign-in binds
        // it.
        QCOMPARE(sina ? model.sinaButtonTitle() : model.tencentButtonTitle(), unbound);

        QSignalSpy keyboard(&model, &ZVRReviewModel::keyboardDismissed);
        // 141 characters, so the two networks' posts differ: whole for Sina, the first 140 for
        // Tencent.
        const QString text = QString(140, u'评') + QStringLiteral("x");
        model.reviewTextChanged(text);
        sina ? model.buttonPressed2(text) : model.buttonPressed3(text);
        // The press dismisses the keyboard.
        QVERIFY(keyboard.count() >= 1);
        QTRY_COMPARE(provider.posts(network).size(), 1);
        QCOMPARE(provider.posts(network).first(), sina ? text : text.left(140));
        QTRY_VERIFY(!p.progressShown());
        // The two networks' success alerts differ in their button as well as their message.
        QCOMPARE(p.lastAlert(), sina ? QStringList({"分享成功", "成功分享至新浪微博", "OK"})
                                     : QStringList({"分享成功", "成功分享至腾讯微博", "确定"}));
        // Exactly one sign-in page for the whole flow.
        QCOMPARE(zvrtest::HeadlessSignInPage::openedCount(), 1);
        QCOMPARE(sina ? model.sinaButtonTitle() : model.tencentButtonTitle(),
                 sina ? QStringLiteral("新浪微博") : QStringLiteral("腾讯微博"));
        QCOMPARE(
            platform::UserDefaults::standard().stringForKey(
                sina ? ZVRSocialAccounts::SinaUserNameKey : ZVRSocialAccounts::WeiboUserNameKey),
            QStringLiteral("书评人"));
        // After posting, the pressed button stays disabled and the other stays enabled. Changing
        // the text below does not enable it again.
        QVERIFY(!(sina ? model.isSinaButtonEnabled() : model.isTencentButtonEnabled()));
        QVERIFY(sina ? model.isTencentButtonEnabled() : model.isSinaButtonEnabled());
        model.reviewTextChanged(QStringLiteral("另一段"));
        QVERIFY(!(sina ? model.isSinaButtonEnabled() : model.isTencentButtonEnabled()));

        // The next review screen: bound, so the post goes at once under the overlay.
        zvrtest::ScreenProbe p2;
        // A new screen finds the account already bound: its title has no marker, no second sign-in
        // page opens, and the overlay shows right after the press.
        ZVRReviewModel next(kBook, QStringLiteral("0"));
        next.setHost(&p2.host);
        next.load();
        QTRY_VERIFY(next.accounts()->isReady());
        QTRY_COMPARE(sina ? next.sinaButtonTitle() : next.tencentButtonTitle(),
                     sina ? QStringLiteral("新浪微博") : QStringLiteral("腾讯微博"));
        sina ? next.buttonPressed2(QStringLiteral("好书")) : next.buttonPressed3("好书");
        QVERIFY(p2.progressShown());
        QTRY_COMPARE(provider.posts(network).size(), 2);
        QCOMPARE(provider.posts(network).last(), QStringLiteral("好书"));
        QTRY_VERIFY(!p2.progressShown());
        QCOMPARE(zvrtest::HeadlessSignInPage::openedCount(), 1);
    }

    // The text went (published) while the sign-in ran: after the sign-in nothing is posted,
    // "正文不能为空" is shown (Sina Weibo with "确定", Tencent Weibo's second press with "Ok")
    // and the overlay of the sign-in comes down.
    void textGoneDuringTheSignIn_data() {
        QTest::addColumn<bool>("sina");
        QTest::addColumn<QString>("button");
        QTest::newRow("Sina Weibo") << true << "确定";
        QTest::newRow("Tencent Weibo") << false << "Ok";
    }
    void textGoneDuringTheSignIn() {
        QFETCH(bool, sina);
        QFETCH(QString, button);
        using Network = zvrtest::LoopbackSocialProvider::Network;
        using Endpoint = zvrtest::LoopbackSocialProvider::Endpoint;
        const Network network = sina ? Network::Sina : Network::Tencent;
        zvrtest::LoopbackSocialProvider provider;
        QVERIFY(startSocial(provider));
        zvrtest::ScreenProbe p;
        ZVRReviewModel model(kBook, QStringLiteral("0"));
        model.setHost(&p.host);
        model.load();
        QTRY_VERIFY(model.accounts()->isReady());
        model.reviewTextChanged(QStringLiteral("写好的书评"));
        sina ? model.buttonPressed2(QStringLiteral("写好的书评"))
             : model.buttonPressed3(QStringLiteral("写好的书评"));
        // The text is emptied after the press while the sign-in runs, as if it had been published.
        model.reviewTextChanged(QString());
        // Waits until the user lookup that follows the sign-in has been requested once.
        QTRY_COMPARE(provider.requestCount(provider.path(network, Endpoint::UserInfo)), 1);
        QTRY_COMPARE(p.alerts().size(), 1);
        QCOMPARE(p.lastAlert(), (QStringList{"", "正文不能为空", button}));
        QVERIFY(!p.progressShown());
        QVERIFY(provider.posts(network).isEmpty());
        // The sign-in itself is kept: the account is bound even though nothing was posted.
        QVERIFY(sina ? model.accounts()->isSinaBound() : model.accounts()->isTencentBound());
    }
};

// QTEST_MAIN supplies main() with an application object and event loop, which the real HTTP calls
// and the QTRY waits rely on.
QTEST_MAIN(TestReviewLogic)
#include "tst_reviewlogic.moc"

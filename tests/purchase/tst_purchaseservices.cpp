// The six purchase calls against the loopback web service over real HTTP: what each sends, the
// session cookie, which record reaches the owner on an answer, a refusal and a failure, and the
// ids the order and verification calls carry into their replies.

#include "Models/Requests/ZVRBookByProductId.h"
#include "Models/Requests/ZVRGetBookBuyResp.h"
#include "Models/Requests/ZVRIosPayResultReq.h"
#include "Models/Requests/ZVRIosProductResp.h"
#include "Models/Requests/ZVRIosRestore.h"
#include "Models/Requests/ZVROrderResp.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRRestoreProduct.h"
#include "Platform/UserDefaults.h"
#include "Platform/net/HttpClient.h"
#include "Services/ZVRBookByProductIdSrv.h"
#include "Services/ZVRGetBookBuySrv.h"
#include "Services/ZVRIosPayResultSrv.h"
#include "Services/ZVRIosProductSrv.h"
#include "Services/ZVROrderSrv.h"
#include "Services/ZVRRestoreSrv.h"
#include "support/LoopbackServer.h"
#include "support/TestEnvironment.h"

#include <QJsonArray>
#include <QTest>

#include <functional>
#include <typeinfo>

using zvrtest::Fault;
using zvrtest::LoopbackServer;

namespace {

// The loopback server signs and checks receipts with this key (see setReceiptKey in init).
// restored() signs with it too, so the server can accept those receipts.
const QByteArray kKey = "services-receipt-key";

// Owner is declared ahead because the Hears callbacks below cast themselves to Owner before its
// definition.
class Owner;

// One reply class an owner hears; what arrives goes to the owner's lists too.
template <class Reply> class Hears : public ZVRServiceDelegate<Reply> {
public:
    // These hold the replies of this one class, with their own type, kept apart by outcome.
    QList<std::shared_ptr<Reply>> successes;
    QList<std::shared_ptr<Reply>> failures;
    void requestDidSuccess(const std::shared_ptr<Reply> &reply) override;
    void requestDidFailed(const std::shared_ptr<Reply> &reply) override;
    // only() returns the first success, or the first failure if there was none. value(0) on an
    // empty list gives a null pointer when nothing arrived.
    std::shared_ptr<Reply> only() const {
        return successes.isEmpty() ? failures.value(0) : successes.value(0);
    }
};

// The owner of any of the six calls: it keeps what arrives, as its own class and as a record.
class Owner : public QObject,
              public Hears<ZVROrderResp>,
              public Hears<ZVRIosProductResp>,
              public Hears<ZVRIosPayResultReq>,
              public Hears<ZVRIosRestore>,
              public Hears<ZVRGetBookBuyResp>,
              public Hears<ZVRBookByProductId> {
public:
    // These lists have the same names as those in every Hears base and hide them. They hold the
    // replies of all six classes as ZVRRequest, in arrival order, while each base's typed list is
    // reached through of<Reply>().
    QList<std::shared_ptr<ZVRRequest>> successes;
    QList<std::shared_ptr<ZVRRequest>> failures;
    // What the order and verification replies say they answer (book id, order id).
    QStringList carried;
    // This counts replies of any class and any outcome. run() waits for it to rise above zero.
    int calls() const { return int(successes.size() + failures.size()); }
    std::shared_ptr<ZVRRequest> only() const {
        return successes.isEmpty() ? failures.value(0) : successes.value(0);
    }
    // The static_cast selects the Hears base for one reply class, whose members Owner's own
    // successes, failures and only hide.
    template <class Reply> const Hears<Reply> &of() const {
        return static_cast<const Hears<Reply> &>(*this);
    }
    // Every Hears callback calls this after filling its own list, so each reply appears in both
    // the typed view and the shared view.
    void heard(bool success, const std::shared_ptr<ZVRRequest> &reply) {
        (success ? successes : failures).append(reply);
    }
};

// The cast to Owner holds because Hears is only ever used as a base of Owner.
template <class Reply> void Hears<Reply>::requestDidSuccess(const std::shared_ptr<Reply> &reply) {
    successes.append(reply);
    static_cast<Owner *>(this)->heard(true, reply);
}

template <class Reply> void Hears<Reply>::requestDidFailed(const std::shared_ptr<Reply> &reply) {
    failures.append(reply);
    static_cast<Owner *>(this)->heard(false, reply);
}

// The order reply's callbacks also write the book id it answers into carried, as decimal text, for
// failures as well as successes. This happens before heard runs.
template <> void Hears<ZVROrderResp>::requestDidSuccess(const std::shared_ptr<ZVROrderResp> &r) {
    successes.append(r);
    static_cast<Owner *>(this)->carried.append(QString::number(r->bookId));
    static_cast<Owner *>(this)->heard(true, r);
}
template <> void Hears<ZVROrderResp>::requestDidFailed(const std::shared_ptr<ZVROrderResp> &r) {
    failures.append(r);
    static_cast<Owner *>(this)->carried.append(QString::number(r->bookId));
    static_cast<Owner *>(this)->heard(false, r);
}
// The verification reply's callbacks likewise write its order_id into carried, whatever the
// outcome.
template <>
void Hears<ZVRIosPayResultReq>::requestDidSuccess(const std::shared_ptr<ZVRIosPayResultReq> &r) {
    successes.append(r);
    static_cast<Owner *>(this)->carried.append(r->order_id);
    static_cast<Owner *>(this)->heard(true, r);
}
template <>
void Hears<ZVRIosPayResultReq>::requestDidFailed(const std::shared_ptr<ZVRIosPayResultReq> &r) {
    failures.append(r);
    static_cast<Owner *>(this)->carried.append(r->order_id);
    static_cast<Owner *>(this)->heard(false, r);
}

// typeid compares exact dynamic types, so an object of a class derived from T would not match.
template <typename T> bool is(const ZVRRequest &r) {
    return typeid(r) == typeid(T);
}

// This builds a restore entry whose receiptData is a receipt signed with kKey for the given
// product and transaction, in the form LoopbackServer::makeReceipt returns.
std::shared_ptr<ZVRRestoreProduct> restored(const QString &product, const QString &transaction) {
    auto p = std::make_shared<ZVRRestoreProduct>();
    p->productId = product;
    p->receiptData = QString::fromLatin1(LoopbackServer::makeReceipt(kKey, product, transaction));
    return p;
}

// One row per purchase call. start builds the service under the given parent, sets the owner as
// its delegate, sends the request and returns the service. replyClass checks the exact class of
// the reply.
struct Call {
    const char *name;
    QString path;
    QJsonObject body; // the body's own keys, exactly (besides "deviceType" and "deviceToken")
    std::function<ZVRService *(Owner *, QObject *)> start;
    std::function<bool(const ZVRRequest &)> replyClass;
    QString carried; // what the reply says it answers (order and verification calls)
};

// The table is a function-local static built on the first call. repliesReadTheirFields picks rows
// by position: 0 is the order, 1 the product, 3 the restore, 4 the ownership query and 5 books by
// product.
const std::vector<Call> &calls() {
    static const std::vector<Call> table = {
        {"order",
         "/PayService.svc/order",
         {{"pay_type", 13},
          {"status", 0},
          {"total_payments", 1.99},
          {"book_num", 1},
          {"items", QJsonArray{QJsonObject{{"book_id", 1002}, {"payments", 1.99}}}}},
         [](Owner *d, QObject *p) {
             // The service is a child of the QObject passed as the second argument. run() passes
             // the Owner there, so the service is deleted along with the owner.
             auto s = new ZVROrderSrv(p);
             s->setDelegate(d);
             s->submitOrderWithBookId(1002, 1.99f);
             return s;
         },
         is<ZVROrderResp>,
         "1002"},
        {"product",
         "/PayService.svc/IosProduct",
         {{"bookId", 1002}},
         [](Owner *d, QObject *p) {
             auto s = new ZVRIosProductSrv(p);
             s->setDelegate(d);
             s->getIOSProductByBookId(1002);
             return s;
         },
         is<ZVRIosProductResp>,
         {}},
        {"verification",
         "/PayService.svc/IosPayResult",
         {{"order_id", "ZO000001"}, {"receipt_data", "UkVDRUlQVA=="}},
         [](Owner *d, QObject *p) {
             auto s = new ZVRIosPayResultSrv(p);
             s->setDelegate(d);
             s->getIosPayResultBy("ZO000001", "UkVDRUlQVA==");
             return s;
         },
         is<ZVRIosPayResultReq>,
         "ZO000001"},
        {"restore",
         "/PayService.svc/IosRestore",
         {{"list", QJsonArray{QJsonObject{{"productId", "zevrin.book.1002"},
                                          {"receiptData", "UkVDRUlQVA=="}}}}},
         [](Owner *d, QObject *p) {
             auto s = new ZVRRestoreSrv(p);
             s->setDelegate(d);
             auto product = std::make_shared<ZVRRestoreProduct>();
             product->productId = "zevrin.book.1002";
             product->receiptData = "UkVDRUlQVA==";
             s->restoreProduct({product});
             return s;
         },
         is<ZVRIosRestore>,
         {}},
        {"ownership",
         "/Congradient.svc/GetBookBuy",
         {{"accountId", 1001}, {"bookId", 1002}},
         [](Owner *d, QObject *p) {
             auto s = new ZVRGetBookBuySrv(p);
             s->setDelegate(d);
             // The accountId 1001 in this row's expected body comes from the accountID that init
             // stores in UserDefaults, not from an argument.
             s->authenticatBookById(1002);
             return s;
         },
         is<ZVRGetBookBuyResp>,
         {}},
        {"books by product",
         "/SearchService.svc/BookDetail",
         {{"pids", QJsonArray{"zevrin.book.1002", "zevrin.book.1001"}}},
         [](Owner *d, QObject *p) {
             auto s = new ZVRBookByProductIdSrv(p);
             s->setDelegate(d);
             // The expected "pids" keep the order in which they are passed here.
             s->getBookDetailByProductIds({"zevrin.book.1002", "zevrin.book.1001"});
             return s;
         },
         is<ZVRBookByProductId>,
         {}},
    };
    return table;
}

} // namespace

class TestPurchaseServices : public QObject {
    Q_OBJECT
    std::unique_ptr<zvrtest::TestEnvironment> m_env;
    // A new server is created for every test and destroyed in cleanup, so recorded requests and
    // injected answers never cross between tests.
    std::unique_ptr<LoopbackServer> m_server;
    QString m_account;
    QString m_session;

    // The owner is both delegate and parent. run waits at most 5000 ms for the first reply of any
    // class and returns null if none arrives, otherwise the first reply. A later second reply
    // would not be waited for.
    std::shared_ptr<ZVRRequest> run(const Call &call, Owner &owner) {
        call.start(&owner, &owner);
        if (!QTest::qWaitFor([&] { return owner.calls() > 0; }, 5000))
            return nullptr;
        return owner.only();
    }

    // This adds one data row per table entry, named by the call, carrying the entry's index.
    static void addCallRows() {
        QTest::addColumn<int>("row");
        for (size_t i = 0; i < calls().size(); ++i)
            QTest::newRow(calls()[i].name) << int(i);
    }

private slots:
    void init() {
        m_env = std::make_unique<zvrtest::TestEnvironment>();
        m_server = std::make_unique<LoopbackServer>();
        // From here on, the services' requests land on m_server, which is what the lastRequest
        // checks below rely on.
        QVERIFY(zvrtest::startAsWebService(*m_server));
        m_server->addDemoCatalogue();
        m_server->setReceiptKey(kKey);
        m_account = m_server->addAccount("buyer@zevrin.test", "secret", "买家");
        // The first account added receives the id 1001, which the ownership row's expected body
        // hard-codes.
        QCOMPARE(m_account, QStringLiteral("1001"));
        m_session = m_server->createSession(m_account);
        auto &d = platform::UserDefaults::standard();
        // The session stored here is the one the Cookie check below expects, and the account is
        // the accountId the ownership body expects.
        d.setObject("accountID", m_account);
        d.setObject("sessionID", m_session);
    }
    void cleanup() {
        // The services are detached from the web service before the server that answered them is
        // destroyed.
        zvrtest::forgetWebService();
        m_server.reset();
        m_env.reset();
    }

    void eachCallSendsItsBodyWithTheSessionCookie_data() { addCallRows(); }
    void eachCallSendsItsBodyWithTheSessionCookie() {
        QFETCH(int, row);
        const Call &call = calls()[size_t(row)];
        Owner owner;
        QVERIFY(run(call, owner));
        const zvrtest::RecordedRequest seen = m_server->lastRequest(call.path);
        QJsonObject body = seen.json();
        // take() removes the two device keys after checking them. The remaining body must then
        // equal call.body exactly, so any extra or missing key fails.
        QCOMPARE(body.take("deviceToken").toString(), ZVRService::getDeviceToken());
        QCOMPARE(body.take("deviceType").toInt(),
                 ZVRService::getDeviceType(ZVRService::getPhoneModel()));
        QCOMPARE(body, call.body);
        // The cookie carries the session id as JSESSIONID, in UTF-8.
        QCOMPARE(seen.header("Cookie"), "JSESSIONID=" + m_session.toUtf8());
    }

    void answersRefusalsAndFailuresReachTheOwner_data() { addCallRows(); }
    void answersRefusalsAndFailuresReachTheOwner() {
        QFETCH(int, row);
        const Call &call = calls()[size_t(row)];
        struct Case {
            const char *what;
            Fault fault;
            int times;
            ZVRErrorCode code;
        };
        // Each case is an answer set up on the call's path, the number of requests it applies to,
        // and the code the reply must carry. Codes 0, 5 and 19 come from the server's errorCode. A
        // non-JSON page, a 502 and a dropped connection all become RequestFailed.
        const std::vector<Case> cases = {
            {"answer", Fault::replyWith({{"errorCode", 0}}), 1, ZVRErrorCode::Success},
            {"refusal", Fault::replyWith({{"errorCode", 5}}), 1, ZVRErrorCode::UnknownServerError},
            {"withdrawn", Fault::replyWith({{"errorCode", 19}}), 1, ZVRErrorCode::Withdrawn19},
            {"proxy page", Fault::nonJson(), 1, ZVRErrorCode::RequestFailed},
            {"server error", Fault::status(502), 1, ZVRErrorCode::RequestFailed},
            {"no answer", Fault::dropConnection(), 2, ZVRErrorCode::RequestFailed},
        };
        for (const Case &c : cases) {
            m_server->inject(call.path, c.fault, c.times);
            Owner owner;
            const auto reply = run(call, owner);
            QVERIFY2(reply, c.what);
            // Exactly one callback arrives per call in every case.
            QCOMPARE(owner.calls(), 1);
            // Only the plain answer counts as a success. Refusals and failures all arrive through
            // requestDidFailed.
            QCOMPARE(owner.successes.size(), c.code == ZVRErrorCode::Success ? 1 : 0);
            QCOMPARE(reply->errorCode, c.code);
            // errorMessage must be the text messageForErrorCode gives for the code, or a null
            // string when that text is null.
            QCOMPARE(reply->errorMessage, ZVRRequest::messageForErrorCode(c.code).isNull()
                                              ? QString()
                                              : ZVRRequest::messageForErrorCode(c.code));
            // Answers and failures alike come as the call's reply class (the ownership query's
            // failure too: code 10, not owned).
            QVERIFY2(call.replyClass(*reply), c.what);
            // The order and verification calls say which call they answer, failures included.
            if (!call.carried.isNull())
                QCOMPARE(owner.carried, QStringList{call.carried});
        }
    }

    void repliesReadTheirFields() {
        Owner order;
        // Row 0 is the order call.
        QVERIFY(run(calls()[0], order));
        const auto orderReply = order.of<ZVROrderResp>().only();
        QVERIFY(orderReply);
        // The reply's order_id is the one the server recorded for its first order, and the
        // recorded price is the 1.99 sent.
        QCOMPARE(orderReply->order_id, m_server->orders().value(0).value("order_id").toString());
        QCOMPARE(m_server->orders().value(0).value("price").toDouble(), 1.99);
        // The order request never sends a "pay_oid" key.
        QVERIFY(!m_server->lastRequest("/PayService.svc/order").json().contains("pay_oid"));

        Owner product;
        QVERIFY(run(calls()[1], product));
        const auto productReply = product.of<ZVRIosProductResp>().only();
        QVERIFY(productReply);
        QCOMPARE(productReply->productId, QStringLiteral("zevrin.book.1002"));

        // Without "successCount" the count is 0; with it, the server's number.
        m_server->inject("/PayService.svc/IosRestore", Fault::replyWith({{"errorCode", 0}}));
        Owner emptyRestore;
        QVERIFY(run(calls()[3], emptyRestore));
        auto restoreReply = emptyRestore.of<ZVRIosRestore>().only();
        QVERIFY(restoreReply);
        // The server answered with only errorCode 0, so the reply reads count as 0.
        QCOMPARE(restoreReply->count, 0);
        // A count that fits no integer makes the reply unusable, never a success.
        m_server->inject("/PayService.svc/IosRestore",
                         Fault::replyWith({{"errorCode", 0}, {"successCount", 1e300}}));
        Owner hugeRestore;
        QVERIFY(run(calls()[3], hugeRestore));
        restoreReply = hugeRestore.of<ZVRIosRestore>().only();
        QVERIFY(restoreReply);
        // The reply arrives as the single failure, with RequestFailed, and its count stays 0.
        QCOMPARE(hugeRestore.failures.size(), 1);
        QCOMPARE(restoreReply->errorCode, ZVRErrorCode::RequestFailed);
        QCOMPARE(restoreReply->count, 0);
        // Three entries are sent, each with a receipt signed with kKey. The server's count for
        // them is 2, and the reply carries that number.
        Owner realRestore;
        auto service = new ZVRRestoreSrv(&realRestore);
        service->setDelegate(&realRestore);
        service->restoreProduct({restored("zevrin.book.1006", "T-1"),
                                 restored("zevrin.book.1005", "T-2"),
                                 restored("zevrin.book.99", "T-3")});
        // This service is created directly rather than through run(), so the test waits for
        // exactly one reply.
        QTRY_COMPARE(realRestore.calls(), 1);
        QCOMPARE(realRestore.of<ZVRIosRestore>().only()->count, 2);

        // Books by product: in the answer's order; none when "books" is missing.
        Owner books;
        QVERIFY(run(calls()[5], books));
        auto booksReply = books.of<ZVRBookByProductId>().only();
        QVERIFY(booksReply);
        // The two books come back in the order of the answer: 1002 first, then 1001, the same
        // order as the pids sent.
        QCOMPARE(booksReply->bookList.size(), 2);
        QCOMPARE(booksReply->bookList[0]->bookServerId, 1002);
        QCOMPARE(booksReply->bookList[1]->bookServerId, 1001);
        // An answer holding only errorCode 0, with no "books" key, leads to an empty bookList, not
        // a failure.
        m_server->inject("/SearchService.svc/BookDetail", Fault::replyWith({{"errorCode", 0}}));
        Owner noBooks;
        QVERIFY(run(calls()[5], noBooks));
        booksReply = noBooks.of<ZVRBookByProductId>().only();
        QVERIFY(booksReply);
        QVERIFY(booksReply->bookList.isEmpty());

        // Ownership: false until the account owns the book.
        Owner owns;
        QVERIFY(run(calls()[4], owns));
        QVERIFY(!owns.of<ZVRGetBookBuyResp>().only()->isBuy);
        // After grantBook the account owns book 1002, and the same query now reads isBuy as true.
        m_server->grantBook(m_account, 1002);
        Owner ownsNow;
        QVERIFY(run(calls()[4], ownsNow));
        QVERIFY(ownsNow.of<ZVRGetBookBuyResp>().only()->isBuy);
    }

    // Each row gives the value stored as accountID and whether the ownership query sends
    // "accountId". A missing key, a non-number and "0" all leave it out.
    void idsOfZeroAndMissingAccountsAreLeftOut_data() {
        QTest::addColumn<QVariant>("account");
        QTest::addColumn<bool>("sent");
        QTest::newRow("account") << QVariant("1001") << true;
        QTest::newRow("missing") << QVariant() << false;
        QTest::newRow("not a number") << QVariant("abc") << false;
        QTest::newRow("signed out") << QVariant("0") << false;
    }
    void idsOfZeroAndMissingAccountsAreLeftOut() {
        QFETCH(QVariant, account);
        QFETCH(bool, sent);
        auto &d = platform::UserDefaults::standard();
        // An invalid QVariant marks the "missing" row: the key is removed instead of being stored.
        if (account.isValid())
            d.setObject("accountID", account);
        else
            d.removeObjectForKey("accountID");
        Owner owner;
        auto s = new ZVRGetBookBuySrv(&owner);
        s->setDelegate(&owner);
        s->authenticatBookById(1002);
        QTRY_COMPARE(owner.calls(), 1);
        QCOMPARE(m_server->lastRequest("/Congradient.svc/GetBookBuy").json().contains("accountId"),
                 sent);

        // A product query for book 0 sends no "bookId".
        Owner product;
        auto p = new ZVRIosProductSrv(&product);
        p->setDelegate(&product);
        // Book id 0 is treated as no book, so the product query leaves "bookId" out.
        p->getIOSProductByBookId(0);
        QTRY_COMPARE(product.calls(), 1);
        QVERIFY(!m_server->lastRequest("/PayService.svc/IosProduct").json().contains("bookId"));
    }

    void verificationsInFlightEachCarryTheirOrder() {
        // Three verifications at once, answered in another order than they were sent; one is
        // refused and one meets a proxy's error page.
        Owner owner;
        QStringList orders;
        for (int i = 0; i < 3; ++i) {
            // The ids are padded to six digits: i = 0 gives "ZO000001", then "ZO000002" and
            // "ZO000003".
            orders.append(QStringLiteral("ZO%1").arg(i + 1, 6, 10, QLatin1Char('0')));
        }
        // Three answers are queued for this path in order. The first request gets a success after
        // 600 ms, the second errorCode 4 after 300 ms, and the third a non-JSON page at once. The
        // replies therefore arrive in the reverse of the sending order.
        m_server->inject("/PayService.svc/IosPayResult",
                         Fault::replyWith({{"errorCode", 0}}).withDelay(600));
        m_server->inject("/PayService.svc/IosPayResult", Fault::errorCode(4).withDelay(300));
        m_server->inject("/PayService.svc/IosPayResult", Fault::nonJson());
        for (const QString &order : orders) {
            auto s = new ZVRIosPayResultSrv(&owner);
            s->setDelegate(&owner);
            s->getIosPayResultBy(order, "UkVDRUlQVA==");
            // The server takes the faults in arrival order.
            QVERIFY(m_server->waitForRequests("/PayService.svc/IosPayResult",
                                              int(orders.indexOf(order)) + 1));
        }
        QTRY_COMPARE(owner.calls(), 3);
        const auto &verifications = owner.of<ZVRIosPayResultReq>();
        QCOMPARE(verifications.successes.size(), 1);
        // The one success carries the first order's id even though it arrived last.
        QCOMPARE(verifications.successes[0]->order_id, orders[0]);
        QMap<QString, int> failed;
        for (const auto &f : verifications.failures)
            failed.insert(f->order_id, int(f->errorCode));
        // Each failure still carries its own order id. The non-JSON answer shows up as code 10.
        QCOMPARE(failed, (QMap<QString, int>{{orders[1], 4}, {orders[2], 10}}));
    }
};

QTEST_MAIN(TestPurchaseServices)
#include "tst_purchaseservices.moc"

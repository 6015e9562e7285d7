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
#include "Utils/ZVRURLUtil.h"
#include "support/LoopbackServer.h"
#include "support/TestEnvironment.h"

#include <QJsonArray>
#include <QtTest>

#include <functional>
#include <typeinfo>

using zvrtest::Fault;
using zvrtest::LoopbackServer;

namespace {

const QByteArray kKey = "services-receipt-key";

class Owner : public QObject, public ZVRServiceDelegate {
public:
    QList<std::shared_ptr<ZVRRequest>> successes;
    QList<std::shared_ptr<ZVRRequest>> failures;
    void requestDidSuccess(const std::shared_ptr<ZVRRequest> &reply) override {
        successes.append(reply);
    }
    void requestDidFailed(const std::shared_ptr<ZVRRequest> &reply) override {
        failures.append(reply);
    }
    int calls() const { return int(successes.size() + failures.size()); }
    std::shared_ptr<ZVRRequest> only() const {
        return successes.isEmpty() ? failures.value(0) : successes.value(0);
    }
};

template <typename T> bool is(const ZVRRequest &r) {
    return typeid(r) == typeid(T);
}

std::shared_ptr<ZVRRestoreProduct> restored(const QString &product, const QString &transaction) {
    auto p = std::make_shared<ZVRRestoreProduct>();
    p->productId = product;
    p->receiptData = QString::fromLatin1(LoopbackServer::makeReceipt(kKey, product, transaction));
    return p;
}

struct Call {
    const char *name;
    QString path;
    QJsonObject body; // the body's own keys, exactly (besides "deviceType" and "deviceToken")
    std::function<ZVRService *(ZVRServiceDelegate *, QObject *)> start;
    std::function<bool(const ZVRRequest &)> replyClass;
    std::function<bool(const ZVRRequest &)> failureClass;
};

const std::vector<Call> &calls() {
    static const std::vector<Call> table = {
        {"order",
         "/PayService.svc/order",
         {{"pay_type", 13},
          {"status", 0},
          {"total_payments", 1.99},
          {"book_num", 1},
          {"items", QJsonArray{QJsonObject{{"book_id", 1002}, {"payments", 1.99}}}}},
         [](ZVRServiceDelegate *d, QObject *p) {
             auto s = new ZVROrderSrv(p);
             s->setDelegate(d);
             s->submitOrderWithBookId(1002, 1.99f);
             return s;
         },
         is<ZVROrderResp>,
         is<ZVROrderResp>},
        {"product",
         "/PayService.svc/IosProduct",
         {{"bookId", 1002}},
         [](ZVRServiceDelegate *d, QObject *p) {
             auto s = new ZVRIosProductSrv(p);
             s->setDelegate(d);
             s->getIOSProductByBookId(1002);
             return s;
         },
         is<ZVRIosProductResp>,
         is<ZVRIosProductResp>},
        {"verification",
         "/PayService.svc/IosPayResult",
         {{"order_id", "ZO000001"}, {"receipt_data", "UkVDRUlQVA=="}},
         [](ZVRServiceDelegate *d, QObject *p) {
             auto s = new ZVRIosPayResultSrv(p);
             s->setDelegate(d);
             s->getIosPayResultBy("ZO000001", "UkVDRUlQVA==");
             return s;
         },
         is<ZVRIosPayResultReq>,
         is<ZVRIosPayResultReq>},
        {"restore",
         "/PayService.svc/IosRestore",
         {{"list", QJsonArray{QJsonObject{{"productId", "zevrin.book.1002"},
                                          {"receiptData", "UkVDRUlQVA=="}}}}},
         [](ZVRServiceDelegate *d, QObject *p) {
             auto s = new ZVRRestoreSrv(p);
             s->setDelegate(d);
             auto product = std::make_shared<ZVRRestoreProduct>();
             product->productId = "zevrin.book.1002";
             product->receiptData = "UkVDRUlQVA==";
             s->restoreProduct({product});
             return s;
         },
         is<ZVRIosRestore>,
         is<ZVRIosRestore>},
        {"ownership",
         "/Congradient.svc/GetBookBuy",
         {{"accountId", 1001}, {"bookId", 1002}},
         [](ZVRServiceDelegate *d, QObject *p) {
             auto s = new ZVRGetBookBuySrv(p);
             s->setDelegate(d);
             s->authenticatBookById(1002);
             return s;
         },
         is<ZVRGetBookBuyResp>,
         is<ZVRRequest>},
        {"books by product",
         "/SearchService.svc/BookDetail",
         {{"pids", QJsonArray{"zevrin.book.1002", "zevrin.book.1001"}}},
         [](ZVRServiceDelegate *d, QObject *p) {
             auto s = new ZVRBookByProductIdSrv(p);
             s->setDelegate(d);
             s->getBookDetailByProductIds({"zevrin.book.1002", "zevrin.book.1001"});
             return s;
         },
         is<ZVRBookByProductId>,
         is<ZVRBookByProductId>},
    };
    return table;
}

} // namespace

class TestPurchaseServices : public QObject {
    Q_OBJECT
    std::unique_ptr<zvrtest::TestEnvironment> m_env;
    std::unique_ptr<LoopbackServer> m_server;
    QString m_account;
    QString m_session;

    std::shared_ptr<ZVRRequest> run(const Call &call, Owner &owner) {
        call.start(&owner, &owner);
        if (!QTest::qWaitFor([&] { return owner.calls() > 0; }, 5000))
            return nullptr;
        return owner.only();
    }

    static void addCallRows() {
        QTest::addColumn<int>("row");
        for (size_t i = 0; i < calls().size(); ++i)
            QTest::newRow(calls()[i].name) << int(i);
    }

private slots:
    void init() {
        m_env = std::make_unique<zvrtest::TestEnvironment>();
        m_server = std::make_unique<LoopbackServer>();
        QVERIFY(m_server->start());
        m_server->addDemoCatalogue();
        m_server->setReceiptKey(kKey);
        ZVRURLUtil::setHostOverride(m_server->baseUrl());
        m_account = m_server->addAccount("buyer@zevrin.test", "secret", "买家");
        QCOMPARE(m_account, QStringLiteral("1001"));
        m_session = m_server->createSession(m_account);
        auto &d = platform::UserDefaults::standard();
        d.setObject("accountID", m_account);
        d.setObject("sessionID", m_session);
    }
    void cleanup() {
        ZVRURLUtil::setHostOverride(QString());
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
        QCOMPARE(body.take("deviceToken").toString(), ZVRService::getDeviceToken());
        QCOMPARE(body.take("deviceType").toInt(),
                 ZVRService::getDeviceType(ZVRService::getPhoneModel()));
        QCOMPARE(body, call.body);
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
            int code;
            bool reply; // the reply record (else the failure record)
        };
        const std::vector<Case> cases = {
            {"answer", Fault::replyWith({{"errorCode", 0}}), 1, 0, true},
            {"refusal", Fault::replyWith({{"errorCode", 5}}), 1, 5, true},
            {"withdrawn", Fault::replyWith({{"errorCode", 19}}), 1, 19, true},
            {"proxy page", Fault::nonJson(), 1, 10, false},
            {"server error", Fault::status(502), 1, 10, false},
            {"no answer", Fault::dropConnection(), 2, 10, false},
        };
        for (const Case &c : cases) {
            m_server->inject(call.path, c.fault, c.times);
            Owner owner;
            const auto reply = run(call, owner);
            QVERIFY2(reply, c.what);
            QCOMPARE(owner.calls(), 1);
            QCOMPARE(owner.successes.size(), c.code == 0 ? 1 : 0);
            QCOMPARE(reply->errorCode, c.code);
            QCOMPARE(reply->errorMessage, ZVRRequest::messageForErrorCode(c.code).isNull()
                                              ? QString()
                                              : ZVRRequest::messageForErrorCode(c.code));
            QVERIFY2(c.reply ? call.replyClass(*reply) : call.failureClass(*reply), c.what);
            // The order and verification calls say which call they answer, failures included.
            if (auto order = std::dynamic_pointer_cast<ZVROrderResp>(reply))
                QCOMPARE(order->bookId, 1002);
            if (auto verification = std::dynamic_pointer_cast<ZVRIosPayResultReq>(reply))
                QCOMPARE(verification->order_id, QStringLiteral("ZO000001"));
        }
    }

    void repliesReadTheirFields() {
        Owner order;
        const auto orderReply = std::dynamic_pointer_cast<ZVROrderResp>(run(calls()[0], order));
        QVERIFY(orderReply);
        QCOMPARE(orderReply->order_id, m_server->orders().value(0).value("order_id").toString());
        QCOMPARE(m_server->orders().value(0).value("price").toDouble(), 1.99);
        QVERIFY(!m_server->lastRequest("/PayService.svc/order").json().contains("pay_oid"));

        Owner product;
        const auto productReply =
            std::dynamic_pointer_cast<ZVRIosProductResp>(run(calls()[1], product));
        QVERIFY(productReply);
        QCOMPARE(productReply->productId, QStringLiteral("zevrin.book.1002"));

        // Without "successCount" the count is 0; with it, the server's number.
        m_server->inject("/PayService.svc/IosRestore", Fault::replyWith({{"errorCode", 0}}));
        Owner emptyRestore;
        auto restoreReply = std::dynamic_pointer_cast<ZVRIosRestore>(run(calls()[3], emptyRestore));
        QVERIFY(restoreReply);
        QCOMPARE(restoreReply->count, 0);
        // A count that fits no integer makes the reply unusable, never a success.
        m_server->inject("/PayService.svc/IosRestore",
                         Fault::replyWith({{"errorCode", 0}, {"successCount", 1e300}}));
        Owner hugeRestore;
        restoreReply = std::dynamic_pointer_cast<ZVRIosRestore>(run(calls()[3], hugeRestore));
        QVERIFY(restoreReply);
        QCOMPARE(hugeRestore.failures.size(), 1);
        QCOMPARE(restoreReply->errorCode, 10);
        QCOMPARE(restoreReply->count, 0);
        Owner realRestore;
        auto service = new ZVRRestoreSrv(&realRestore);
        service->setDelegate(&realRestore);
        service->restoreProduct({restored("zevrin.book.1006", "T-1"),
                                 restored("zevrin.book.1005", "T-2"),
                                 restored("zevrin.book.99", "T-3")});
        QTRY_COMPARE(realRestore.calls(), 1);
        QCOMPARE(std::dynamic_pointer_cast<ZVRIosRestore>(realRestore.only())->count, 2);

        // Books by product: in the answer's order; none when "books" is missing.
        Owner books;
        auto booksReply = std::dynamic_pointer_cast<ZVRBookByProductId>(run(calls()[5], books));
        QVERIFY(booksReply);
        QCOMPARE(booksReply->bookList.size(), 2);
        QCOMPARE(booksReply->bookList[0]->bookServerId, 1002);
        QCOMPARE(booksReply->bookList[1]->bookServerId, 1001);
        m_server->inject("/SearchService.svc/BookDetail", Fault::replyWith({{"errorCode", 0}}));
        Owner noBooks;
        booksReply = std::dynamic_pointer_cast<ZVRBookByProductId>(run(calls()[5], noBooks));
        QVERIFY(booksReply);
        QVERIFY(booksReply->bookList.isEmpty());

        // Ownership: false until the account owns the book.
        Owner owns;
        QVERIFY(!std::dynamic_pointer_cast<ZVRGetBookBuyResp>(run(calls()[4], owns))->isBuy);
        m_server->grantBook(m_account, 1002);
        Owner ownsNow;
        QVERIFY(std::dynamic_pointer_cast<ZVRGetBookBuyResp>(run(calls()[4], ownsNow))->isBuy);
    }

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
            orders.append(QStringLiteral("ZO%1").arg(i + 1, 6, 10, QLatin1Char('0')));
        }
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
        QCOMPARE(owner.successes.size(), 1);
        QCOMPARE(std::dynamic_pointer_cast<ZVRIosPayResultReq>(owner.successes[0])->order_id,
                 orders[0]);
        QMap<QString, int> failed;
        for (const auto &f : owner.failures)
            failed.insert(std::dynamic_pointer_cast<ZVRIosPayResultReq>(f)->order_id, f->errorCode);
        QCOMPARE(failed, (QMap<QString, int>{{orders[1], 4}, {orders[2], 10}}));
    }
};

QTEST_MAIN(TestPurchaseServices)
#include "tst_purchaseservices.moc"

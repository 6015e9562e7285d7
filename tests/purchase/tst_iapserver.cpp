// The store wrapper over the sandbox store: what it reports to its owner and in which order,
// what it finishes, and the messages of the store's error codes.

#include "Models/ZVRRestoreProduct.h"
#include "Platform/PaymentQueue.h"
#include "Platform/Presentation.h"
#include "Platform/SandboxStore.h"
#include "Platform/ui/AlertCenter.h"
#include "Utils/ZVRIAPServer.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

using platform::PaymentQueue;
using platform::SandboxStore;

namespace {

// kA, kB and kC are the only products init writes into the catalogue. Each one's title and
// description is its own id and each costs 0.99, so the tests tell them apart by id alone.
const QString kA = QStringLiteral("zevrin.book.1002");
const QString kB = QStringLiteral("zevrin.book.1003");
const QString kC = QStringLiteral("zevrin.book.1005");

// Each delegate callback becomes one log line, so a test can check the whole order of reports with
// a single QStringList: "found", then "paid <id>", "failed <message>" or "restored [<ids>]".
class Owner : public ZVRIAPServerDelegate {
public:
    QStringList log;
    QList<QList<std::shared_ptr<ZVRRestoreProduct>>> restores;
    QString lastReceipt;
    // buyProductSucess returns this value to the wrapper. A test sets it to false to see the paid
    // transaction stay in the queue instead of being finished.
    bool keeps = true; // whether the receipt was stored
    bool buyProductSucess(const QString &receipt, const QString &productId) override {
        log.append("paid " + productId);
        lastReceipt = receipt;
        return keeps;
    }
    void buyProductFailed(const QString &message) override {
        // isNull, not isEmpty, decides which line is logged. Only a null message gives "failed (no
        // message)", while an empty non-null message would log "failed " with nothing after it.
        log.append(message.isNull() ? QStringLiteral("failed (no message)") : "failed " + message);
    }
    void restoreProduct(const QList<std::shared_ptr<ZVRRestoreProduct>> &products) override {
        QStringList ids;
        for (const auto &p : products)
            ids.append(p->productId);
        log.append("restored [" + ids.join(",") + "]");
        // The log keeps only ids. The full products are kept here so a test can check each
        // restored receipt.
        restores.append(products);
    }
    void getProductInfoSuccess() override { log.append("found"); }
};

// An observer that finishes nothing: what an earlier run left in the queue.
class Idle : public platform::PaymentTransactionObserver {
public:
    // This counts transactions across all reports, not reports. Because Idle finishes nothing,
    // every transaction it hears about is still in the queue when the next observer arrives.
    int reports = 0;
    void paymentQueueUpdatedTransactions(PaymentQueue *,
                                         const QList<platform::PaymentTransaction> &l) override {
        reports += int(l.size());
    }
};

} // namespace

// Each slot runs between init and cleanup, so every test starts with a freshly configured sandbox
// store and an empty queue.
class TestIAPServer : public QObject {
    Q_OBJECT
    std::unique_ptr<zvrtest::TestEnvironment> m_env;

private slots:
    // init writes a new catalogue into this test's environment root and configures the store with
    // it and a receipt key. Any id outside kA, kB and kC, such as "zevrin.book.77", is then
    // unknown to the store.
    void init() {
        m_env = std::make_unique<zvrtest::TestEnvironment>();
        QJsonArray products;
        for (const QString &id : {kA, kB, kC})
            products.append(QJsonObject{{"productIdentifier", id},
                                        {"localizedTitle", id},
                                        {"localizedDescription", id},
                                        {"price", 0.99}});
        const QString path = m_env->root() + "/products.json";
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(QJsonObject{{"products", products}}).toJson());
        SandboxStore::Configuration c;
        c.catalogueFile = path;
        c.receiptKey = "wrapper-key";
        SandboxStore::configure(c);
    }
    // The store is reset and given an empty Configuration before the environment is destroyed.
    // This way no catalogue path, receipt key or queued transaction carries over into the next
    // test.
    void cleanup() {
        SandboxStore::reset();
        SandboxStore::configure({});
        m_env.reset();
    }

    void errorMessages() {
        const QStringList texts = {"未知错误，购买失败", "请求发送失败", "操作已取消",
                                   "参数错误，购买失败", "用户不允许支付，购买失败"};
        // Codes 0 to 4 map to the five texts in this order. Codes 5 and -1 lie outside that range
        // and give a null string, not merely an empty one.
        for (int code = 0; code < 5; ++code)
            QCOMPARE(ZVRIAPServer::descriptionOfError(code), texts[code]);
        QVERIFY(ZVRIAPServer::descriptionOfError(5).isNull());
        QVERIFY(ZVRIAPServer::descriptionOfError(-1).isNull());
    }

    void buyReportsFoundThenPaidAndFinishes() {
        SandboxStore::setPolicy(SandboxStore::Policy::Approve);
        Owner owner;
        ZVRIAPServer server;
        server.setDelegate(&owner);
        server.buy(kA);
        // Nothing reaches the owner during buy itself: the log is still empty right after the
        // call. QTRY_COMPARE then waits until the product lookup ("found") has been reported,
        // followed by the payment ("paid").
        QVERIFY(owner.log.isEmpty());
        QTRY_COMPARE(owner.log, (QStringList{"found", "paid " + kA}));
        // Standard Base64, no line breaks, of the store's signed receipt.
        QVERIFY(!owner.lastReceipt.contains('\n'));
        // The string given to the owner is Base64 text. Decoded, it gives bytes that the sandbox
        // store accepts as a receipt signed with the configured key.
        QVERIFY(SandboxStore::verifyReceipt(QByteArray::fromBase64(owner.lastReceipt.toLatin1())));
        // Because keeps is true, the wrapper finishes the paid transaction, and the queue ends up
        // empty.
        QVERIFY(PaymentQueue::defaultQueue().transactions().isEmpty());
    }

    // A paid transaction whose receipt the owner could not store (a full disk) stays open: the
    // store reports it again at the next start, and it is finished once it is kept.
    void paidTransactionIsFinishedOnlyOnceItsReceiptIsKept() {
        SandboxStore::setPolicy(SandboxStore::Policy::Approve);
        QString transaction;
        {
            Owner owner;
            owner.keeps = false;
            ZVRIAPServer server;
            server.setDelegate(&owner);
            server.buy(kA);
            QTRY_COMPARE(owner.log, (QStringList{"found", "paid " + kA}));
            // The owner returned false, so the wrapper leaves exactly one transaction open: the
            // purchase it could not hand over.
            QCOMPARE(PaymentQueue::defaultQueue().transactions().size(), 1);
            transaction = PaymentQueue::defaultQueue().transactions().first().transactionIdentifier;
            // hasOpenPayment is static and answers from the queue, so it still reports kA while
            // that transaction is open.
            QVERIFY(ZVRIAPServer::hasOpenPayment(kA));
        }
        // By this point the inner block has already destroyed the first owner and server.
        SandboxStore::reset(); // the program ends
        Owner next;
        ZVRIAPServer server;
        server.setDelegate(&next);
        // The new server never calls buy and never reports "found". The purchase comes back from
        // the queue on its own, and because keeps is true by default it is finished this time.
        QTRY_COMPARE(next.log, QStringList{"paid " + kA});
        QVERIFY(PaymentQueue::defaultQueue().transactions().isEmpty());
        QVERIFY(!transaction.isEmpty());
    }

    void waitingPaymentIsNeitherReportedNorFinished() {
        // Under the Hold policy the store defers the payment instead of approving it.
        SandboxStore::setPolicy(SandboxStore::Policy::Hold);
        Owner owner;
        ZVRIAPServer server;
        server.setDelegate(&owner);
        server.buy(kA);
        // The owner hears nothing about a deferred payment, so the test cannot wait on the log. It
        // waits for the queue's first transaction to reach Deferred instead.
        QTRY_VERIFY(!PaymentQueue::defaultQueue().transactions().isEmpty() &&
                    PaymentQueue::defaultQueue().transactions().first().transactionState ==
                        platform::TransactionState::Deferred);
        // Ten passes of the event loop let any report that is already posted arrive before the log
        // is compared.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(owner.log, QStringList{"found"});
        // A deferred transaction still counts as an open payment for its product. Another product,
        // such as kB, has none.
        QVERIFY(ZVRIAPServer::hasOpenPayment(kA));
        QVERIFY(!ZVRIAPServer::hasOpenPayment(kB));
    }

    void batchReportsThePurchaseThenOneRestore() {
        // An earlier run left two restored transactions and a purchase unfinished.
        SandboxStore::setPolicy(SandboxStore::Policy::Approve);
        // Idle stands in for the earlier run's observer. It is registered first so the restore and
        // the purchase have a receiver that finishes nothing.
        Idle idle;
        PaymentQueue::defaultQueue().addTransactionObserver(&idle);
        SandboxStore::addPastPurchase(kA);
        SandboxStore::addPastPurchase(kB);
        PaymentQueue::defaultQueue().restoreCompletedTransactions();
        // There is one restored transaction for kA and one for kB. Idle counts transactions, so
        // the count reaches 2.
        QTRY_COMPARE(idle.reports, 2);
        platform::Payment payment;
        payment.productIdentifier = kC;
        PaymentQueue::defaultQueue().addPayment(payment);
        // The queue holds three transactions: the two restored ones and the new payment, which
        // comes last. The test also waits until that payment reaches Purchased, so it is left in
        // that state when the store resets.
        QTRY_COMPARE(PaymentQueue::defaultQueue().transactions().size(), 3);
        QTRY_COMPARE(PaymentQueue::defaultQueue().transactions().last().transactionState,
                     platform::TransactionState::Purchased);
        // Idle is removed before the reset, so only the wrapper's own observer hears the queued
        // transactions afterwards.
        PaymentQueue::defaultQueue().removeTransactionObserver(&idle);
        SandboxStore::reset();

        Owner owner;
        ZVRIAPServer server;
        server.setDelegate(&owner);
        QTRY_COMPARE(owner.log.size(), 2);
        // The purchase is reported first, through buyProductSucess. Both restored transactions
        // then arrive together in one restoreProduct call, in queue order, rather than in one call
        // each.
        QCOMPARE(owner.log, (QStringList{"paid " + kC, "restored [" + kA + "," + kB + "]"}));
        // Each restored product's receiptData is Base64 text that decodes to a receipt the store
        // can verify.
        for (const auto &p : owner.restores.first())
            QVERIFY(SandboxStore::verifyReceipt(QByteArray::fromBase64(p->receiptData.toLatin1())));
        QVERIFY(PaymentQueue::defaultQueue().transactions().isEmpty());
    }

    // Each row names how to cause the outcome and the exact log expected. "found" appears only in
    // the cancel row, where the product lookup succeeded before the payment failed.
    void failuresAndEmptyRestores_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("log");
        QTest::newRow("payments not allowed")
            << "not allowed" << QStringList{"failed 无法购买，请检查您的设置"};
        QTest::newRow("product not sold")
            << "unknown" << QStringList{"failed 获取产品信息失败，如有疑问请致电:400-100-2013"};
        QTest::newRow("payment cancelled") << "cancel" << QStringList{"found", "failed 操作已取消"};
        // A failed restore reports descriptionOfError for its code. Code 2 has a text, while code
        // 9 gives a null message and so logs "failed (no message)".
        QTest::newRow("restore failed, known code")
            << "restore 2" << QStringList{"failed 操作已取消"};
        QTest::newRow("restore failed, other code")
            << "restore 9" << QStringList{"failed (no message)"};
        // Even with nothing to restore, the owner gets a restoreProduct call, just with an empty
        // list.
        QTest::newRow("restore of nothing") << "restore nothing" << QStringList{"restored []"};
    }
    void failuresAndEmptyRestores() {
        QFETCH(QString, how);
        QFETCH(QStringList, log);
        Owner owner;
        ZVRIAPServer server;
        server.setDelegate(&owner);
        if (how == "not allowed") {
            SandboxStore::setPolicy(SandboxStore::Policy::NotAllowed);
            server.buy(kA);
        } else if (how == "unknown") {
            // This product is not in the catalogue written by init.
            server.buy("zevrin.book.77");
        } else if (how == "cancel") {
            SandboxStore::setPolicy(SandboxStore::Policy::Cancel);
            server.buy(kA);
        } else if (how.startsWith("restore ")) {
            // mid(8) skips the eight characters of "restore " and leaves the code, for example
            // "restore 9" gives 9.
            if (how != "restore nothing")
                SandboxStore::setRestoreFailure(how.mid(8).toInt());
            server.restoreTransactions();
        }
        QTRY_COMPARE(owner.log, log);
    }

    // This test gives the server no delegate, so a refused payment is shown as an alert instead.
    // The alert is checked right after buy, without waiting, so it is raised within the call.
    void withoutAnOwnerPaymentsNotAllowedIsAnAlert() {
        SandboxStore::setPolicy(SandboxStore::Policy::NotAllowed);
        ZVRIAPServer server;
        server.buy(kA);
        auto &alerts = platform::ui::AlertCenter::shared();
        // Exactly one alert is shown, so no second message is raised for the same refusal.
        QCOMPARE(alerts.count(), 1);
        QCOMPARE(alerts.topAlert()->title(), QStringLiteral("提示"));
        QCOMPARE(alerts.topAlert()->message(), QStringLiteral("不支持购买"));
        QCOMPARE(alerts.topAlert()->buttonTitles(), QStringList{"ok"});
    }
};

QTEST_MAIN(TestIAPServer)
#include "tst_iapserver.moc"

// The sandbox store: products requests, the payment queue with its observer, transaction
// states, finishing, restores, signed receipts, and the transactions kept on disk.

#include "Platform/Folders.h"
#include "Platform/PaymentQueue.h"
#include "Platform/ProductsRequest.h"
#include "Platform/SandboxStore.h"
#include "Platform/ui/AlertCenter.h"
#include "Platform/ui/PaymentConfirmationDialog.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using platform::PaymentQueue;
using platform::PaymentTransaction;
using platform::SandboxStore;
using platform::TransactionState;

namespace {

// Both products are in the catalogue that writeCatalogue writes: kBook at 1.99 and kOther at 0.99.
const QString kBook = QStringLiteral("zevrin.book.1002");
const QString kOther = QStringLiteral("zevrin.book.1003");

// The observer records every report; it finishes what may be finished unless told not to.
class Observer : public platform::PaymentTransactionObserver {
public:
    // Each entry is one report's list, exactly as it was delivered. The restore test counts these
    // entries.
    QList<QList<PaymentTransaction>> batches;
    QList<platform::StoreError> restoreFailures;
    int restoreFinished = 0;
    // When this is true, the observer finishes every reported transaction except those in
    // Purchasing or Deferred. Tests set it to false to keep transactions in the queue.
    bool finish = true;
    // Every report in order, as "state:product".
    QStringList log;

    void paymentQueueUpdatedTransactions(PaymentQueue *queue,
                                         const QList<PaymentTransaction> &list) override {
        batches.append(list);
        for (const PaymentTransaction &t : list) {
            // The state is logged as its number. The tests show 0 for Purchasing, 1 for Purchased,
            // 3 for a restored transaction and 4 for Deferred, so a purchased kBook logs as "1:" +
            // kBook.
            log.append(QStringLiteral("%1:%2")
                           .arg(int(t.transactionState))
                           .arg(t.payment.productIdentifier));
            if (finish && t.transactionState != TransactionState::Purchasing &&
                t.transactionState != TransactionState::Deferred)
                queue->finishTransaction(t);
        }
    }
    void paymentQueueRestoreCompletedTransactionsFailedWithError(
        PaymentQueue *, const platform::StoreError &error) override {
        restoreFailures.append(error);
        log.append(QStringLiteral("restore failed %1").arg(error.code));
    }
    void paymentQueueRestoreCompletedTransactionsFinished(PaymentQueue *) override {
        ++restoreFinished;
        log.append(QStringLiteral("restore finished"));
    }
    // all() joins the batches in delivery order.
    QList<PaymentTransaction> all() const {
        QList<PaymentTransaction> out;
        for (const auto &b : batches)
            out += b;
        return out;
    }
    // last() returns the latest reported transaction. With no reports it calls value(-1), which
    // gives a default-constructed transaction.
    PaymentTransaction last() const { return all().value(all().size() - 1); }
};

// This delegate stores the latest response or error and counts requestDidFinish calls, so a test
// can tell an answer, a failure and silence apart.
class RequestDelegate : public platform::ProductsRequestDelegate {
public:
    std::optional<platform::ProductsResponse> response;
    std::optional<platform::StoreError> error;
    int finished = 0;
    void productsRequestDidReceiveResponse(platform::ProductsRequest *,
                                           const platform::ProductsResponse &r) override {
        response = r;
    }
    void requestDidFailWithError(platform::ProductsRequest *,
                                 const platform::StoreError &e) override {
        error = e;
    }
    void requestDidFinish(platform::ProductsRequest *) override { ++finished; }
};

// Lets every report already queued on the main loop arrive.
void settle() {
    // settle runs a fixed number of passes rather than waiting for a condition. Tests use it where
    // they check that nothing more happened, which QTRY could not wait for.
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
}

} // namespace

class TestSandboxStore : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void errorTexts();
    void productsRequest_data();
    void productsRequest();
    void productsRequestWithoutAnswer();
    void payment_data();
    void payment();
    void heldPaymentWaitsForApproval();
    void reportsComeLaterOnTheMainLoop();
    void oneObserverAtATime();
    void finishingRemovesOnlyWhatIsDone();
    void unfinishedTransactionsComeBackAfterARestart();
    void paymentWaitingForTheUserIsAskedAgainAfterARestart();
    void damagedStateFileStartsEmpty();
    void storedCounterNeverReusesAnIdentifier_data();
    void storedCounterNeverReusesAnIdentifier();
    void restore_data();
    void restore();
    void dialogAsksWithTitleAndPrice_data();
    void dialogAsksWithTitleAndPrice();
    void purchasesOutliveTheDataFolder();
    void anEarlierVersionsFileIsTakenOver();

private:
    void writeCatalogue();
    std::unique_ptr<zvrtest::TestEnvironment> m_env;
    // The same member is reused by every test. init replaces it with a fresh Observer before
    // registering it.
    Observer m_observer;
};

// The catalogue lists kBook first, and its title and 1.99 price are what the product and dialog
// tests compare. The receipt key signs every receipt that verifyReceipt later checks.
void TestSandboxStore::writeCatalogue() {
    const QJsonArray products{
        QJsonObject{{"productIdentifier", kBook},
                    {"localizedTitle", QStringLiteral("老人与海")},
                    {"localizedDescription", QStringLiteral("老渔夫与大马林鱼的搏斗。")},
                    {"price", 1.99}},
        QJsonObject{{"productIdentifier", kOther},
                    {"localizedTitle", QStringLiteral("了不起的盖茨比")},
                    {"localizedDescription", QStringLiteral("爵士时代。")},
                    {"price", 0.99}}};
    const QString path = m_env->root() + QStringLiteral("/products.json");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(QJsonObject{{"products", products}}).toJson());
    SandboxStore::Configuration c;
    c.catalogueFile = path;
    c.receiptKey = "test-receipt-key";
    SandboxStore::configure(c);
}

void TestSandboxStore::init() {
    m_env = std::make_unique<zvrtest::TestEnvironment>();
    writeCatalogue();
    // State from the previous test is cleared before the observer is registered. settle then lets
    // any reports triggered by the registration arrive.
    m_observer = Observer();
    PaymentQueue::defaultQueue().addTransactionObserver(&m_observer);
    settle();
}

void TestSandboxStore::cleanup() {
    // The observer is removed before the reset, so the store's restart cannot report to it.
    PaymentQueue::defaultQueue().removeTransactionObserver(&m_observer);
    SandboxStore::reset();
    SandboxStore::configure({});
    m_env.reset();
}

void TestSandboxStore::errorTexts() {
    const QStringList texts = {"未知错误，购买失败", "请求发送失败", "操作已取消",
                               "参数错误，购买失败", "用户不允许支付，购买失败"};
    // withCode sets both the code and its text for codes 0 to 4. Codes 5 and -1 give a null
    // description.
    for (int code = 0; code < texts.size(); ++code) {
        QCOMPARE(platform::StoreError::withCode(code).localizedDescription, texts[code]);
        QCOMPARE(platform::StoreError::withCode(code).code, code);
    }
    QVERIFY(platform::StoreError::withCode(5).localizedDescription.isNull());
    QVERIFY(platform::StoreError::withCode(-1).localizedDescription.isNull());
}

void TestSandboxStore::productsRequest_data() {
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<bool>("catalogue");
    QTest::addColumn<QStringList>("found");
    QTest::addColumn<QStringList>("invalid");
    // -1 means the request should answer; any other value is the error code expected.
    QTest::addColumn<int>("failure"); // -1: none
    QTest::newRow("known product")
        << QStringList{kBook} << true << QStringList{kBook} << QStringList{} << -1;
    QTest::newRow("unknown product") << QStringList{"zevrin.book.9"} << true << QStringList{}
                                     << QStringList{"zevrin.book.9"} << -1;
    // The ids are asked in the order kOther, "x", kBook, but the found products come back in
    // catalogue order (kBook, kOther). Unknown ids go to invalidProductIdentifiers.
    QTest::newRow("both, catalogue order") << QStringList{kOther, "x", kBook} << true
                                           << QStringList{kBook, kOther} << QStringList{"x"} << -1;
    // With its catalogue file removed, the store fails the request with code 0 and sends no
    // response.
    QTest::newRow("no catalogue") << QStringList{kBook} << false << QStringList{} << QStringList{}
                                  << 0;
}

void TestSandboxStore::productsRequest() {
    QFETCH(QStringList, asked);
    QFETCH(bool, catalogue);
    QFETCH(QStringList, found);
    QFETCH(QStringList, invalid);
    QFETCH(int, failure);
    if (!catalogue)
        QVERIFY(QFile::remove(SandboxStore::configuration().catalogueFile));
    RequestDelegate delegate;
    // The asked ids pass through a QSet, so the request itself cannot keep their order.
    platform::ProductsRequest request(QSet<QString>(asked.begin(), asked.end()));
    request.setDelegate(&delegate);
    request.start();
    QVERIFY(!delegate.response && !delegate.error); // never inside start
    // requestDidFinish is counted once on both paths, after an error as well as after a response.
    QTRY_COMPARE(delegate.finished, 1);
    if (failure >= 0) {
        QVERIFY(!delegate.response);
        QVERIFY(delegate.error);
        QCOMPARE(delegate.error->code, failure);
        return;
    }
    QVERIFY(delegate.response);
    QStringList ids;
    for (const platform::Product &p : delegate.response->products)
        ids.append(p.productIdentifier);
    QCOMPARE(ids, found);
    QCOMPARE(delegate.response->invalidProductIdentifiers, invalid);
    if (found.contains(kBook)) {
        const platform::Product p = delegate.response->products.first();
        QCOMPARE(p.localizedTitle, QStringLiteral("老人与海"));
        QCOMPARE(p.price, 1.99);
        // priceText formats the price 1.99 as "$1.99".
        QCOMPARE(p.priceText(), QStringLiteral("$1.99"));
    }
}

void TestSandboxStore::productsRequestWithoutAnswer() {
    // Under NoAnswer a request neither answers nor finishes: after settle, finished is still 0.
    SandboxStore::setPolicy(SandboxStore::Policy::NoAnswer);
    RequestDelegate delegate;
    platform::ProductsRequest request({kBook});
    request.setDelegate(&delegate);
    request.start();
    settle();
    QVERIFY(!delegate.response && !delegate.error);
    QCOMPARE(delegate.finished, 0);

    // A cancelled request answers nothing either.
    SandboxStore::setPolicy(SandboxStore::Policy::Approve);
    platform::ProductsRequest cancelled({kBook});
    cancelled.setDelegate(&delegate);
    cancelled.start();
    // cancel is called straight after start, before the loop has run, and no response arrives
    // afterwards.
    cancelled.cancel();
    settle();
    QVERIFY(!delegate.response);
}

void TestSandboxStore::payment_data() {
    QTest::addColumn<int>("policy");
    QTest::addColumn<int>("failCode");
    QTest::addColumn<QString>("product");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<QString>("description");
    using P = SandboxStore::Policy;
    // Each row gives the policy, the code used by Fail, the product, the final state, the expected
    // error code (-1 for none) and its text. An unknown product fails with code 3 even under
    // Approve.
    QTest::newRow("approved") << int(P::Approve) << 0 << kBook << int(TransactionState::Purchased)
                              << -1 << QString();
    QTest::newRow("cancelled") << int(P::Cancel) << 0 << kBook << int(TransactionState::Failed) << 2
                               << "操作已取消";
    QTest::newRow("failed 0") << int(P::Fail) << 0 << kBook << int(TransactionState::Failed) << 0
                              << "未知错误，购买失败";
    QTest::newRow("failed 1") << int(P::Fail) << 1 << kBook << int(TransactionState::Failed) << 1
                              << "请求发送失败";
    QTest::newRow("failed 3") << int(P::Fail) << 3 << kBook << int(TransactionState::Failed) << 3
                              << "参数错误，购买失败";
    QTest::newRow("not allowed") << int(P::NotAllowed) << 0 << kBook
                                 << int(TransactionState::Failed) << 4
                                 << "用户不允许支付，购买失败";
    QTest::newRow("unknown product") << int(P::Approve) << 0 << "zevrin.book.9"
                                     << int(TransactionState::Failed) << 3 << "参数错误，购买失败";
    // Under NoAnswer the payment stays in Purchasing and gets no second report.
    QTest::newRow("no answer") << int(P::NoAnswer) << 0 << kBook
                               << int(TransactionState::Purchasing) << -1 << QString();
}

void TestSandboxStore::payment() {
    QFETCH(int, policy);
    QFETCH(int, failCode);
    QFETCH(QString, product);
    QFETCH(int, state);
    QFETCH(int, errorCode);
    QFETCH(QString, description);
    // Only the Fail rows vary failCode, and it becomes the transaction's error code.
    SandboxStore::setPolicy(SandboxStore::Policy(policy), failCode);
    // Among these policies, canMakePayments is false under NotAllowed and only there.
    QCOMPARE(PaymentQueue::canMakePayments(),
             SandboxStore::Policy(policy) != SandboxStore::Policy::NotAllowed);
    platform::Payment payment;
    payment.productIdentifier = product;
    PaymentQueue::defaultQueue().addPayment(payment);
    // The test waits for the final state, then settles, so an unexpected extra report would show
    // up in the log size below.
    QTRY_COMPARE(int(m_observer.last().transactionState), state);
    settle();
    // Purchasing first, then the outcome.
    QCOMPARE(m_observer.log.first(), QStringLiteral("0:%1").arg(product));
    const PaymentTransaction t = m_observer.last();
    // There are two reports, Purchasing and then the outcome, and no more, unless the payment is
    // still waiting.
    QCOMPARE(m_observer.log.size(), state == int(TransactionState::Purchasing) ? 1 : 2);
    QCOMPARE(t.payment.productIdentifier, product);
    // Every transaction gets an identifier, including failed and waiting ones.
    QVERIFY(!t.transactionIdentifier.isEmpty());
    if (errorCode >= 0) {
        QVERIFY(t.error);
        QCOMPARE(t.error->code, errorCode);
        QCOMPARE(t.error->localizedDescription, description);
        // A failed transaction carries no receipt.
        QVERIFY(t.transactionReceipt.isEmpty());
    }
    if (state == int(TransactionState::Purchased)) {
        // verifyReceipt returns the signed payload only when the signature holds. For a fresh
        // purchase, the original transaction id equals its own id.
        const auto payload = SandboxStore::verifyReceipt(t.transactionReceipt);
        QVERIFY(payload);
        QCOMPARE(payload->value("product_id").toString(), product);
        QCOMPARE(payload->value("transaction_id").toString(), t.transactionIdentifier);
        QCOMPARE(payload->value("original_transaction_id").toString(), t.transactionIdentifier);
        QCOMPARE(payload->value("quantity").toInt(), 1);
        QCOMPARE(payload->value("bundle_id").toString(), QStringLiteral("org.zevrin.reader"));
        QCOMPARE(payload->value("environment").toString(), QStringLiteral("Sandbox"));
        QVERIFY(payload->value("purchase_date").toString().endsWith(" Etc/GMT"));
        // Another key does not verify it; a changed payload does not either.
        QByteArray forged = t.transactionReceipt;
        // Swapping the product number inside the receipt bytes must break the signature, so the
        // altered receipt does not verify.
        forged.replace("1002", "1003");
        QVERIFY(!SandboxStore::verifyReceipt(forged));
    }
    // Finished by the observer, except a payment still waiting.
    QCOMPARE(PaymentQueue::defaultQueue().transactions().size(),
             state == int(TransactionState::Purchasing) ? 1 : 0);
}

void TestSandboxStore::heldPaymentWaitsForApproval() {
    SandboxStore::setPolicy(SandboxStore::Policy::Hold);
    platform::Payment payment;
    payment.productIdentifier = kBook;
    PaymentQueue::defaultQueue().addPayment(payment);
    // Under Hold the payment is reported as Purchasing, then Deferred (4).
    QTRY_COMPARE(m_observer.log, (QStringList{"0:" + kBook, "4:" + kBook}));
    // A deferred transaction cannot be finished.
    PaymentQueue::defaultQueue().finishTransaction(m_observer.last());
    // The finish call did nothing, so the deferred transaction is still in the queue.
    QCOMPARE(PaymentQueue::defaultQueue().transactions().size(), 1);
    // Approving the held payment reports it as Purchased. The observer then finishes it, leaving
    // the queue empty.
    PaymentQueue::defaultQueue().resolveHeldPayments(true);
    QTRY_COMPARE(m_observer.log.size(), 3);
    QCOMPARE(m_observer.log.last(), "1:" + kBook);
    QVERIFY(PaymentQueue::defaultQueue().transactions().isEmpty());
}

void TestSandboxStore::reportsComeLaterOnTheMainLoop() {
    SandboxStore::setPolicy(SandboxStore::Policy::Approve);
    platform::Payment payment;
    payment.productIdentifier = kBook;
    PaymentQueue::defaultQueue().addPayment(payment);
    PaymentQueue::defaultQueue().restoreCompletedTransactions();
    // Neither call reports anything by itself; both reports arrive later through the main loop.
    QVERIFY(m_observer.log.isEmpty());
    // The test waits for the end marker of the restore. By then the purchase's two reports have
    // already arrived ahead of the restored one.
    QTRY_VERIFY(m_observer.log.contains("restore finished"));
    // The purchase came first; the restore brought it back (restored, state 3).
    QCOMPARE(m_observer.log,
             (QStringList{"0:" + kBook, "1:" + kBook, "3:" + kBook, "restore finished"}));
}

void TestSandboxStore::oneObserverAtATime() {
    SandboxStore::setPolicy(SandboxStore::Policy::Approve);
    Observer second;
    // Adding a second observer makes it the one that receives the reports, so m_observer hears
    // nothing.
    PaymentQueue::defaultQueue().addTransactionObserver(&second);
    platform::Payment payment;
    payment.productIdentifier = kBook;
    PaymentQueue::defaultQueue().addPayment(payment);
    QTRY_COMPARE(second.log.size(), 2);
    QVERIFY(m_observer.log.isEmpty());
    PaymentQueue::defaultQueue().removeTransactionObserver(&second);
}

void TestSandboxStore::finishingRemovesOnlyWhatIsDone() {
    // With finishing off, only the explicit finishTransaction calls below remove anything from the
    // queue.
    m_observer.finish = false;
    // A payment waiting for the user cannot be finished.
    SandboxStore::setPolicy(SandboxStore::Policy::NoAnswer);
    platform::Payment payment;
    payment.productIdentifier = kBook;
    PaymentQueue::defaultQueue().addPayment(payment);
    QTRY_COMPARE(m_observer.log.size(), 1);
    PaymentQueue::defaultQueue().finishTransaction(m_observer.last());
    QCOMPARE(PaymentQueue::defaultQueue().transactions().size(), 1);

    // A purchased one stays until it is finished.
    SandboxStore::setPolicy(SandboxStore::Policy::Approve);
    payment.productIdentifier = kOther;
    PaymentQueue::defaultQueue().addPayment(payment);
    // The log now has three entries: the one from kBook, plus Purchasing and Purchased for kOther.
    QTRY_COMPARE(m_observer.log.size(), 3);
    const PaymentTransaction purchased = m_observer.last();
    QCOMPARE(purchased.transactionState, TransactionState::Purchased);
    QCOMPARE(PaymentQueue::defaultQueue().transactions().size(), 2);
    PaymentQueue::defaultQueue().finishTransaction(purchased);
    QCOMPARE(PaymentQueue::defaultQueue().transactions().size(), 1);
    PaymentQueue::defaultQueue().finishTransaction(purchased); // again: nothing
    QCOMPARE(PaymentQueue::defaultQueue().transactions().size(), 1);
    // The only transaction left is the kBook payment still waiting for the user.
    QCOMPARE(PaymentQueue::defaultQueue().transactions().first().payment.productIdentifier, kBook);
}

void TestSandboxStore::unfinishedTransactionsComeBackAfterARestart() {
    m_observer.finish = false;
    SandboxStore::setPolicy(SandboxStore::Policy::Approve);
    platform::Payment payment;
    payment.productIdentifier = kBook;
    PaymentQueue::defaultQueue().addPayment(payment);
    QTRY_COMPARE(m_observer.log.size(), 2);
    const PaymentTransaction purchased = m_observer.last();

    // On disk, for the owner only, in a private folder, with no temporary file left behind.
    const QFileInfo file(SandboxStore::stateFilePath());
    QVERIFY(file.exists());
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                        QFile::WriteOther | QFile::ExeOther;
    QCOMPARE(file.permissions() & others, QFile::Permissions());
    QVERIFY(file.permissions().testFlag(QFile::WriteOwner));
    QCOMPARE(QFileInfo(file.absolutePath()).permissions() & others, QFile::Permissions());
    QCOMPARE(QDir(file.absolutePath()).entryList(QDir::Files), QStringList{file.fileName()});

    // The program ends before finishing it; the next start reports it again, once an observer
    // is there.
    PaymentQueue::defaultQueue().removeTransactionObserver(&m_observer);
    // The reset stands for the program's end. The queue is read back from the state file on the
    // next use.
    SandboxStore::reset();
    Observer next;
    PaymentQueue::defaultQueue().addTransactionObserver(&next);
    // Even a transaction that comes back after a restart is reported later through the main loop,
    // not while the observer is being added.
    QVERIFY(next.log.isEmpty());
    QTRY_COMPARE(next.log.size(), 1);
    const PaymentTransaction again = next.last();
    QCOMPARE(again.transactionIdentifier, purchased.transactionIdentifier);
    QCOMPARE(again.transactionState, TransactionState::Purchased);
    // The receipt survives the restart byte for byte.
    QCOMPARE(again.transactionReceipt, purchased.transactionReceipt);

    // Finished now: not reported after a further restart.
    PaymentQueue::defaultQueue().removeTransactionObserver(&next);
    // next kept finishing enabled, so it finished the transaction, and the file no longer holds
    // it.
    SandboxStore::reset();
    Observer third;
    PaymentQueue::defaultQueue().addTransactionObserver(&third);
    settle();
    QVERIFY(third.log.isEmpty());
    PaymentQueue::defaultQueue().removeTransactionObserver(&third);
}

void TestSandboxStore::paymentWaitingForTheUserIsAskedAgainAfterARestart() {
    // Under NoAnswer the payment is left in Purchasing when the program ends.
    SandboxStore::setPolicy(SandboxStore::Policy::NoAnswer);
    platform::Payment payment;
    payment.productIdentifier = kBook;
    PaymentQueue::defaultQueue().addPayment(payment);
    QTRY_COMPARE(m_observer.log.size(), 1);
    const QString id = m_observer.last().transactionIdentifier;

    PaymentQueue::defaultQueue().removeTransactionObserver(&m_observer);
    SandboxStore::reset();
    SandboxStore::setPolicy(SandboxStore::Policy::Approve);
    Observer next;
    PaymentQueue::defaultQueue().addTransactionObserver(&next);
    // After the restart under Approve, the same transaction is asked again and comes back as
    // Purchased. There is no new Purchasing report.
    QTRY_COMPARE(next.log, QStringList{"1:" + kBook});
    QCOMPARE(next.last().transactionIdentifier, id);
    PaymentQueue::defaultQueue().removeTransactionObserver(&next);
}

void TestSandboxStore::damagedStateFileStartsEmpty() {
    PaymentQueue::defaultQueue().removeTransactionObserver(&m_observer);
    SandboxStore::reset();
    QVERIFY(QDir().mkpath(QFileInfo(SandboxStore::stateFilePath()).absolutePath()));
    QFile f(SandboxStore::stateFilePath());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // These bytes are JSON cut short, whose entries have the wrong types.
    f.write("{\"transactions\": [{\"transaction_id\": 5}, 7], \"purchases\": \"x\"");
    f.close();
    // The damaged file gives an empty queue instead of an error.
    QVERIFY(PaymentQueue::defaultQueue().transactions().isEmpty());
    PaymentQueue::defaultQueue().addTransactionObserver(&m_observer);
    SandboxStore::setPolicy(SandboxStore::Policy::Approve);
    platform::Payment payment;
    payment.productIdentifier = kBook;
    PaymentQueue::defaultQueue().addPayment(payment);
    // Payments still work afterwards: Purchasing and Purchased are both reported.
    QTRY_COMPARE(m_observer.log.size(), 2);
}

// The counter kept in the file is checked against the transactions kept with it: a new
// payment never takes an identifier in use (its answer would land on the old transaction), and
// the counter never wraps at the end of its range.
void TestSandboxStore::storedCounterNeverReusesAnIdentifier_data() {
    QTest::addColumn<QString>("counter");   // "nextTransaction" as stored
    QTest::addColumn<QStringList>("inUse"); // identifiers of the kept transactions
    // last is the largest qint64, written as decimal text.
    const QString last = QString::number(std::numeric_limits<qint64>::max());
    QTest::newRow("counter behind the kept transactions") << "100" << QStringList{"100", "101"};
    QTest::newRow("counter far behind") << "5" << QStringList{"900", "7"};
    QTest::newRow("counter at the end of its range") << last << QStringList{"3"};
    QTest::newRow("the last identifier in use") << "12" << QStringList{last, "1", "2"};
    // The last two rows store a counter that cannot be read as a qint64: one is not a number, and
    // one exceeds even the unsigned 64-bit range.
    QTest::newRow("counter not a number") << "x" << QStringList{"42"};
    QTest::newRow("counter beyond 64 bits") << "18446744073709551717" << QStringList{"8"};
}

void TestSandboxStore::storedCounterNeverReusesAnIdentifier() {
    QFETCH(QString, counter);
    QFETCH(QStringList, inUse);
    PaymentQueue::defaultQueue().removeTransactionObserver(&m_observer);
    SandboxStore::reset();
    // Purchased transactions an earlier run did not finish, each with its signed receipt.
    QJsonArray kept;
    // Each kept transaction is a Purchased kOther with the bytes "old" as its receipt. These bytes
    // are not signed, which lets the old transactions be told apart from the new ones.
    for (const QString &id : inUse)
        kept.append(QJsonObject{{"transaction_id", id},
                                {"product_id", kOther},
                                {"quantity", 1},
                                {"state", int(TransactionState::Purchased)},
                                {"date", "2026-01-02 03:04:05 Etc/GMT"},
                                {"receipt", QString::fromLatin1(QByteArray("old").toBase64())}});
    QVERIFY(QDir().mkpath(QFileInfo(SandboxStore::stateFilePath()).absolutePath()));
    QFile f(SandboxStore::stateFilePath());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(
        QJsonDocument(QJsonObject{{"nextTransaction", counter}, {"transactions", kept}}).toJson());
    f.close();

    // With finishing off, both the kept and the new transactions stay in the queue for the counts
    // below.
    m_observer.finish = false;
    PaymentQueue::defaultQueue().addTransactionObserver(&m_observer);
    // On registration, each kept transaction is reported once.
    QTRY_COMPARE(m_observer.log.size(), inUse.size());
    SandboxStore::setPolicy(SandboxStore::Policy::Approve);
    QSet<QString> ids(inUse.cbegin(), inUse.cend());
    for (int i = 0; i < 2; ++i) {
        platform::Payment payment;
        payment.productIdentifier = kBook;
        PaymentQueue::defaultQueue().addPayment(payment);
        // Each payment adds two entries, Purchasing and Purchased. The first pass therefore
        // expects inUse.size() + 2 entries, and the second inUse.size() + 4.
        QTRY_COMPARE(m_observer.log.size(), inUse.size() + 2 * (i + 1));
        const PaymentTransaction mine = m_observer.last();
        QCOMPARE(mine.payment.productIdentifier, kBook);
        QCOMPARE(mine.transactionState, TransactionState::Purchased);
        bool numeric = false;
        // A new identifier must read as a positive qint64 number.
        QVERIFY(mine.transactionIdentifier.toLongLong(&numeric) > 0 && numeric);
        // A new identifier must not match any kept identifier or one issued earlier in the loop.
        // It is printed if it does.
        QVERIFY2(!ids.contains(mine.transactionIdentifier), qPrintable(mine.transactionIdentifier));
        ids.insert(mine.transactionIdentifier);
        // The payment's answer landed on the new transaction; the old ones are as they were.
        const auto payload = SandboxStore::verifyReceipt(mine.transactionReceipt);
        QVERIFY(payload);
        QCOMPARE(payload->value("transaction_id").toString(), mine.transactionIdentifier);
    }
    for (const PaymentTransaction &t : PaymentQueue::defaultQueue().transactions())
        if (inUse.contains(t.transactionIdentifier)) {
            QCOMPARE(t.payment.productIdentifier, kOther);
            // The receipt was stored as Base64 in the file and reads back as the raw bytes "old".
            QCOMPARE(t.transactionReceipt, QByteArray("old"));
        }
    // The queue holds the kept transactions plus the two new ones.
    QCOMPARE(PaymentQueue::defaultQueue().transactions().size(), inUse.size() + 2);
}

void TestSandboxStore::restore_data() {
    QTest::addColumn<QStringList>("past");
    QTest::addColumn<int>("failure"); // -1: none
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QString>("description");
    // Each row gives the past purchases, the restore failure code (-1 for none), the expected log
    // and the expected failure text.
    QTest::newRow("two purchases")
        << QStringList{kBook, kOther} << -1
        << QStringList{"3:" + kBook, "3:" + kOther, "restore finished"} << QString();
    QTest::newRow("nothing bought")
        << QStringList{} << -1 << QStringList{"restore finished"} << QString();
    QTest::newRow("failed, cancelled")
        << QStringList{kBook} << 2 << QStringList{"restore failed 2"} << "操作已取消";
    QTest::newRow("failed, unknown code")
        << QStringList{kBook} << 9 << QStringList{"restore failed 9"} << QString();
}

void TestSandboxStore::restore() {
    QFETCH(QStringList, past);
    QFETCH(int, failure);
    QFETCH(QStringList, log);
    QFETCH(QString, description);
    for (const QString &p : past)
        SandboxStore::addPastPurchase(p);
    if (!past.isEmpty())
        SandboxStore::addPastPurchase(past.first()); // a product counts once
    if (failure >= 0)
        SandboxStore::setRestoreFailure(failure);
    PaymentQueue::defaultQueue().restoreCompletedTransactions();
    // Exactly one ending arrives per restore: either finished or failed.
    QTRY_VERIFY(m_observer.restoreFinished + m_observer.restoreFailures.size() == 1);
    settle();
    QCOMPARE(m_observer.log, log);
    if (failure >= 0) {
        QCOMPARE(m_observer.restoreFailures.first().localizedDescription, description);
        return;
    }
    // One batch; each receipt names the purchase it restores.
    QCOMPARE(m_observer.batches.size(), past.isEmpty() ? 0 : 1);
    for (const PaymentTransaction &t : m_observer.all()) {
        const auto payload = SandboxStore::verifyReceipt(t.transactionReceipt);
        QVERIFY(payload);
        QCOMPARE(payload->value("transaction_id").toString(), t.transactionIdentifier);
        QCOMPARE(payload->value("original_transaction_id").toString(),
                 t.originalTransactionIdentifier);
        // A restored transaction gets a new identifier, different from the purchase it restores,
        // and its receipt names both.
        QVERIFY(t.originalTransactionIdentifier != t.transactionIdentifier);
    }
}

void TestSandboxStore::dialogAsksWithTitleAndPrice_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("state");
    // Each row gives the button pressed and the resulting state. Pressing cancel fails the payment
    // with code 2.
    QTest::newRow("buy") << "购买" << int(TransactionState::Purchased);
    QTest::newRow("cancel") << "取消" << int(TransactionState::Failed);
}

void TestSandboxStore::dialogAsksWithTitleAndPrice() {
    QFETCH(QString, button);
    QFETCH(int, state);
    platform::ui::PaymentConfirmationDialog dialog;
    // With a confirmation dialog set, a payment waits for the user's answer to an alert. The alert
    // shows the product's title, its price text, and the buttons in the order cancel, then buy.
    SandboxStore::setConfirmation(&dialog);
    platform::Payment payment;
    payment.productIdentifier = kBook;
    PaymentQueue::defaultQueue().addPayment(payment);
    auto &alerts = platform::ui::AlertCenter::shared();
    QTRY_COMPARE(alerts.count(), 1);
    QCOMPARE(alerts.topAlert()->title(), QStringLiteral("老人与海"));
    QCOMPARE(alerts.topAlert()->message(), QStringLiteral("$1.99"));
    QCOMPARE(alerts.topAlert()->buttonTitles(), (QStringList{"取消", "购买"}));
    settle();
    QCOMPARE(m_observer.log.size(), 1); // still purchasing while the user decides
    // answer returns true when the alert has a button with that title.
    QVERIFY(alerts.answer(button));
    QTRY_COMPARE(int(m_observer.last().transactionState), state);
    if (state == int(TransactionState::Failed))
        QCOMPARE(m_observer.last().error->code, 2);

    // Without a dialog nobody can confirm: the payment fails.
    SandboxStore::setConfirmation(nullptr);
    PaymentQueue::defaultQueue().addPayment(payment);
    // The two earlier entries are joined by Purchasing and by the failure with code 1.
    QTRY_COMPARE(m_observer.log.size(), 4);
    QCOMPARE(m_observer.last().error->code, 1);
}

// The purchases belong to the user, not to one data folder: a program starting on a fresh
// one (a reinstall) restores them. The configuration may name the user's folder.
void TestSandboxStore::purchasesOutliveTheDataFolder() {
    // The state file lives under dataHome, outside the environment root.
    QVERIFY(SandboxStore::stateFilePath().startsWith(m_env->dataHome() + "/"));
    QVERIFY(!SandboxStore::stateFilePath().startsWith(m_env->root() + "/"));
    SandboxStore::setPolicy(SandboxStore::Policy::Approve);
    platform::Payment payment;
    payment.productIdentifier = kBook;
    PaymentQueue::defaultQueue().addPayment(payment);
    QTRY_COMPARE(m_observer.log.size(), 2);

    PaymentQueue::defaultQueue().removeTransactionObserver(&m_observer);
    SandboxStore::reset();
    QTemporaryDir fresh;
    // ZEVRIN_HOME is pointed at a fresh folder and Folders is reset. Because the state file lives
    // under dataHome, the purchase record can still be reached, and the restore below still
    // returns kBook.
    qputenv("ZEVRIN_HOME", fresh.path().toLocal8Bit());
    platform::Folders::reset();
    Observer next;
    PaymentQueue::defaultQueue().addTransactionObserver(&next);
    settle();
    QVERIFY(next.log.isEmpty()); // nothing was left unfinished
    PaymentQueue::defaultQueue().restoreCompletedTransactions();
    QTRY_COMPARE(next.log, (QStringList{"3:" + kBook, "restore finished"}));
    PaymentQueue::defaultQueue().removeTransactionObserver(&next);
    SandboxStore::reset();
    // ZEVRIN_HOME is pointed back at the environment root, and Folders is reset again, so later
    // code sees this test's folders.
    qputenv("ZEVRIN_HOME", m_env->root().toLocal8Bit());
    platform::Folders::reset();

    SandboxStore::Configuration c = SandboxStore::configuration();
    c.userFolder = m_env->dataHome() + "/another store";
    SandboxStore::configure(c);
    // A userFolder set in the configuration decides where the state file lives. Its name there is
    // transactions.json.
    QCOMPARE(SandboxStore::stateFilePath(), c.userFolder + "/transactions.json");
    // A folder that holds no state file yet gives an empty queue.
    QVERIFY(PaymentQueue::defaultQueue().transactions().isEmpty());
}

// The file an earlier version kept in the program's documents folder moves into the user's
// folder, merged with what is there: nothing of either is lost, nothing counts twice.
void TestSandboxStore::anEarlierVersionsFileIsTakenOver() {
    PaymentQueue::defaultQueue().removeTransactionObserver(&m_observer);
    SandboxStore::reset();
    const QString date = QStringLiteral("2024-01-01 10:00:00 Etc/GMT");
    auto purchase = [&date](const QString &product, const QString &id) {
        return QJsonObject{{"product_id", product}, {"transaction_id", id}, {"date", date}};
    };
    const QJsonObject unfinished{{"transaction_id", "800"},
                                 {"product_id", kBook},
                                 {"quantity", 1},
                                 {"state", 1},
                                 {"date", date}};
    // The earlier file holds the unfinished transaction 800, the purchases 800 and 801, and the
    // counter 900. The current file holds only purchase 801 and the counter 500.
    const QString earlier = platform::Folders::documents() + "/StoreKit/transactions.json";
    QVERIFY(platform::Folders::writeFileAtomically(
        earlier, QJsonDocument(QJsonObject{{"nextTransaction", "900"},
                                           {"transactions", QJsonArray{unfinished}},
                                           {"purchases", QJsonArray{purchase(kBook, "800"),
                                                                    purchase(kOther, "801")}}})
                     .toJson()));
    QVERIFY(platform::Folders::writeFileAtomically(
        SandboxStore::stateFilePath(),
        QJsonDocument(QJsonObject{{"nextTransaction", "500"},
                                  {"transactions", QJsonArray{}},
                                  {"purchases", QJsonArray{purchase(kOther, "801")}}})
            .toJson()));

    Observer next;
    PaymentQueue::defaultQueue().addTransactionObserver(&next);
    // finish is turned off after registration but before the first report, because reports only
    // arrive later through the main loop.
    next.finish = false;
    // Only the earlier file's unfinished transaction is reported, as Purchased.
    QTRY_COMPARE(next.log, QStringList{"1:" + kBook}); // the unfinished one, delivered again
    // Once merged, the earlier file is removed.
    QVERIFY(!QFile::exists(earlier));
    QFile merged(SandboxStore::stateFilePath());
    QVERIFY(merged.open(QIODevice::ReadOnly));
    const QJsonObject root = QJsonDocument::fromJson(merged.readAll()).object();
    // The merged counter is 900, the earlier file's value, not the current file's 500.
    QCOMPARE(root.value("nextTransaction").toString(), QStringLiteral("900"));
    next.log.clear();
    PaymentQueue::defaultQueue().restoreCompletedTransactions();
    // The restore returns kOther once, though 801 was in both files, and then kBook, which came
    // only from the earlier file.
    QTRY_COMPARE(next.log, (QStringList{"3:" + kOther, "3:" + kBook, "restore finished"}));
    PaymentQueue::defaultQueue().removeTransactionObserver(&next);
}

QTEST_MAIN(TestSandboxStore)
#include "tst_sandboxstore.moc"

// The purchase manager end to end: the sandbox store (with its payment dialog), the local
// store's pending purchases and the loopback web service over real HTTP. Each test is one road:
// a purchase with and without an account, failures, refused verifications and the sweep after a
// restart, transactions left by an earlier run (also by a killed program), restores.

#include "Logic/Reading/ZVRServiceCall.h"
#include "Logic/Store/ZVRBookDetailModel.h"
#include "Logic/Store/ZVRPurchaseDelivery.h"
#include "Models/Requests/ZVRBookByIdRequest.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRBookDownload.h"
#include "Models/ZVRPurchaseData.h"
#include "Models/ZVRRestoreProduct.h"
#include "Platform/Log.h"
#include "Platform/PaymentQueue.h"
#include "Platform/Presentation.h"
#include "Platform/Reachability.h"
#include "Platform/SandboxStore.h"
#include "Platform/UserDefaults.h"
#include "Platform/ui/AlertCenter.h"
#include "Platform/ui/PaymentConfirmationDialog.h"
#include "Platform/ui/ProgressHUD.h"
#include "Platform/ui/Window.h"
#include "Services/ZVRBookByIdService.h"
#include "Services/ZVRDownloadManager.h"
#include "Services/ZVRIAPManager.h"
#include "Services/ZVRService.h"
#include "Utils/ZVRCommon.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRDataBase.h"
#include "Utils/ZVRFileManager.h"
#include "Utils/ZVRIAPServer.h"
#include "Utils/ZVRPlistUtil.h"
#include "Utils/ZVRSharedValues.h"
#include "Utils/ZVRURLUtil.h"
#include "Views/Bookshelf/ZVRBookshelfItemView.h"
#include "ZVRAppDelegate.h"
#include "support/LoopbackServer.h"
#include "support/RecordingPresentation.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryFile>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <unistd.h>

using platform::SandboxStore;
using platform::ui::AlertCenter;
using zvrtest::Fault;
using zvrtest::LoopbackServer;

namespace {

const QByteArray kKey = "purchase-test-receipt-key";
const QString kPayResult = QStringLiteral("/PayService.svc/IosPayResult");
const QString kOrder = QStringLiteral("/PayService.svc/order");
const QString kRestore = QStringLiteral("/PayService.svc/IosRestore");
const QString kSupport = QStringLiteral("获取产品信息失败，如有疑问请致电:400-100-2013");
const QString kVerifyFailed = QStringLiteral("购买验证失败，若您已付款可以到同步页面恢复购买。");

struct Note {
    QString name;
    QVariantMap info;
};

// Every purchase notification, in order.
class Recorder : public QObject {
public:
    QList<Note> notes;
    void observe() {
        for (const QString &name :
             {ZVRIAPManager::PaySuccessNotification,
              ZVRIAPManager::PaySuccessWithoutLoginNotification,
              ZVRIAPManager::VerifyPurchaseSuccessNotification,
              ZVRIAPManager::VerifyPurchaseFailedNotification, ZVRIAPManager::PayFailedNotification,
              ZVRIAPManager::RestoreProductNotification})
            platform::NotificationCenter::defaultCenter().addObserver(
                this, name, [this](const platform::Notification &n) {
                    notes.append({n.name, n.userInfo});
                    if (onNote)
                        onNote(notes.last());
                });
    }
    QStringList names() const {
        QStringList out;
        for (const Note &n : notes)
            out.append(n.name);
        return out;
    }
    Note last(const QString &name) const {
        for (auto it = notes.crbegin(); it != notes.crend(); ++it)
            if (it->name == name)
                return *it;
        return {};
    }
    bool has(const QString &name) const { return names().contains(name); }
    std::function<void(const Note &)> onNote;
};

// The purchased-books screen's part in a restore.
class DataSource : public QObject, public ZVRIAPRestoreDataSource {
public:
    QList<qint64> owned;
    QList<std::shared_ptr<ZVRRestoreProduct>> received;
    int deliveries = 0;
    QList<std::shared_ptr<ZVRBook>> purchasedBooks() override {
        QList<std::shared_ptr<ZVRBook>> books;
        for (qint64 id : owned) {
            auto b = std::make_shared<ZVRBook>();
            b->bookServerId = id;
            books.append(b);
        }
        return books;
    }
    void restoreProducts(const QList<std::shared_ptr<ZVRRestoreProduct>> &products) override {
        received = products;
        ++deliveries;
    }
};

void writeUserConfig(const QVariantMap &values) {
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist "
                                 "version=\"1.0\">\n<dict>\n");
    for (auto it = values.begin(); it != values.end(); ++it)
        xml += QStringLiteral("<key>%1</key><string>%2</string>\n")
                   .arg(it.key().toHtmlEscaped(), it.value().toString().toHtmlEscaped());
    xml += QStringLiteral("</dict>\n</plist>\n");
    QFile f(ZVRPlistUtil::userPlistPath(QStringLiteral("Info")));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(xml.toUtf8());
}

// The download state of the book's full copy on the device, -1 when there is none.
int downloadStateOf(qint64 serverId) {
    const auto full = ZVRDBAction::sharedDBAction().queryBookByServerID(serverId, 1);
    return full && full->bookDownload ? full->bookDownload->downloadState : -1;
}

// The messages of the purchase alerts ("提示"), in order.
QStringList messagesOf(const QList<AlertCenter::Record> &records) {
    QStringList out;
    for (const auto &r : records)
        if (r.title == QStringLiteral("提示"))
            out.append(r.message);
    return out;
}

} // namespace

class TestPurchaseManager : public QObject {
    Q_OBJECT

    std::unique_ptr<zvrtest::TestEnvironment> m_env;
    std::unique_ptr<LoopbackServer> m_server;
    std::unique_ptr<platform::ui::Window> m_window;
    std::unique_ptr<Recorder> m_notes;
    std::unique_ptr<zvrtest::CountingOverlay> m_presentation;
    platform::ui::PaymentConfirmationDialog m_dialog;
    QString m_account;
    QString m_session;
    QVariantMap m_config;

    ZVRIAPManager &manager() { return ZVRIAPManager::shareInstance(); }
    ZVRDBAction &db() { return ZVRDBAction::sharedDBAction(); }
    AlertCenter &alerts() { return AlertCenter::shared(); }
    QStringList alertMessages() const { return messagesOf(AlertCenter::shared().history()); }

    QList<ZVRPurchaseData> rows(const QString &account) {
        QList<ZVRPurchaseData> out;
        for (const auto &r : db().selectAllPurchaseData(account))
            out.append(*r);
        return out;
    }
    int overlays() const {
        return int(platform::ui::ProgressHUD::allHUDsForView(m_window.get()).size());
    }

    void configure(const QVariantMap &extra = {}) {
        QVariantMap config = m_config;
        for (auto it = extra.begin(); it != extra.end(); ++it)
            config.insert(it.key(), it.value());
        writeUserConfig(config);
        ZVRIAPServer::configureStoreFromSettings();
    }
    void signIn() {
        m_session = m_server->createSession(m_account);
        auto &d = platform::UserDefaults::standard();
        d.setObject("accountID", m_account);
        d.setObject("sessionID", m_session);
    }
    void signOut() {
        auto &d = platform::UserDefaults::standard();
        d.removeObjectForKey("sessionID");
        d.setObject("accountID", "0");
    }
    void setSignedIn(bool signedIn) {
        if (signedIn)
            signIn();
        else
            signOut();
    }
    // Waits until `count` payments wait for approval in the store.
    static bool heldPayments(int count) {
        return QTest::qWaitFor(
            [count] {
                int held = 0;
                for (const auto &t : platform::PaymentQueue::defaultQueue().transactions())
                    held += t.transactionState == platform::TransactionState::Deferred ? 1 : 0;
                return held == count;
            },
            5000);
    }
    // The payment dialog for the product, on screen.
    void waitForDialog(const QString &title) {
        QTRY_VERIFY(alerts().topAlert() && alerts().topAlert()->title() == title);
        QCOMPARE(alerts().topAlert()->buttonTitles(), (QStringList{"取消", "购买"}));
    }
    // The same, answered with the button.
    void answerDialog(const QString &title, const QString &button) {
        waitForDialog(title);
        QVERIFY(alerts().answer(button));
    }
    // The program ends (nothing finished is lost: the store's file and the database stay) and
    // starts again with the manager created at launch.
    void restart(SandboxStore::Policy policy) {
        ZVRIAPManager::reset();
        SandboxStore::reset();
        ZVRDBAction::reset();
        ZVRDataBase::reset();
        ZVRDownloadManager::reset();
        SandboxStore::setConfirmation(&m_dialog);
        SandboxStore::setPolicy(policy);
        db().startMergeData();
        manager();
    }
    // The store's page of a paid server book, loaded and shown on Wi-Fi.
    std::unique_ptr<ZVRBookDetailModel> openDetailPage(qint64 bookId) {
        ZVRSharedValues::shared().currentNetworkStatus = 2;
        const zvrtest::ServerBook stored = m_server->book(bookId);
        const auto book = ZVRBook::initWithJSONDictionary(QJsonObject{
            {"bookId", bookId}, {"title", stored.title}, {"priceUSD", stored.priceUSD}});
        auto page = std::make_unique<ZVRBookDetailModel>(book, nullptr);
        page->viewDidLoad();
        page->viewWillAppear();
        return page;
    }
    // The same, on mobile data: a book paid here is not taken by the showing.
    std::unique_ptr<ZVRBookDetailModel> pageWithoutTaking(qint64 bookId) {
        ZVRSharedValues::shared().currentNetworkStatus = 1;
        const zvrtest::ServerBook stored = m_server->book(bookId);
        const auto book = ZVRBook::initWithJSONDictionary(QJsonObject{
            {"bookId", bookId}, {"title", stored.title}, {"priceUSD", stored.priceUSD}});
        auto page = std::make_unique<ZVRBookDetailModel>(book, nullptr);
        page->viewDidLoad();
        page->viewWillAppear();
        return page;
    }
    // What the store sold so far.
    static int storePurchases() {
        QFile state(SandboxStore::stateFilePath());
        if (!state.open(QIODevice::ReadOnly))
            return 0;
        return int(
            QJsonDocument::fromJson(state.readAll()).object().value("purchases").toArray().size());
    }
    // A purchase with an account whose verification the server does not answer: its row stays.
    QString unverifiedPurchase(qint64 bookId, const QString &title) {
        m_server->inject(kPayResult, Fault::status(503));
        manager().buyBook(bookId, 1.99f);
        answerDialog(title, "购买");
        if (!QTest::qWaitFor(
                [&] { return m_notes->has(ZVRIAPManager::VerifyPurchaseFailedNotification); },
                5000))
            return QString();
        return m_notes->last(ZVRIAPManager::VerifyPurchaseFailedNotification)
            .info.value(ZVRIAPManager::OrderIdKey)
            .toString();
    }

private slots:
    void init();
    void cleanup();

    void storeUserFolderFromTheConfiguration();

    void signedInPurchaseIsVerifiedAndOwned();
    void purchaseWithoutAccountDownloadsWithItsReceipt();
    void failedPurchases_data();
    void failedPurchases();
    void paidRowsSurviveAFailedPayment();
    void productRequestWithoutAnswerTakesTheOverlayDown();
    void refusedVerificationIsSweptAfterARestart_data();
    void refusedVerificationIsSweptAfterARestart();
    void tamperedReceiptIsRefused();
    void transactionLeftByAnEarlierRun_data();
    void transactionLeftByAnEarlierRun();
    void killedProgramLosesNothing_data();
    void killedProgramLosesNothing();
    void paidWhileTheServiceIsGone_data();
    void paidWhileTheServiceIsGone();
    void sweptRowAnsweredWhileAPurchaseIsInHand();
    void oldTransactionDuringANewPurchaseKeepsItsOrder();
    void sweepKeepsWhatItCannotVerifyYet();
    void paidPurchaseKeepsItsReceiptWhenItsRowIsGone();
    void refusedReceiptIsBoundedAndAskedAgainByAPress();
    void refusedDownloadIsBoundedAndAskedAgainByAPress();
    void downloadAnswersOfAReceiptWithoutAnOrder_data();
    void downloadAnswersOfAReceiptWithoutAnOrder();
    void refusedDownloadOfAnOrderWaitsForTheNextStart();
    void aPressOnABookRefusedAtItsDownloadAsksItsVerification_data();
    void aPressOnABookRefusedAtItsDownloadAsksItsVerification();
    void programSweepsAreQuiet_data();
    void programSweepsAreQuiet();
    void aShelfTapOnARefusedBookAsksAgain_data();
    void aShelfTapOnARefusedBookAsksAgain();
    void paidTransactionIsKeptWhateverItsOrders_data();
    void paidTransactionIsKeptWhateverItsOrders();
    void restore_data();
    void restore();
};

void TestPurchaseManager::init() {
    m_env = std::make_unique<zvrtest::TestEnvironment>();
    m_server = std::make_unique<LoopbackServer>();
    QVERIFY(m_server->start());
    m_server->addDemoCatalogue([](const zvrtest::ServerBook &book, int type) {
        return QByteArray(2048 + int(book.id % 100) * 16 + type, 'z');
    });
    m_server->setReceiptKey(kKey);
    const QString products = m_env->root() + QStringLiteral("/products.json");
    QVERIFY(m_server->writeStoreProductsCatalogue(products));
    m_account = m_server->addAccount("buyer@zevrin.test", "secret", "买家");
    // The store and the web service share the receipt key through the configuration.
    m_config = {{"ServerHost", m_server->baseUrl()},
                {"StoreProductsFile", "products.json"},
                {"StoreReceiptKey", QString::fromLatin1(kKey)},
                {"StoreRequestTimeout", "0.4"}};
    configure();
    SandboxStore::setConfirmation(&m_dialog);
    // The test environment installed the user interface; the overlays are counted on the way.
    m_presentation = std::make_unique<zvrtest::CountingOverlay>();
    m_window = std::make_unique<platform::ui::Window>();
    m_window->makeKeyAndVisible();
    db().startMergeData();
    m_notes = std::make_unique<Recorder>();
    m_notes->observe();
    manager();
}

void TestPurchaseManager::cleanup() {
    ZVRIAPManager::reset();
    m_presentation.reset();
    m_notes.reset();
    m_window.reset();
    m_server.reset();
    m_env.reset();
    SandboxStore::configure({});
}

void TestPurchaseManager::signedInPurchaseIsVerifiedAndOwned() {
    signIn();
    // Nothing secret reaches the log on the way, not even at the debug level, which writes
    // every request and reply.
    platform::setDebugLogging(true);
    QTemporaryFile capture;
    QVERIFY(capture.open());
    fflush(stderr);
    const int saved = dup(fileno(stderr));
    dup2(capture.handle(), fileno(stderr));

    manager().buyBook(1002, 1.99f);
    QCOMPARE(overlays(), 1);
    // The dialog asks while the payment waits: the row is there, at status 2, with its order.
    waitForDialog(QStringLiteral("老人与海"));
    QCOMPARE(alerts().topAlert()->message(), QStringLiteral("$1.99"));
    const QList<ZVRPurchaseData> waiting = rows(m_account);
    QCOMPARE(waiting.size(), 1);
    QCOMPARE(waiting[0].status, 2);
    QCOMPARE(waiting[0].productId, QStringLiteral("zevrin.book.1002"));
    QVERIFY(waiting[0].receiptData.isEmpty());
    const QString orderId = m_server->orders().value(0).value("order_id").toString();
    QCOMPARE(waiting[0].orderId, orderId);
    QCOMPARE(overlays(), 0);
    QVERIFY(alerts().answer(QStringLiteral("购买")));
    QTRY_VERIFY(m_notes->has(ZVRIAPManager::VerifyPurchaseSuccessNotification));

    fflush(stderr);
    dup2(saved, fileno(stderr));
    ::close(saved);
    platform::setDebugLogging(false);

    QCOMPARE(m_notes->names(), (QStringList{ZVRIAPManager::PaySuccessNotification,
                                            ZVRIAPManager::VerifyPurchaseSuccessNotification}));
    const QVariantMap paid = m_notes->notes[0].info;
    const QVariantMap verified = m_notes->notes[1].info;
    QCOMPARE(paid, verified);
    QCOMPARE(verified.value(ZVRIAPManager::BookIdKey).toLongLong(), 1002);
    QCOMPARE(verified.value(ZVRIAPManager::OrderIdKey).toString(), orderId);
    const QString receipt = verified.value(ZVRIAPManager::ReceiptKey).toString();
    QCOMPARE(m_server->lastRequest(kPayResult).json().value("receipt_data").toString(), receipt);
    // Standard Base64 of the store's signed receipt.
    QVERIFY(SandboxStore::verifyReceipt(QByteArray::fromBase64(receipt.toLatin1())));
    QCOMPARE(QString::fromLatin1(QByteArray::fromBase64(receipt.toLatin1()).toBase64()), receipt);

    QVERIFY(rows(m_account).isEmpty());
    QVERIFY(m_server->ownsBook(m_account, 1002));
    QVERIFY(manager().orderID().isEmpty());
    QVERIFY(manager().receiptData().isEmpty());
    QVERIFY(platform::PaymentQueue::defaultQueue().transactions().isEmpty());
    QTRY_COMPARE(overlays(), 0);
    // The calls in order: order, product, verification.
    QStringList paths;
    for (const auto &r : m_server->requests())
        if (r.path.startsWith("/PayService.svc/"))
            paths.append(QString::fromLatin1(r.path));
    QCOMPARE(paths, (QStringList{kOrder, "/PayService.svc/IosProduct", kPayResult}));

    capture.seek(0);
    const QByteArray log = capture.readAll();
    QVERIFY(log.contains("IosPayResult")); // the calls were logged
    QVERIFY(!log.contains(receipt.left(40).toLatin1()));
    QVERIFY(!log.contains(orderId.toLatin1()));
    QVERIFY(!log.contains(m_session.toLatin1()));
}

void TestPurchaseManager::purchaseWithoutAccountDownloadsWithItsReceipt() {
    signOut();
    manager().buyBookWithOutLogin(1002, 1.99f);
    answerDialog(QStringLiteral("老人与海"), QStringLiteral("购买"));
    QTRY_VERIFY(m_notes->has(ZVRIAPManager::PaySuccessWithoutLoginNotification));
    QCOMPARE(m_notes->names(), QStringList{ZVRIAPManager::PaySuccessWithoutLoginNotification});
    const QVariantMap info = m_notes->notes[0].info;
    QCOMPARE(info.value(ZVRIAPManager::BookIdKey).toLongLong(), 1002);
    QVERIFY(!info.contains(ZVRIAPManager::OrderIdKey));
    const QString receipt = info.value(ZVRIAPManager::ReceiptKey).toString();
    QVERIFY(!receipt.isEmpty());
    // No order, no verification.
    QCOMPARE(m_server->requestCount(kOrder), 0);
    QCOMPARE(m_server->requestCount(kPayResult), 0);
    QTRY_COMPARE(overlays(), 0);

    // The screen that should have taken the book was gone: the receipt waits in its own row,
    // through a sweep and a restart, so the download can start without a new payment.
    manager().verifyOrder();
    restart(SandboxStore::Policy::Ask);
    QCOMPARE(rows("0").size(), 1);
    QCOMPARE(rows("0")[0].status, 1);
    QCOMPARE(ZVRIAPManager::storedReceiptForBook(1002), receipt);
    QVERIFY(ZVRIAPManager::storedReceiptForBook(1003).isNull());
    QCOMPARE(ZVRIAPManager::booksOfStoredReceipts(), QList<qint64>{1002});

    // The full copy is taken; its download finds the receipt itself, also when it is cut off
    // and resumed, and the row stays until the book is whole.
    ZVRBook book;
    book.bookId = db().getMaxBookID() + 1;
    book.bookServerId = 1002;
    book.bookType = 1;
    QVERIFY(db().saveBook(book));
    m_server->inject(LoopbackServer::DownloadPath, Fault::dropMidBody(1000));
    ZVRDownloadManager::share().startDownloadBook(book.bookId);
    QTRY_COMPARE(db().queryBookByID(book.bookId)->bookDownload->downloadState, 7);
    QCOMPARE(rows("0").size(), 1);
    ZVRDownloadManager::share().startDownloadBook(book.bookId);
    QTRY_COMPARE(db().queryBookByID(book.bookId)->bookDownload->downloadState, 4);
    const auto downloads = m_server->requests(LoopbackServer::DownloadPath);
    QCOMPARE(downloads.size(), 2);
    for (const auto &r : downloads)
        QCOMPARE(r.json().value("receiptData"), QJsonValue(receipt));
    // The book has arrived: the row has done its work.
    QVERIFY(rows("0").isEmpty());
    QVERIFY(ZVRIAPManager::storedReceiptForBook(1002).isNull());
}

void TestPurchaseManager::failedPurchases_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<qint64>("book");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("payFailed");
    QTest::newRow("cancelled") << "cancel" << qint64(1002) << QStringList{"操作已取消"} << true;
    QTest::newRow("store failure")
        << "fail 0" << qint64(1002) << QStringList{"未知错误，购买失败"} << true;
    QTest::newRow("payments not allowed")
        << "not allowed" << qint64(1002) << QStringList{"无法购买，请检查您的设置"} << true;
    QTest::newRow("no catalogue") << "no catalogue" << qint64(1002)
                                  << QStringList{"无法购买，请检查您的设置"} << true;
    QTest::newRow("store cannot read its catalogue")
        << "catalogue gone" << qint64(1002) << QStringList{kSupport} << true;
    QTest::newRow("product unknown to the store")
        << "unknown product" << qint64(1002) << QStringList{kSupport} << true;
    QTest::newRow("product query refused, withdrawn")
        << "withdrawn" << qint64(1005)
        << QStringList{"该图书已经下架，给您造成不便十分抱歉，请您继续浏览其它图书"} << false;
    QTest::newRow("product query failed")
        << "product 5" << qint64(1002) << QStringList{kSupport} << false;
    QTest::newRow("order refused, owned")
        << "owned" << qint64(1002) << QStringList{"选定图书为已购图书，请同步即可下载阅读。"}
        << false;
    QTest::newRow("order unreachable")
        << "order down" << qint64(1002) << QStringList{"请求服务器失败"} << false;
    QTest::newRow("offline") << "offline" << qint64(1002)
                             << QStringList{"请确保网络畅通后再进行购买"} << false;
}

void TestPurchaseManager::failedPurchases() {
    QFETCH(QString, how);
    QFETCH(qint64, book);
    QFETCH(QStringList, messages);
    QFETCH(bool, payFailed);
    signIn();
    if (how == "cancel")
        SandboxStore::setPolicy(SandboxStore::Policy::Cancel);
    else if (how == "fail 0")
        SandboxStore::setPolicy(SandboxStore::Policy::Fail, 0);
    else if (how == "not allowed")
        SandboxStore::setPolicy(SandboxStore::Policy::NotAllowed);
    else if (how == "no catalogue")
        configure({{"StoreProductsFile", ""}});
    else if (how == "catalogue gone")
        QVERIFY(QFile::remove(SandboxStore::configuration().catalogueFile));
    else if (how == "unknown product")
        m_server->inject("/PayService.svc/IosProduct",
                         Fault::replyWith({{"errorCode", 0}, {"productId", "zevrin.book.77"}}));
    else if (how == "withdrawn") {
        zvrtest::ServerBook gone = m_server->book(1005);
        gone.withdrawnCode = 19;
        m_server->addBook(gone);
        m_server->inject(kOrder, Fault::replyWith({{"errorCode", 0}, {"order_id", "ZO000099"}}));
    } else if (how == "product 5")
        m_server->inject("/PayService.svc/IosProduct", Fault::errorCode(5));
    else if (how == "owned")
        m_server->grantBook(m_account, 1002);
    else if (how == "order down")
        m_server->inject(kOrder, Fault::dropConnection(), 2);
    else if (how == "offline")
        platform::Reachability::setFakeStatus(platform::Reachability::NotReachable);

    manager().buyBook(book, 1.99f);
    QTRY_COMPARE(alertMessages(), messages);
    QTRY_COMPARE(overlays(), 0);
    QCOMPARE(m_notes->has(ZVRIAPManager::PayFailedNotification), payFailed);
    QVERIFY(!m_notes->has(ZVRIAPManager::PaySuccessNotification));
    QVERIFY(!m_server->ownsBook(m_account, 1003));
    // No row is left behind.
    QVERIFY(rows(m_account).isEmpty());
    if (how == "offline")
        QCOMPARE(m_server->requests().size(), 0);
    QVERIFY(platform::PaymentQueue::defaultQueue().transactions().isEmpty());
}

void TestPurchaseManager::paidRowsSurviveAFailedPayment() {
    signIn();
    const QString kept = unverifiedPurchase(1002, QStringLiteral("老人与海"));
    QVERIFY(!kept.isEmpty());
    alerts().reset();
    // A stale row without receipt, as an interrupted earlier attempt may leave.
    ZVRPurchaseData stale;
    stale.orderId = "ZO000777";
    stale.status = 2;
    stale.accountId = m_account;
    stale.productId = "zevrin.book.1006";
    QVERIFY(db().insertPurchaseData(stale));

    SandboxStore::setPolicy(SandboxStore::Policy::Cancel);
    manager().buyBook(1003, 0.99f);
    QTRY_COMPARE(
        alertMessages(),
        (QStringList{"操作已取消", "检测到本地有错误订单，若您已付款可以到同步页面恢复购买。"}));
    const QList<ZVRPurchaseData> left = rows(m_account);
    QCOMPARE(left.size(), 1);
    QCOMPARE(left[0].orderId, kept);
    QCOMPARE(left[0].status, 1);
}

void TestPurchaseManager::productRequestWithoutAnswerTakesTheOverlayDown() {
    signIn();
    configure({{"StoreRequestTimeout", "1.5"}});
    SandboxStore::setPolicy(SandboxStore::Policy::NoAnswer);
    manager().buyBook(1002, 1.99f);
    QTRY_COMPARE(m_server->requestCount("/PayService.svc/IosProduct"), 1);
    QTRY_VERIFY(m_presentation->shown >= 3); // order, product, store
    QCOMPARE(overlays(), 1);
    // The configured time passes with no answer from the store.
    QTRY_COMPARE(alertMessages(), QStringList{kSupport});
    QCOMPARE(overlays(), 0);
    QVERIFY(m_notes->has(ZVRIAPManager::PayFailedNotification));
    QVERIFY(rows(m_account).isEmpty());
    // A late answer starts nothing.
    SandboxStore::setPolicy(SandboxStore::Policy::Approve);
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    QVERIFY(platform::PaymentQueue::defaultQueue().transactions().isEmpty());
}

// A verification the web service answers with an error code is a refusal: counted with the kept
// row, and the receipt goes with no download and no sweep of this run. One it does not answer
// is an absence: nothing counted, the book reads as bought, the next sweep sends it again. Either
// way the purchase says the one message and the next start's sweep verifies it, quietly.
void TestPurchaseManager::refusedVerificationIsSweptAfterARestart_data() {
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<bool>("refusal");
    // Only an integer code other than 0 below HTTP 500 refuses; an answer without a usable code
    // is no yes either: an absence.
    QTest::newRow("refused") << Fault::errorCode(4) << true;
    QTest::newRow("unknown server error") << Fault::errorCode(5) << true;
    QTest::newRow("HTTP 400 with a code")
        << Fault::status(400, "{\"errorCode\":6}", "application/json") << true;
    QTest::newRow("proxy error page")
        << Fault::nonJson("<html><body>502 Bad Gateway</body></html>") << false;
    QTest::newRow("HTTP 403 with a page") << Fault::status(403) << false;
    QTest::newRow("HTTP 503") << Fault::status(503) << false;
    QTest::newRow("no answer") << Fault::dropConnection() << false;
    QTest::newRow("a code that is not an integer")
        << Fault::replyWith({{"errorCode", 0.5}}) << false;
    QTest::newRow("empty object") << Fault::replyWith({}) << false;
    QTest::newRow("no code") << Fault::replyWith({{"message", "x"}}) << false;
    QTest::newRow("null code") << Fault::replyWith({{"errorCode", QJsonValue::Null}}) << false;
    QTest::newRow("code as text") << Fault::replyWith({{"errorCode", "0"}}) << false;
}

void TestPurchaseManager::refusedVerificationIsSweptAfterARestart() {
    QFETCH(Fault, fault);
    QFETCH(bool, refusal);
    signIn();
    // Until the program's next start.
    m_server->inject(kPayResult, fault, LoopbackServer::Always);
    manager().buyBook(1002, 1.99f);
    answerDialog(QStringLiteral("老人与海"), QStringLiteral("购买"));
    QTRY_VERIFY(m_notes->has(ZVRIAPManager::VerifyPurchaseFailedNotification));
    QTRY_COMPARE(alertMessages(), QStringList{kVerifyFailed});
    QCOMPARE(m_notes->names(), (QStringList{ZVRIAPManager::PaySuccessNotification,
                                            ZVRIAPManager::VerifyPurchaseFailedNotification}));
    const QVariantMap failed = m_notes->notes[1].info;
    QCOMPARE(failed, m_notes->notes[0].info);
    // Never announced as verified; the row keeps the receipt at status 1.
    QVERIFY(!m_notes->has(ZVRIAPManager::VerifyPurchaseSuccessNotification));
    QVERIFY(!m_server->ownsBook(m_account, 1002));
    const QList<ZVRPurchaseData> kept = rows(m_account);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept[0].status, 1);
    QCOMPARE(kept[0].receiptData, failed.value(ZVRIAPManager::ReceiptKey).toString());
    QCOMPARE(kept[0].orderId, failed.value(ZVRIAPManager::OrderIdKey).toString());
    QCOMPARE(kept[0].refusals, refusal ? 1 : 0);
    QCOMPARE(ZVRIAPManager::keptPaymentOf(1002),
             refusal ? ZVRIAPManager::KeptPayment::Refused : ZVRIAPManager::KeptPayment::Waiting);
    // A refused receipt goes with no download; one that waits does.
    QCOMPARE(ZVRIAPManager::storedReceiptForBook(1002).isEmpty(), refusal);
    QCOMPARE(ZVRIAPManager::booksOfKeptReceipts().isEmpty(), refusal);
    QTRY_COMPARE(overlays(), 0);
    {
        // The book's page: bought and waiting, or refused with a press that asks again; never
        // its price.
        const auto page = pageWithoutTaking(1002);
        QCOMPARE(page->buttons().full.text, refusal ? "重新验证" : "下载");
        QCOMPARE(page->buttons().refusedState, refusal ? "购买未通过验证" : "");
    }

    // A network report in this run: an absence is asked about again, a refusal is not. Quietly.
    const int overlaysShown = m_presentation->shown;
    const int sent = m_server->requestCount(kPayResult);
    manager().verifyOrder();
    QCOMPARE(manager().verificationsInFlight(), refusal ? 0 : 1);
    QCOMPARE(overlays(), 0);
    QTRY_COMPARE(manager().verificationsInFlight(), 0);
    QCOMPARE(m_server->requestCount(kPayResult) > sent, !refusal);
    QCOMPARE(rows(m_account).value(0).refusals, refusal ? 1 : 0);
    QCOMPARE(alertMessages(), QStringList{kVerifyFailed});
    m_server->clearFaults();

    // The next start sweeps it, quietly: verified, row gone, announced with its book.
    restart(SandboxStore::Policy::Ask);
    m_notes->notes.clear();
    manager().verifyOrder();
    QCOMPARE(manager().verificationsInFlight(), 1);
    QCOMPARE(overlays(), 0);
    QTRY_VERIFY(m_notes->has(ZVRIAPManager::VerifyPurchaseSuccessNotification));
    QCOMPARE(m_presentation->shown, overlaysShown);
    const QVariantMap verified = m_notes->notes.value(0).info;
    // The book of the row's product: the purchase still brings its book.
    QCOMPARE(verified.value(ZVRIAPManager::BookIdKey).toLongLong(), 1002);
    QCOMPARE(verified.value(ZVRIAPManager::OrderIdKey).toString(), kept[0].orderId);
    QCOMPARE(verified.value(ZVRIAPManager::ReceiptKey).toString(), kept[0].receiptData);
    QVERIFY(rows(m_account).isEmpty());
    QVERIFY(m_server->ownsBook(m_account, 1002));
    QTRY_COMPARE(overlays(), 0);
}

void TestPurchaseManager::tamperedReceiptIsRefused() {
    signIn();
    // A store that signs with another key than the service knows.
    configure({{"StoreReceiptKey", "not-the-service-key"}});
    manager().buyBook(1002, 1.99f);
    answerDialog(QStringLiteral("老人与海"), QStringLiteral("购买"));
    QTRY_VERIFY(m_notes->has(ZVRIAPManager::VerifyPurchaseFailedNotification));
    QCOMPARE(m_server->lastRequest(kPayResult).json().isEmpty(), false);
    QVERIFY(!m_server->ownsBook(m_account, 1002));

    // A receipt changed on the device: its payload names another book, its signature stays.
    configure();
    m_notes->notes.clear();
    ZVRPurchaseData row = rows(m_account).value(0);
    QByteArray decoded = QByteArray::fromBase64(row.receiptData.toLatin1());
    decoded.replace("zevrin.book.1002", "zevrin.book.1006");
    ZVRPurchaseData changed = row;
    changed.accountId = m_account;
    changed.receiptData = QString::fromLatin1(decoded.toBase64());
    QVERIFY(db().deletePurchaseData(changed));
    QVERIFY(db().insertPurchaseData(changed));
    // The next start's sweep sends it (one refused in this run waits for that).
    restart(SandboxStore::Policy::Ask);
    manager().verifyOrder();
    QTRY_COMPARE(m_notes->names(), QStringList{ZVRIAPManager::VerifyPurchaseFailedNotification});
    QVERIFY(!m_server->ownsBook(m_account, 1002));
    QVERIFY(!m_server->ownsBook(m_account, 1006));
    QCOMPARE(rows(m_account).size(), 1);
    QCOMPARE(rows(m_account)[0].refusals, 1);
}

void TestPurchaseManager::transactionLeftByAnEarlierRun_data() {
    QTest::addColumn<bool>("paidBeforeTheEnd");
    QTest::newRow("waiting for the user") << false;
    QTest::newRow("paid, not yet reported") << true;
}

void TestPurchaseManager::transactionLeftByAnEarlierRun() {
    QFETCH(bool, paidBeforeTheEnd);
    signIn();
    SandboxStore::setPolicy(SandboxStore::Policy::Hold);
    manager().buyBook(1002, 1.99f);
    QTRY_COMPARE(platform::PaymentQueue::defaultQueue().transactions().value(0).transactionState,
                 platform::TransactionState::Deferred);
    const QString orderId = rows(m_account).value(0).orderId;
    QVERIFY(!orderId.isEmpty());
    // The program ends while the payment waits; the store may approve it before the next start
    // (the report then comes from its file).
    ZVRIAPManager::reset();
    if (paidBeforeTheEnd) {
        SandboxStore::setPolicy(SandboxStore::Policy::Approve);
        platform::PaymentQueue::defaultQueue().resolveHeldPayments(true);
        QCOMPARE(platform::PaymentQueue::defaultQueue().transactions().value(0).transactionState,
                 platform::TransactionState::Purchased);
    }
    restart(SandboxStore::Policy::Approve);
    // The start's sweep comes before the store's report: the row waits for it.
    manager().verifyOrder();
    QCOMPARE(rows(m_account).size(), 1);
    QTRY_VERIFY(m_notes->has(ZVRIAPManager::VerifyPurchaseSuccessNotification));
    const QVariantMap verified =
        m_notes->last(ZVRIAPManager::VerifyPurchaseSuccessNotification).info;
    QCOMPARE(verified.value(ZVRIAPManager::OrderIdKey).toString(), orderId);
    QCOMPARE(verified.value(ZVRIAPManager::BookIdKey).toLongLong(), 1002);
    QVERIFY(rows(m_account).isEmpty());
    QVERIFY(m_server->ownsBook(m_account, 1002));
    QVERIFY(platform::PaymentQueue::defaultQueue().transactions().isEmpty());
}

// The program (a child process) is killed with SIGKILL at each step of both purchase roads and
// started again on the same data folder and the same web service: the book arrives, whole, and
// no second payment is asked.
void TestPurchaseManager::killedProgramLosesNothing_data() {
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("step");
    for (const bool in : {true, false}) {
        const char *road = in ? "signed in" : "signed out";
        QTest::addRow("%s, payment dialog open", road) << in << "dialog";
        QTest::addRow("%s, after the payment dialog", road) << in << "paid";
        if (in)
            QTest::addRow("%s, during verification", road) << in << "verifying";
        QTest::addRow("%s, mid-download", road) << in << "downloading";
        // Paid while the web service was gone: not verified (with an account), or its download
        // failed (without one); killed so, then started again with the web service back.
        QTest::addRow("%s, paid while the web service was gone", road) << in << "service gone";
    }
}

void TestPurchaseManager::killedProgramLosesNothing() {
    QFETCH(bool, signedIn);
    QFETCH(QString, step);
    constexpr qint64 kBook = 1002;
    setSignedIn(signedIn);
    // A larger archive, so that a download can stop halfway.
    const QByteArray archive(256 * 1024, 'a');
    m_server->setBookArchive(kBook, archive);
    // The child runs on this program root; this process leaves the database and the store's
    // file to it meanwhile.
    ZVRIAPManager::reset();
    SandboxStore::reset();
    ZVRDBAction::reset();
    ZVRDataBase::reset();
    const auto program = [&](const QStringList &arguments) {
        auto child = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZEVRIN_HOME", m_env->root());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        child->setProcessEnvironment(env);
        child->setProcessChannelMode(QProcess::SeparateChannels);
        child->setReadChannel(QProcess::StandardOutput);
        child->start(QCoreApplication::applicationDirPath() + "/zvr-purchase-child", arguments);
        return child;
    };
    const auto waitForLine = [](QProcess &child, const QByteArray &prefix, QByteArray *all) {
        return QTest::qWaitFor(
            [&] {
                *all += child.readAllStandardOutput();
                return all->contains("\n" + prefix) || all->startsWith(prefix);
            },
            30000);
    };

    // 1. The purchase, killed at its step.
    if (step == "verifying")
        m_server->inject(kPayResult, Fault::delay(60000), LoopbackServer::Always);
    if (step == "downloading")
        m_server->inject(LoopbackServer::DownloadPath, Fault::stallMidBody(64 * 1024),
                         LoopbackServer::Always);
    const QString confirm = step == "dialog"         ? "hold"
                            : step == "paid"         ? "buy-and-stop"
                            : step == "service gone" ? "buy-when-told"
                                                     : "buy";
    auto first = program({"--confirm", confirm, "--buy", QString::number(kBook)});
    QVERIFY2(first->waitForStarted(), qPrintable(first->errorString()));
    QByteArray said;
    if (step == "dialog") {
        QVERIFY2(waitForLine(*first, "ASKED", &said), said.constData());
    } else if (step == "paid") {
        QVERIFY2(waitForLine(*first, "PAID", &said), said.constData());
    } else if (step == "verifying") {
        QVERIFY(m_server->waitForRequests(kPayResult, 1, 30000));
    } else if (step == "service gone") {
        QVERIFY2(waitForLine(*first, "ASKED", &said), said.constData());
        const quint16 port = m_server->port();
        m_server->stop();
        first->write("buy\n");
        QVERIFY2(waitForLine(*first, signedIn ? "UNVERIFIED" : "FAILED", &said), said.constData());
        QCOMPARE(::kill(pid_t(first->processId()), SIGKILL), 0);
        QVERIFY(first->waitForFinished());
        QVERIFY(m_server->start(port));
    } else {
        QVERIFY(m_server->waitForRequests(LoopbackServer::DownloadPath, 1, 30000));
        const QString partial = ZVRFileManager::getBookTempSavePath();
        QVERIFY(QTest::qWaitFor(
            [&] {
                for (const QFileInfo &f : QDir(partial).entryInfoList({"*.zip.temp"}, QDir::Files))
                    if (f.size() > 0)
                        return true;
                return false;
            },
            30000));
    }
    if (first->state() != QProcess::NotRunning)
        QCOMPARE(::kill(pid_t(first->processId()), SIGKILL), 0);
    QVERIFY(first->state() == QProcess::NotRunning || first->waitForFinished());
    QCOMPARE(first->exitStatus(), QProcess::CrashExit);
    m_server->clearFaults();
    m_server->releaseStalls();
    const int ordersBefore = int(m_server->orders().size());

    // 2. The program starts again on the same data folder: the book comes by itself. Only a
    // payment the user had not answered is asked again (the same payment).
    auto second = program({"--confirm", "buy", "--watch", QString::number(kBook)});
    QVERIFY2(second->waitForStarted(), qPrintable(second->errorString()));
    QByteArray told;
    QVERIFY2(waitForLine(*second, "ARRIVED", &told), told.constData());
    // Everything the arrival changes is on disk before it is announced.
    second->kill();
    QVERIFY(second->waitForFinished());
    QCOMPARE(told.count("ASKED"), step == "dialog" ? 1 : 0);

    // The full copy is on the shelf, whole, and nothing waits to be paid or delivered.
    db().startMergeData();
    const auto full = db().queryBookByServerID(kBook, 1);
    QVERIFY(full);
    QCOMPARE(full->bookDownload->downloadState, 4);
    QFile zip(ZVRFileManager::getBookSavePath(full->bookId) +
              QStringLiteral("/%1.zip").arg(full->bookId));
    QVERIFY(zip.open(QIODevice::ReadOnly));
    QCOMPARE(zip.readAll(), archive);
    QVERIFY(db().selectPurchaseDataWithReceipt().isEmpty());
    QVERIFY(platform::PaymentQueue::defaultQueue().transactions().isEmpty());
    // One payment: one order with an account, and the store sold the book once.
    QCOMPARE(int(m_server->orders().size()), ordersBefore);
    QCOMPARE(ordersBefore, signedIn ? 1 : 0);
    QCOMPARE(m_server->requestCount(kOrder), signedIn ? 1 : 0);
    if (signedIn)
        QVERIFY(m_server->ownsBook(m_account, kBook));
    QFile state(SandboxStore::stateFilePath());
    QVERIFY(state.open(QIODevice::ReadOnly));
    QCOMPARE(QJsonDocument::fromJson(state.readAll()).object().value("purchases").toArray().size(),
             1);
}

// A book paid while the web service is gone (the payment dialog answered after it stopped):
// its page says it is bought ("下载", or its download's state), never its price, and
// "购买验证失败，若您已付款可以到同步页面恢复购买。" is said once. As soon as the web service
// answers any call again, or the page is shown again, the book comes without a tap, paid once.
void TestPurchaseManager::paidWhileTheServiceIsGone_data() {
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QString>("trigger");
    for (const bool in : {true, false}) {
        const char *road = in ? "signed in" : "no account";
        QTest::addRow("%s, a call answers", road) << in << "call";
        QTest::addRow("%s, the page is shown again", road) << in << "page";
    }
}

void TestPurchaseManager::paidWhileTheServiceIsGone() {
    QFETCH(bool, signedIn);
    QFETCH(QString, trigger);
    constexpr qint64 kBook = 1002;
    setSignedIn(signedIn);
    ZVRSharedValues::shared().currentNetworkStatus = 2;
    const zvrtest::ServerBook stored = m_server->book(kBook);
    const auto book = ZVRBook::initWithJSONDictionary(
        QJsonObject{{"bookId", kBook}, {"title", stored.title}, {"priceUSD", stored.priceUSD}});
    ZVRBookDetailModel page(book, nullptr);
    page.viewDidLoad();
    page.viewWillAppear();
    QTRY_VERIFY(!page.isOwnershipQueryRunning());
    QCOMPARE(page.buttons().full.text, QStringLiteral("$1.99"));
    // The hub's part: what waits for the web service goes on when it answers again.
    std::unique_ptr<ZVRPurchaseDelivery> delivery;
    if (trigger == "call")
        delivery = std::make_unique<ZVRPurchaseDelivery>();
    const auto neverThePrice = [&] {
        const ZVRCopyButton full = page.buttons().full;
        return full.visible && !full.text.contains(QLatin1Char('$'));
    };

    page.downloadButtonPressed(ZVRBookDetailModel::kFullCopyTag);
    waitForDialog(stored.title);
    const quint16 port = m_server->port();
    m_server->stop();
    QVERIFY(alerts().answer(QStringLiteral("购买")));
    if (signedIn) {
        QTRY_VERIFY(m_notes->has(ZVRIAPManager::VerifyPurchaseFailedNotification));
        QCOMPARE(page.buttons().full.text, QStringLiteral("下载"));
        QVERIFY(!page.buttons().trial.visible);
        // The network report that follows sweeps while the web service is still gone: the same
        // failure again, and no second message over the first.
        manager().verifyOrder();
        QTRY_COMPARE(m_notes->names().count(ZVRIAPManager::VerifyPurchaseFailedNotification), 2);
        QCOMPARE(alertMessages().count(kVerifyFailed), 1);
    } else {
        // Taken with its receipt at once; its download found no web service.
        QTRY_COMPARE(page.buttons().full.text, QStringLiteral("下载失败"));
    }
    QVERIFY(page.paidOnDevice());
    QVERIFY(neverThePrice());

    QVERIFY(m_server->start(port));
    if (trigger == "call") {
        // Any call the web service answers: here the record of another book.
        auto *call = new ZVRServiceCall<ZVRBookByIdService, ZVRBookByIdRequest>(this);
        auto request = std::make_shared<ZVRBookByIdRequest>();
        request->bookId = 1003;
        call->service()->getBookById(request);
        call->watchEnd();
    } else {
        page.viewWillAppear();
    }
    QTRY_VERIFY_WITH_TIMEOUT(page.officialBook()->bookDownload->downloadState == 4, 15000);
    QCOMPARE(page.buttons().full.text, QStringLiteral("阅 读"));
    const auto full = db().queryBookByServerID(kBook, 1);
    QVERIFY(full);
    QCOMPARE(full->bookDownload->downloadState, 4);
    QFile zip(ZVRFileManager::getBookSavePath(full->bookId) +
              QStringLiteral("/%1.zip").arg(full->bookId));
    QVERIFY(zip.open(QIODevice::ReadOnly));
    QCOMPARE(zip.readAll(), m_server->bookArchive(kBook));
    // Paid once: one order with an account, one purchase in the store, one message.
    QCOMPARE(m_server->requestCount(kOrder), signedIn ? 1 : 0);
    QCOMPARE(int(m_server->orders().size()), signedIn ? 1 : 0);
    QVERIFY(!m_notes->has(ZVRIAPManager::PayFailedNotification));
    QFile state(SandboxStore::stateFilePath());
    QVERIFY(state.open(QIODevice::ReadOnly));
    QCOMPARE(QJsonDocument::fromJson(state.readAll()).object().value("purchases").toArray().size(),
             1);
    QCOMPARE(alertMessages().count(kVerifyFailed), signedIn ? 1 : 0);
    if (signedIn && trigger == "call") {
        // The order was verified again: the account owns the book, nothing waits.
        QTRY_VERIFY(rows(m_account).isEmpty());
        QVERIFY(m_server->ownsBook(m_account, kBook));
    }
    if (!signedIn)
        QVERIFY(ZVRIAPManager::storedReceiptForBook(kBook).isNull());
    ZVRDownloadManager::reset();
}

// The store signs with another key than the web service knows: every receipt is refused. The
// purchase says its one message; the book's page says the state ("购买未通过验证") with one
// button that asks again, never the price nor "下载". The program asks again by itself once at
// each of the next starts (not on a network report nor when the web service answers again in
// the same run), never more than three refusals in all, quietly; no download goes with the
// refused receipt, and its row is never deleted. Given up, the page says where help is; a press
// still asks once, and once the web service can check the receipt the book comes, paid once.
void TestPurchaseManager::refusedReceiptIsBoundedAndAskedAgainByAPress() {
    constexpr qint64 kBook = 1002;
    signIn();
    configure({{"StoreReceiptKey", "not-the-service-key"}});
    auto page = openDetailPage(kBook);
    QTRY_COMPARE(page->buttons().full.text, QStringLiteral("$1.99"));
    page->downloadButtonPressed(ZVRBookDetailModel::kFullCopyTag);
    answerDialog(QStringLiteral("老人与海"), QStringLiteral("购买"));
    QTRY_COMPARE(alertMessages(), QStringList{kVerifyFailed});
    QTRY_COMPARE(overlays(), 0);
    const ZVRPurchaseData paid = rows(m_account).value(0);
    QCOMPARE(paid.refusals, 1);
    ZVRDetailButtons shown = page->buttons();
    QCOMPARE(shown.refusedState, QStringLiteral("购买未通过验证"));
    QCOMPARE(shown.full.text, QStringLiteral("重新验证"));
    QVERIFY(shown.full.visible && shown.full.enabled);
    QCOMPARE(shown.full.x, ZVRBookDetailModel::kButtonRightX);
    QVERIFY(!shown.trial.visible);
    QVERIFY(shown.help.isEmpty());

    // The rest of this run: shown again, a network report, the web service answering again.
    ZVRPurchaseDelivery delivery;
    const int overlaysShown = m_presentation->shown;
    const auto everyEventOfARun = [&] {
        page->viewWillAppear();
        manager().verifyOrder();
        delivery.deliverStoredPurchases();
        platform::NotificationCenter::defaultCenter().post(ZVRService::AnswersAgainNotification);
        page->viewWillAppear();
    };
    everyEventOfARun();
    QCOMPARE(manager().verificationsInFlight(), 0);
    QCOMPARE(m_server->requestCount(kPayResult), 1);

    // Three more starts, each with its sweep, a network report and an answer again.
    for (int start = 1; start <= 3; ++start) {
        restart(SandboxStore::Policy::Ask);
        page = openDetailPage(kBook);
        manager().verifyOrder();
        QCOMPARE(manager().verificationsInFlight(), start < 3 ? 1 : 0);
        QCOMPARE(overlays(), 0);
        QTRY_COMPARE(manager().verificationsInFlight(), 0);
        everyEventOfARun();
        QTRY_COMPARE(manager().verificationsInFlight(), 0);
        QCOMPARE(m_server->requestCount(kPayResult), start < 3 ? 1 + start : 3);
        QTRY_VERIFY(!page->isOwnershipQueryRunning());
        QCOMPARE(page->buttons().full.text, QStringLiteral("重新验证"));
    }
    QCOMPARE(m_presentation->shown, overlaysShown);
    QCOMPARE(alertMessages(), QStringList{kVerifyFailed});
    QCOMPARE(m_server->requestCount(LoopbackServer::DownloadPath), 0);
    // Kept, with its receipt, counted.
    const QList<ZVRPurchaseData> kept = rows(m_account);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept[0].receiptData, paid.receiptData);
    QCOMPARE(kept[0].refusals, ZVRIAPManager::kMaxRefusals);
    QCOMPARE(ZVRIAPManager::keptPaymentOf(kBook), ZVRIAPManager::KeptPayment::GivenUp);
    shown = page->buttons();
    QCOMPARE(shown.help, ZVRIAPManager::helpAfterRefusal());
    QVERIFY(shown.help.contains(QStringLiteral("个人中心 → 找回已购图书")));
    QVERIFY(shown.help.contains(QStringLiteral("400-100-2013")));

    // 找回已购: the web service restores nothing; the answer says where help is.
    manager().restoreTransactions();
    QTRY_COMPARE(alertMessages().size(), 2);
    QCOMPARE(alertMessages().last(),
             QStringLiteral("您没有可恢复的产品。如有疑问请致电:400-100-2013"));
    QTRY_COMPARE(overlays(), 0);

    // A press asks once, under the overlay, and says where help is.
    const int pressOverlays = m_presentation->shown;
    page->downloadButtonPressed(ZVRBookDetailModel::kFullCopyTag);
    QCOMPARE(m_presentation->shown, pressOverlays + 1);
    QCOMPARE(overlays(), 1);
    QTRY_COMPARE(alertMessages().size(), 3);
    QCOMPARE(alertMessages().last(), ZVRIAPManager::givenUpMessage());
    QCOMPARE(m_server->requestCount(kPayResult), 4);
    QCOMPARE(rows(m_account).value(0).refusals, ZVRIAPManager::kMaxRefusals + 1);
    QTRY_COMPARE(overlays(), 0);

    // The web service can check the receipt now: the press brings the book, paid once.
    m_server->setReceiptKey("not-the-service-key");
    page->downloadButtonPressed(ZVRBookDetailModel::kFullCopyTag);
    QTRY_VERIFY(m_notes->has(ZVRIAPManager::VerifyPurchaseSuccessNotification));
    QTRY_VERIFY_WITH_TIMEOUT(page->officialBook()->bookDownload->downloadState == 4, 15000);
    QVERIFY(m_server->ownsBook(m_account, kBook));
    QVERIFY(rows(m_account).isEmpty());
    QCOMPARE(m_server->requestCount(kOrder), 1);
    QCOMPARE(storePurchases(), 1);
    ZVRDownloadManager::reset();
}

// Without an account there is no order: the receipt goes with the download of the full copy,
// and the web service checks it there. Here the store signs with another key than the web
// service knows, so the download is refused: the purchase says its message once and the page
// says the state ("购买未通过验证", "重新验证"). The rest of the run downloads nothing more with
// the receipt (the page shown again, the queue's start, network reports, the web service answering
// again); each later start downloads once with it, quietly, until it was refused three times in
// all, then never. The row is never deleted. A press downloads once (with the download's own
// "下载中", no overlay) and says where help is; with no full copy on the device the page takes one;
// once the web service can check the receipt the book comes, paid once.
void TestPurchaseManager::refusedDownloadIsBoundedAndAskedAgainByAPress() {
    constexpr qint64 kBook = 1002;
    constexpr int kFull = ZVRBookDetailModel::kFullCopyTag;
    signOut();
    configure({{"StoreReceiptKey", "not-the-service-key"}});
    auto page = openDetailPage(kBook);
    QCOMPARE(page->buttons().full.text, QStringLiteral("$1.99"));
    page->downloadButtonPressed(kFull);
    answerDialog(QStringLiteral("老人与海"), QStringLiteral("购买"));
    QTRY_COMPARE(alertMessages(), QStringList{kVerifyFailed});
    QTRY_COMPARE(ZVRDownloadManager::share().downloadingBookID(), qint64(-1));
    QTRY_COMPARE(overlays(), 0);
    const ZVRPurchaseData paid = rows("0").value(0);
    QVERIFY(paid.orderId.isEmpty());
    QCOMPARE(paid.refusals, 1);
    QCOMPARE(m_server->requestCount(LoopbackServer::DownloadPath), 1);
    QCOMPARE(m_server->lastRequest(LoopbackServer::DownloadPath).json().value("receiptData"),
             QJsonValue(paid.receiptData));
    QCOMPARE(m_server->requestCount(kOrder), 0);
    QCOMPARE(m_server->requestCount(kPayResult), 0);
    ZVRDetailButtons shown = page->buttons();
    QCOMPARE(shown.refusedState, QStringLiteral("购买未通过验证"));
    QCOMPARE(shown.full.text, QStringLiteral("重新验证"));
    QVERIFY(shown.help.isEmpty());
    QCOMPARE(ZVRIAPManager::keptPaymentOf(kBook), ZVRIAPManager::KeptPayment::Refused);

    // Everything that downloads a paid book by itself, in one run.
    const int overlaysShown = m_presentation->shown;
    const auto everyEventOfARun = [&](ZVRPurchaseDelivery &delivery) {
        page->viewWillAppear();
        manager().verifyOrder();
        ZVRDownloadManager::share().startDownloadTopTask();
        delivery.deliverStoredPurchases();
        platform::NotificationCenter::defaultCenter().post(ZVRService::AnswersAgainNotification);
        page->viewWillAppear();
    };
    {
        ZVRPurchaseDelivery delivery;
        everyEventOfARun(delivery);
        QCOMPARE(ZVRDownloadManager::share().downloadingBookID(), qint64(-1));
    }

    // Three more starts: the start's queue and network report download once while under the
    // limit; nothing else in that run.
    for (int start = 1; start <= 3; ++start) {
        restart(SandboxStore::Policy::Ask);
        ZVRPurchaseDelivery delivery;
        page = openDetailPage(kBook);
        ZVRDownloadManager::share().startDownloadTopTask();
        delivery.deliverStoredPurchases();
        QCOMPARE(ZVRDownloadManager::share().downloadingBookID() != -1, start < 3);
        QTRY_COMPARE(ZVRDownloadManager::share().downloadingBookID(), qint64(-1));
        everyEventOfARun(delivery);
        QCOMPARE(ZVRDownloadManager::share().downloadingBookID(), qint64(-1));
        QCOMPARE(m_server->requestCount(LoopbackServer::DownloadPath), 1 + std::min(start, 2));
        QCOMPARE(rows("0").value(0).refusals, 1 + std::min(start, 2));
        QCOMPARE(page->buttons().full.text, QStringLiteral("重新验证"));
    }
    QCOMPARE(m_presentation->shown, overlaysShown);
    QCOMPARE(alertMessages(), QStringList{kVerifyFailed});
    const QList<ZVRPurchaseData> kept = rows("0");
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept[0].receiptData, paid.receiptData);
    QCOMPARE(kept[0].refusals, ZVRIAPManager::kMaxRefusals);
    QCOMPARE(ZVRIAPManager::keptPaymentOf(kBook), ZVRIAPManager::KeptPayment::GivenUp);
    QCOMPARE(page->buttons().help, ZVRIAPManager::helpAfterRefusal());
    QCOMPARE(m_server->requestCount(kPayResult), 0);

    // A press downloads the failed copy once, under its own "下载中", and says where help is.
    page->downloadButtonPressed(kFull);
    QCOMPARE(page->buttons().full.text, QStringLiteral("下载中"));
    QCOMPARE(m_presentation->shown, overlaysShown);
    QTRY_COMPARE(alertMessages().size(), 2);
    QCOMPARE(alertMessages().last(), ZVRIAPManager::givenUpMessage());
    QCOMPARE(m_server->requestCount(LoopbackServer::DownloadPath), 4);
    QCOMPARE(rows("0").value(0).refusals, ZVRIAPManager::kMaxRefusals + 1);
    QCOMPARE(page->buttons().full.text, QStringLiteral("重新验证"));

    // The failed copy deleted from the shelf, and the web service able to check the receipt
    // now: the press takes the full copy and it comes with the receipt, paid once.
    QVERIFY(ZVRCommon::deleteBookData(page->officialBook()->bookId));
    page->viewWillAppear();
    QCOMPARE(page->buttons().full.text, QStringLiteral("重新验证"));
    m_server->setReceiptKey("not-the-service-key");
    page->downloadButtonPressed(kFull);
    QTRY_VERIFY_WITH_TIMEOUT(page->officialBook()->bookDownload->downloadState == 4, 15000);
    QCOMPARE(m_server->requestCount(LoopbackServer::DownloadPath), 5);
    QCOMPARE(m_server->lastRequest(LoopbackServer::DownloadPath).json().value("receiptData"),
             QJsonValue(paid.receiptData));
    QVERIFY(rows("0").isEmpty());
    QCOMPARE(alertMessages().size(), 2);
    QCOMPARE(m_presentation->shown, overlaysShown);
    QCOMPARE(storePurchases(), 1);
    ZVRDownloadManager::reset();
}

// How the web service answers the download of a book paid without an account: an error code it
// answered is a refusal (counted; the purchase says its message; nothing more goes with the
// receipt in this run); no answer (a gateway's HTTP 503, even with a record in its body, a
// connection dropped on the way, a page that is no record) and a lapsed sign-in (the page takes
// that copy off the device) count nothing, say nothing, and the next network report downloads the
// book again with the receipt.
void TestPurchaseManager::downloadAnswersOfAReceiptWithoutAnOrder_data() {
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<bool>("refusal");
    QTest::addColumn<bool>("withdrawn");
    QTest::addColumn<QString>("shown"); // the full copy's button after the failure
    QTest::newRow("refused") << Fault::errorCode(4) << true << false << "重新验证";
    QTest::newRow("unknown server error") << Fault::errorCode(5) << true << false << "重新验证";
    QTest::newRow("HTTP 400 with a code")
        << Fault::status(400, "{\"errorCode\":6}", "application/json") << true << false
        << "重新验证";
    QTest::newRow("HTTP 503 with a refusal record")
        << Fault::status(503, "{\"errorCode\":4}", "application/json") << false << false
        << "下载失败";
    QTest::newRow("HTTP 503") << Fault::status(503) << false << false << "下载失败";
    QTest::newRow("HTTP 403 with a page") << Fault::status(403) << false << false << "下载失败";
    QTest::newRow("dropped on the way") << Fault::dropMidBody(500) << false << false << "下载失败";
    QTest::newRow("proxy error page") << Fault::nonJson("<html><body>502 Bad Gateway</body></html>")
                                      << false << false << "下载失败";
    QTest::newRow("empty object") << Fault::replyWith({}) << false << false << "下载失败";
    QTest::newRow("no code") << Fault::replyWith({{"message", "x"}}) << false << false
                             << "下载失败";
    QTest::newRow("null code") << Fault::replyWith({{"errorCode", QJsonValue::Null}}) << false
                               << false << "下载失败";
    QTest::newRow("code as text") << Fault::replyWith({{"errorCode", "0"}}) << false << false
                                  << "下载失败";
    QTest::newRow("lapsed sign-in") << Fault::errorCode(3) << false << false << "下载";
    // The book withdrawn: no refusal of the receipt, which stays; the page offers nothing.
    QTest::newRow("withdrawn") << Fault::errorCode(18) << false << true << "";
}

void TestPurchaseManager::downloadAnswersOfAReceiptWithoutAnOrder() {
    QFETCH(Fault, fault);
    QFETCH(bool, refusal);
    QFETCH(bool, withdrawn);
    QFETCH(QString, shown);
    constexpr qint64 kBook = 1002;
    signOut();
    auto page = openDetailPage(kBook);
    m_server->inject(LoopbackServer::DownloadPath, fault);
    page->downloadButtonPressed(ZVRBookDetailModel::kFullCopyTag);
    answerDialog(QStringLiteral("老人与海"), QStringLiteral("购买"));
    // The download reached the web service and has ended.
    QTRY_VERIFY(m_server->requestCount(LoopbackServer::DownloadPath) == 1 &&
                ZVRDownloadManager::share().downloadingBookID() == -1);
    QCOMPARE(rows("0").value(0).refusals, refusal ? 1 : 0);
    QCOMPARE(alertMessages(), refusal ? QStringList{kVerifyFailed} : QStringList{});
    QCOMPARE(page->buttons().full.text, shown);
    QCOMPARE(ZVRIAPManager::keptPaymentOf(kBook), refusal ? ZVRIAPManager::KeptPayment::Refused
                                                  : withdrawn
                                                      ? ZVRIAPManager::KeptPayment::Withdrawn
                                                      : ZVRIAPManager::KeptPayment::Waiting);
    QCOMPARE(page->buttons().refusedState, refusal     ? "购买未通过验证"
                                           : withdrawn ? "该图书已下架"
                                                       : "");
    if (withdrawn) {
        QCOMPARE(page->buttons().help, QStringLiteral("该图书已下架，请您浏览其它图书"));
        QVERIFY(!page->buttons().full.visible && !page->buttons().trial.visible);
        // A press (the keyboard's, a stale click) starts nothing: no payment, no download.
        page->downloadButtonPressed(ZVRBookDetailModel::kFullCopyTag);
        QCOMPARE(ZVRDownloadManager::share().downloadingBookID(), qint64(-1));
    }

    // The next network report.
    ZVRPurchaseDelivery delivery;
    delivery.deliverStoredPurchases();
    if (refusal || withdrawn) {
        QCOMPARE(ZVRDownloadManager::share().downloadingBookID(), qint64(-1));
        QCOMPARE(m_server->requestCount(LoopbackServer::DownloadPath), 1);
        QCOMPARE(rows("0").size(), 1);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(page->officialBook()->bookDownload->downloadState == 4, 15000);
        QCOMPARE(m_server->requestCount(LoopbackServer::DownloadPath), 2);
        QCOMPARE(
            m_server->lastRequest(LoopbackServer::DownloadPath).json().value("receiptData"),
            m_server->requests(LoopbackServer::DownloadPath).first().json().value("receiptData"));
        QVERIFY(rows("0").isEmpty());
        QCOMPARE(alertMessages(), QStringList{});
    }
    QCOMPARE(storePurchases(), 1);
    ZVRDownloadManager::reset();
}

// A paid order whose verification went unanswered: its receipt goes with the book's download.
// When the web service refuses that download, the order's verification stays its question (the
// row counts nothing), but no download goes with the receipt by itself for the rest of the run;
// the next start sends it again.
void TestPurchaseManager::refusedDownloadOfAnOrderWaitsForTheNextStart() {
    constexpr qint64 kBook = 1002;
    signIn();
    QVERIFY(!unverifiedPurchase(kBook, QStringLiteral("老人与海")).isEmpty());
    const QString receipt = rows(m_account).value(0).receiptData;
    QCOMPARE(ZVRIAPManager::storedReceiptForBook(kBook), receipt);
    ZVRBook book;
    book.bookId = db().getMaxBookID() + 1;
    book.bookServerId = kBook;
    book.bookType = 1;
    QVERIFY(db().saveBook(book));
    ZVRSharedValues::shared().currentNetworkStatus = 2;
    m_server->inject(LoopbackServer::DownloadPath, Fault::errorCode(4));
    ZVRDownloadManager::share().startDownloadBook(book.bookId);
    QTRY_COMPARE(db().queryBookByID(book.bookId)->bookDownload->downloadState, 7);
    QCOMPARE(m_server->lastRequest(LoopbackServer::DownloadPath).json().value("receiptData"),
             QJsonValue(receipt));
    QCOMPARE(rows(m_account).value(0).refusals, 0);
    QVERIFY(ZVRIAPManager::storedReceiptForBook(kBook).isEmpty());
    QVERIFY(!ZVRIAPManager::goesWithDownloads(receipt));
    // Every screen reads it as refused (the one answer), and no road pays for it again.
    QCOMPARE(ZVRIAPManager::keptPaymentOf(kBook), ZVRIAPManager::KeptPayment::Refused);
    {
        const int orders = m_server->requestCount(kOrder);
        const int products = m_server->requestCount("/PayService.svc/IosProduct");
        manager().buyBook(kBook, 1.99f);
        manager().buyBookWithOutLogin(kBook, 1.99f);
        QCOMPARE(m_server->requestCount(kOrder), orders);
        QCOMPARE(m_server->requestCount("/PayService.svc/IosProduct"), products);
        QCOMPARE(overlays(), 0);
    }
    {
        ZVRPurchaseDelivery delivery;
        delivery.deliverStoredPurchases();
        ZVRDownloadManager::share().startDownloadTopTask();
        QCOMPARE(ZVRDownloadManager::share().downloadingBookID(), qint64(-1));
    }

    restart(SandboxStore::Policy::Ask);
    QCOMPARE(ZVRIAPManager::storedReceiptForBook(kBook), receipt);
    ZVRPurchaseDelivery delivery;
    delivery.deliverStoredPurchases();
    QTRY_COMPARE_WITH_TIMEOUT(db().queryBookByID(book.bookId)->bookDownload->downloadState, 4,
                              15000);
    QCOMPARE(m_server->requestCount(LoopbackServer::DownloadPath), 2);
    QCOMPARE(m_server->lastRequest(LoopbackServer::DownloadPath).json().value("receiptData"),
             QJsonValue(receipt));
    QCOMPARE(alertMessages(), QStringList{kVerifyFailed}); // the purchase's, once
    ZVRDownloadManager::reset();
}

// The same order refused at its download: the book's page asks again rather than downloading
// without the receipt. A press sends its verification once; a refusal names where help is
// ("同步页面"), a yes ends the kept payment and the book comes.
void TestPurchaseManager::aPressOnABookRefusedAtItsDownloadAsksItsVerification_data() {
    QTest::addColumn<bool>("refused");
    QTest::newRow("confirmed") << false;
    QTest::newRow("refused") << true;
}

void TestPurchaseManager::aPressOnABookRefusedAtItsDownloadAsksItsVerification() {
    QFETCH(bool, refused);
    constexpr qint64 kBook = 1002;
    signIn();
    QVERIFY(!unverifiedPurchase(kBook, QStringLiteral("老人与海")).isEmpty());
    auto page = openDetailPage(kBook);
    // The showing took the copy with the receipt; the web service refuses that download.
    m_server->inject(LoopbackServer::DownloadPath, Fault::errorCode(4), LoopbackServer::Always);
    QTRY_COMPARE(page->officialBook()->bookDownload->downloadState, 7);
    QCOMPARE(page->buttons().full.text, QStringLiteral("重新验证"));
    QCOMPARE(page->buttons().refusedState, QStringLiteral("购买未通过验证"));
    QCOMPARE(rows(m_account).value(0).refusals, 0);

    const int sent = m_server->requestCount(kPayResult);
    const int downloads = m_server->requestCount(LoopbackServer::DownloadPath);
    if (refused)
        m_server->inject(kPayResult, Fault::errorCode(4));
    else
        m_server->clearFaults(LoopbackServer::DownloadPath);
    while (alerts().topAlert())
        QVERIFY(alerts().answer(0));
    const int said = alertMessages().size();
    page->downloadButtonPressed(ZVRBookDetailModel::kFullCopyTag);
    QCOMPARE(manager().verificationsInFlight(), 1);
    QTRY_COMPARE(manager().verificationsInFlight(), 0);
    QCOMPARE(m_server->requestCount(kPayResult), sent + 1);
    // Never a download without the receipt, never a second payment.
    QCOMPARE(storePurchases(), 1);
    if (refused) {
        QCOMPARE(m_server->requestCount(LoopbackServer::DownloadPath), downloads);
        QTRY_COMPARE(alertMessages().mid(said), QStringList{kVerifyFailed});
        QCOMPARE(rows(m_account).value(0).refusals, 1);
        QCOMPARE(page->buttons().full.text, QStringLiteral("重新验证"));
    } else {
        QTRY_VERIFY(rows(m_account).isEmpty());
        QCOMPARE(ZVRIAPManager::keptPaymentOf(kBook), ZVRIAPManager::KeptPayment::None);
        QVERIFY(m_server->ownsBook(m_account, kBook));
        // Confirmed, the book comes: the account owns it.
        QTRY_VERIFY_WITH_TIMEOUT(page->officialBook()->bookDownload->downloadState == 4, 15000);
    }
    m_server->clearFaults();
    ZVRDownloadManager::reset();
}

// A receipt that waits (paid while the web service was gone) while a person uses the program:
// the program's own verifications show no overlay and no alert, whatever the web service does
// (stopped, or taking a call and never answering), none goes out on a report that the network
// is gone, and the receipt is confirmed once the web service answers. The purchase itself said
// its one message.
void TestPurchaseManager::programSweepsAreQuiet_data() {
    QTest::addColumn<bool>("neverAnswers");
    QTest::newRow("the web service stopped") << false;
    QTest::newRow("the web service takes the call and never answers") << true;
}

void TestPurchaseManager::programSweepsAreQuiet() {
    QFETCH(bool, neverAnswers);
    signIn();
    manager().buyBook(1002, 1.99f);
    waitForDialog(QStringLiteral("老人与海"));
    const quint16 port = m_server->port();
    m_server->stop();
    QVERIFY(alerts().answer(QStringLiteral("购买")));
    QTRY_COMPARE(alertMessages(), QStringList{kVerifyFailed});
    QVERIFY(alerts().answer(QStringLiteral("OK")));
    QTRY_COMPARE(overlays(), 0);
    QCOMPARE(ZVRIAPManager::keptPaymentOf(1002), ZVRIAPManager::KeptPayment::Waiting);

    // The program's network reports, as the application delegate hears them.
    ZVRAppDelegate delegate; // it installs the user interface again
    zvrtest::CountingOverlay counted;
    const auto overlaysShown = [&] { return m_presentation->shown + counted.shown; };
    const int shownBefore = overlaysShown();
    const auto report = [&](int status) {
        platform::Reachability::setFakeStatus(status);
        delegate.reachabilityChanged({});
    };
    report(platform::Reachability::NotReachable);
    QCOMPARE(manager().verificationsInFlight(), 0);
    report(platform::Reachability::ReachableViaWiFi);
    QCOMPARE(manager().verificationsInFlight(), 1);
    QCOMPARE(overlaysShown(), shownBefore);
    QTRY_COMPARE(manager().verificationsInFlight(), 0);
    if (neverAnswers) {
        QVERIFY(m_server->start(port));
        m_server->inject(kPayResult, Fault::delay(60000), LoopbackServer::Always);
        const int before = m_server->requestCount(kPayResult);
        report(platform::Reachability::ReachableViaWiFi);
        QVERIFY(m_server->waitForRequests(kPayResult, before + 1, 10000));
        QCOMPARE(manager().verificationsInFlight(), 1);
        QCOMPARE(overlaysShown(), shownBefore);
        m_server->stop();
        QTRY_COMPARE(manager().verificationsInFlight(), 0);
    }
    QCOMPARE(overlaysShown(), shownBefore);
    QCOMPARE(alertMessages(), QStringList{kVerifyFailed});
    QCOMPARE(alerts().count(), 0);
    QCOMPARE(rows(m_account).value(0).refusals, 0);

    // The web service answers: the next report's sweep confirms it, quietly.
    m_server->clearFaults();
    QVERIFY(m_server->start(port));
    report(platform::Reachability::ReachableViaWiFi);
    QTRY_VERIFY(m_notes->has(ZVRIAPManager::VerifyPurchaseSuccessNotification));
    QVERIFY(rows(m_account).isEmpty());
    QVERIFY(m_server->ownsBook(m_account, 1002));
    QCOMPARE(overlaysShown(), shownBefore);
    QCOMPARE(alerts().count(), 0);
    platform::Reachability::setFakeStatus(platform::Reachability::ReachableViaWiFi);
}

// A paid book's cover on the shelf ("下载失败") whose receipt the web service refused, tapped: no
// download goes with the refused receipt, nor one without it. The tap asks the web service
// again, once: with an account by the order's verification (under the overlay), without one by
// the download that is its verification (with the receipt, no overlay); the refusal is counted
// and its answer says where help is, never "下载失败". A receipt the web service has not
// answered (an absence) keeps the road of a bought book: the tap downloads with it and the book
// arrives.
void TestPurchaseManager::aShelfTapOnARefusedBookAsksAgain_data() {
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("serviceKnowsTheKey");
    QTest::addColumn<int>("moreRefusals");  // counted before the tap, beside the road's own
    QTest::addColumn<int>("verifications"); // sent by the tap
    QTest::addColumn<int>("downloads");     // sent by the tap (each with the receipt)
    QTest::addColumn<bool>("overlay");      // shown while the tap's question is on its way
    QTest::addColumn<bool>("helpSaid");
    QTest::addColumn<int>("refusalsAfter");
    QTest::addColumn<int>("stateAfter");
    // With an account, the verification of the purchase unanswered, its download refused.
    QTest::newRow("account, refused at its download")
        << true << false << 0 << 1 << 0 << true << true << 1 << 7;
    QTest::newRow("account, refused once")
        << true << false << 1 << 1 << 0 << true << true << 2 << 7;
    QTest::newRow("account, given up") << true << false << 3 << 1 << 0 << true << true << 4 << 7;
    // Without an account the purchase's download is its verification, refused once.
    QTest::newRow("no account, refused once")
        << false << false << 0 << 0 << 1 << false << true << 2 << 7;
    QTest::newRow("no account, given up")
        << false << false << 2 << 0 << 1 << false << true << 4 << 7;
    // No answer yet: the receipt goes with the download and the book comes.
    QTest::newRow("account, no answer yet")
        << true << true << 0 << 0 << 1 << false << false << 0 << 4;
}

void TestPurchaseManager::aShelfTapOnARefusedBookAsksAgain() {
    QFETCH(bool, signedIn);
    QFETCH(bool, serviceKnowsTheKey);
    QFETCH(int, moreRefusals);
    QFETCH(int, verifications);
    QFETCH(int, downloads);
    QFETCH(bool, overlay);
    QFETCH(bool, helpSaid);
    QFETCH(int, refusalsAfter);
    QFETCH(int, stateAfter);
    constexpr qint64 kBook = 1002;
    const QString account = signedIn ? m_account : QStringLiteral("0");
    setSignedIn(signedIn);
    if (!serviceKnowsTheKey)
        configure({{"StoreReceiptKey", "not-the-service-key"}});
    auto page = openDetailPage(kBook);
    QTRY_COMPARE(page->buttons().full.text, QStringLiteral("$1.99"));
    // With an account the verification goes unanswered (a gateway's 503); the page then reads
    // as bought, and its press downloads with the receipt: refused by the web service, or, when
    // it knows the key, not answered either.
    if (signedIn)
        m_server->inject(kPayResult, Fault::status(503));
    page->downloadButtonPressed(ZVRBookDetailModel::kFullCopyTag);
    answerDialog(QStringLiteral("老人与海"), QStringLiteral("购买"));
    QTRY_COMPARE(alertMessages(), QStringList{kVerifyFailed});
    QVERIFY(alerts().answer(0));
    if (signedIn) {
        QTRY_COMPARE(overlays(), 0);
        QCOMPARE(ZVRIAPManager::keptPaymentOf(kBook), ZVRIAPManager::KeptPayment::Waiting);
        if (serviceKnowsTheKey)
            m_server->inject(LoopbackServer::DownloadPath, Fault::status(503));
        QTRY_VERIFY(!page->isOwnershipQueryRunning());
        page->downloadButtonPressed(ZVRBookDetailModel::kFullCopyTag);
        while (alerts().topAlert()) // a question of the page about the shelf, if any
            QVERIFY(alerts().answer(0));
    }
    QTRY_COMPARE(downloadStateOf(kBook), 7);
    QTRY_COMPARE(ZVRDownloadManager::share().downloadingBookID(), qint64(-1));
    QTRY_COMPARE(overlays(), 0);
    const QList<ZVRPurchaseData> paid = rows(account);
    QCOMPARE(paid.size(), 1);
    ZVRPurchaseData counted = paid[0];
    counted.accountId = account; // a row read back names no account
    for (int i = 0; i < moreRefusals; ++i)
        QVERIFY(db().purchases().countRefusal(counted) > 0);
    const int refusalsBefore = rows(account).value(0).refusals;
    QCOMPARE(refusalsBefore, (signedIn ? 0 : 1) + moreRefusals);

    const int verificationsBefore = m_server->requestCount(kPayResult);
    const int downloadsBefore = m_server->requestCount(LoopbackServer::DownloadPath);
    const int overlaysBefore = m_presentation->shown;
    const int alertsBefore = int(alerts().history().size());
    // The book as the shelf lists it.
    std::shared_ptr<ZVRBook> onShelf;
    for (const auto &b : db().queryBooks(0, 1000))
        if (b->bookId == db().queryBookByServerID(kBook, 1)->bookId)
            onShelf = b;
    QVERIFY(onShelf);
    ZVRBookshelfItemView item(QRectF(15, 15, 78, 145));
    item.updateViewContext(onShelf, false);
    QCOMPARE(item.downloadButton()->currentTitle(), QStringLiteral("下载失败"));
    item.handleTap();
    QCOMPARE(m_presentation->shown, overlaysBefore + (overlay ? 1 : 0));
    if (helpSaid) {
        QTRY_COMPARE(alerts().history().size(), alertsBefore + 1);
        QCOMPARE(alerts().topAlert()->message(), ZVRIAPManager::givenUpMessage());
        QVERIFY(alerts().topAlert()->message().contains(QStringLiteral("400-100-2013")));
        QVERIFY(alerts().answer(0));
    } else {
        QTRY_COMPARE(downloadStateOf(kBook), stateAfter);
    }
    QTRY_COMPARE(ZVRDownloadManager::share().downloadingBookID(), qint64(-1));
    QTRY_COMPARE(manager().verificationsInFlight(), 0);
    QTRY_COMPARE(overlays(), 0);
    QCOMPARE(m_server->requestCount(kPayResult) - verificationsBefore, verifications);
    QCOMPARE(m_server->requestCount(LoopbackServer::DownloadPath) - downloadsBefore, downloads);
    if (downloads > 0)
        QCOMPARE(m_server->lastRequest(LoopbackServer::DownloadPath).json().value("receiptData"),
                 QJsonValue(paid[0].receiptData));
    QCOMPARE(downloadStateOf(kBook), stateAfter);
    // One answer at most, never the shelf's "下载失败".
    QCOMPARE(int(alerts().history().size()), alertsBefore + (helpSaid ? 1 : 0));
    for (const auto &record : alerts().history())
        QVERIFY2(record.title != QStringLiteral("下载失败"), qPrintable(record.message));
    // Kept with its receipt: refused, or, with an order, waiting for its confirmation.
    QCOMPARE(rows(account).size(), 1);
    QCOMPARE(rows(account).value(0).refusals, refusalsAfter);
    QCOMPARE(rows(account).value(0).receiptData, paid[0].receiptData);
    ZVRDownloadManager::reset();
}

void TestPurchaseManager::sweptRowAnsweredWhileAPurchaseIsInHand() {
    signIn();
    const QString earlier = unverifiedPurchase(1002, QStringLiteral("老人与海"));
    QVERIFY(!earlier.isEmpty());
    m_notes->notes.clear();

    // A new purchase waits for the user's approval...
    SandboxStore::setPolicy(SandboxStore::Policy::Hold);
    manager().buyBook(1005, 1.99f);
    QTRY_COMPARE(rows(m_account).size(), 2);
    const QString inHand = manager().orderID();
    QVERIFY(!inHand.isEmpty() && inHand != earlier);
    // ...when the sweep's verification of the earlier order comes back.
    manager().verifyOrder();
    QTRY_VERIFY(m_notes->has(ZVRIAPManager::VerifyPurchaseSuccessNotification));
    const QVariantMap swept = m_notes->last(ZVRIAPManager::VerifyPurchaseSuccessNotification).info;
    QCOMPARE(swept.value(ZVRIAPManager::OrderIdKey).toString(), earlier);
    QCOMPARE(swept.value(ZVRIAPManager::BookIdKey).toLongLong(), 1002);
    // The purchase in hand is untouched: its order and its row.
    QCOMPARE(manager().orderID(), inHand);
    QCOMPARE(rows(m_account).size(), 1);
    QCOMPARE(rows(m_account)[0].orderId, inHand);

    m_notes->notes.clear();
    QVERIFY(heldPayments(1));
    platform::PaymentQueue::defaultQueue().resolveHeldPayments(true);
    QTRY_VERIFY(m_notes->has(ZVRIAPManager::VerifyPurchaseSuccessNotification));
    const QVariantMap mine = m_notes->last(ZVRIAPManager::VerifyPurchaseSuccessNotification).info;
    QCOMPARE(mine.value(ZVRIAPManager::OrderIdKey).toString(), inHand);
    QCOMPARE(mine.value(ZVRIAPManager::BookIdKey).toLongLong(), 1005);
    QVERIFY(m_server->ownsBook(m_account, 1002));
    QVERIFY(m_server->ownsBook(m_account, 1005));
    QVERIFY(rows(m_account).isEmpty());
}

void TestPurchaseManager::oldTransactionDuringANewPurchaseKeepsItsOrder() {
    signIn();
    SandboxStore::setPolicy(SandboxStore::Policy::Hold);
    manager().buyBook(1002, 1.99f);
    QTRY_COMPARE(rows(m_account).size(), 1);
    const QString oldOrder = rows(m_account)[0].orderId;
    // The program ends with that payment still waiting; at the next start it waits again.
    restart(SandboxStore::Policy::Hold);
    // A new purchase is in hand when the store approves both payments.
    manager().buyBook(1003, 0.99f);
    QTRY_COMPARE(rows(m_account).size(), 2);
    const QString newOrder = manager().orderID();
    QVERIFY(heldPayments(2));
    platform::PaymentQueue::defaultQueue().resolveHeldPayments(true);
    QTRY_COMPARE(m_notes->names().count(ZVRIAPManager::VerifyPurchaseSuccessNotification), 2);
    QVERIFY(!m_notes->has(ZVRIAPManager::VerifyPurchaseFailedNotification));
    // Each under its own order.
    QMap<QString, qint64> byOrder;
    for (const Note &n : m_notes->notes)
        if (n.name == ZVRIAPManager::VerifyPurchaseSuccessNotification)
            byOrder.insert(n.info.value(ZVRIAPManager::OrderIdKey).toString(),
                           n.info.value(ZVRIAPManager::BookIdKey).toLongLong());
    QCOMPARE(byOrder, (QMap<QString, qint64>{{oldOrder, 1002}, {newOrder, 1003}}));
    for (const QJsonObject &order : m_server->orders())
        QVERIFY(order.value("paid").toBool());
    QVERIFY(m_server->ownsBook(m_account, 1002));
    QVERIFY(m_server->ownsBook(m_account, 1003));
    QVERIFY(rows(m_account).isEmpty());
    QVERIFY(manager().orderID().isEmpty());
}

void TestPurchaseManager::sweepKeepsWhatItCannotVerifyYet() {
    signIn();
    auto add = [&](const QString &order, const QString &receipt, int status,
                   const QString &product) {
        ZVRPurchaseData row;
        row.orderId = order;
        row.receiptData = receipt;
        row.status = status;
        row.accountId = m_account;
        row.productId = product;
        QVERIFY(db().insertPurchaseData(row));
    };
    add("ZO000500", QString(), 2, "zevrin.book.1006"); // payment never reported: dropped
    add("ZO000501", "(null)", 1, "zevrin.book.1005");  // no receipt: dropped
    add(QString(), "UkVD", 1, "zevrin.book.1003");     // no order: kept, not sent
    add("ZO000502", "UkVD", 1, "zevrin.book.1002");    // sent (the server refuses it)
    manager().verifyOrder();
    manager().verifyOrder(); // a second sweep does not send the one in flight again
    QTRY_VERIFY(m_notes->has(ZVRIAPManager::VerifyPurchaseFailedNotification));
    QCOMPARE(m_server->requestCount(kPayResult), 1);
    QCOMPARE(m_server->lastRequest(kPayResult).json().value("order_id").toString(),
             QStringLiteral("ZO000502"));
    QStringList left;
    for (const ZVRPurchaseData &r : rows(m_account))
        left.append(r.orderId + "/" + r.productId);
    QCOMPARE(left, (QStringList{"/zevrin.book.1003", "ZO000502/zevrin.book.1002"}));
}

void TestPurchaseManager::paidPurchaseKeepsItsReceiptWhenItsRowIsGone() {
    signIn();
    SandboxStore::setPolicy(SandboxStore::Policy::Hold);
    manager().buyBook(1002, 1.99f);
    QTRY_COMPARE(rows(m_account).size(), 1);
    // Something took the status-2 row while the payment waited.
    ZVRPurchaseData row = rows(m_account)[0];
    row.accountId = m_account;
    QVERIFY(db().deletePurchaseData(row));
    m_server->inject(kPayResult, Fault::status(503));
    QVERIFY(heldPayments(1));
    platform::PaymentQueue::defaultQueue().resolveHeldPayments(true);
    QTRY_VERIFY(m_notes->has(ZVRIAPManager::VerifyPurchaseFailedNotification));
    // The paid step stored the receipt anew, for the next sweep.
    const QList<ZVRPurchaseData> kept = rows(m_account);
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept[0].orderId, row.orderId);
    QCOMPARE(kept[0].status, 1);
    QCOMPARE(kept[0].receiptData, m_notes->last(ZVRIAPManager::PaySuccessNotification)
                                      .info.value(ZVRIAPManager::ReceiptKey)
                                      .toString());
    manager().verifyOrder();
    QTRY_VERIFY(m_notes->has(ZVRIAPManager::VerifyPurchaseSuccessNotification));
    QVERIFY(m_server->ownsBook(m_account, 1002));
    // The purchase was still the one in hand: announced with its book.
    QCOMPARE(m_notes->last(ZVRIAPManager::VerifyPurchaseSuccessNotification)
                 .info.value(ZVRIAPManager::BookIdKey)
                 .toLongLong(),
             1002);
}

// A payment reported while no purchase is in hand (an earlier run left it) is finished only
// once its receipt is stored where it can deliver the book: with the order that waits for it,
// or, when none does, in a row of its own; a receipt that cannot be stored leaves the
// transaction open for the next start.
void TestPurchaseManager::paidTransactionIsKeptWhateverItsOrders_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("paid under another account") << "other account";
    QTest::newRow("an order already paid and one waiting") << "two orders";
    QTest::newRow("the receipt cannot be stored") << "no table";
}

void TestPurchaseManager::paidTransactionIsKeptWhateverItsOrders() {
    QFETCH(QString, how);
    signIn();
    QString paidEarlier;
    ZVRPurchaseData earlier;
    if (how == "two orders") {
        // An order paid and kept, as an earlier version of the program could leave it beside a
        // second order of the same book (this one pays for no book it keeps a payment of).
        paidEarlier = unverifiedPurchase(1002, QStringLiteral("老人与海"));
        QVERIFY(!paidEarlier.isEmpty());
        earlier = rows(m_account).value(0);
        earlier.accountId = m_account;
        QVERIFY(db().deletePurchaseData(earlier));
    }
    SandboxStore::setPolicy(SandboxStore::Policy::Hold);
    manager().buyBook(1002, 1.99f);
    QVERIFY(heldPayments(1));
    const QString waiting = manager().orderID();
    QVERIFY(!waiting.isEmpty() && waiting != paidEarlier);
    if (how == "two orders")
        QVERIFY(db().insertPurchaseData(earlier));
    // The program ends with the payment waiting; the store approves it meanwhile.
    ZVRIAPManager::reset();
    SandboxStore::setPolicy(SandboxStore::Policy::Approve);
    platform::PaymentQueue::defaultQueue().resolveHeldPayments(true);
    const QString other = m_server->addAccount("other@zevrin.test", "secret", "另一位");
    if (how == "other account") {
        m_account = other;
        signIn();
    }
    m_notes->notes.clear();
    alerts().reset();
    restart(SandboxStore::Policy::Approve);
    if (how == "no table") {
        // The store's report comes later on the main loop; by then nothing can be written.
        QVERIFY(ZVRDataBase::share().updateDB(QStringLiteral("ALTER TABLE ZVRPURCHASEDATA RENAME "
                                                             "TO ZVRPURCHASEDATA_AWAY"),
                                              {}));
        QTRY_VERIFY(m_notes->has(ZVRIAPManager::PaySuccessNotification) ||
                    m_notes->has(ZVRIAPManager::PaySuccessWithoutLoginNotification));
        // Not kept: the transaction stays open and comes back at the next start.
        QCOMPARE(platform::PaymentQueue::defaultQueue().transactions().size(), 1);
        QVERIFY(ZVRDataBase::share().updateDB(QStringLiteral("ALTER TABLE ZVRPURCHASEDATA_AWAY "
                                                             "RENAME TO ZVRPURCHASEDATA"),
                                              {}));
        m_notes->notes.clear();
        restart(SandboxStore::Policy::Approve);
        QTRY_VERIFY(m_notes->has(ZVRIAPManager::VerifyPurchaseSuccessNotification));
        QTRY_VERIFY(platform::PaymentQueue::defaultQueue().transactions().isEmpty());
        QVERIFY(m_server->ownsBook(m_account, 1002));
        return;
    }
    QTRY_VERIFY(platform::PaymentQueue::defaultQueue().transactions().isEmpty());
    if (how == "other account") {
        // No order of this account waits for it: the receipt is kept and delivers the book.
        QTRY_VERIFY(m_notes->has(ZVRIAPManager::PaySuccessWithoutLoginNotification));
        const QVariantMap info =
            m_notes->last(ZVRIAPManager::PaySuccessWithoutLoginNotification).info;
        QCOMPARE(info.value(ZVRIAPManager::BookIdKey).toLongLong(), 1002);
        const QList<ZVRPurchaseData> kept = rows(other);
        QCOMPARE(kept.size(), 1);
        QVERIFY(kept[0].orderId.isEmpty());
        QCOMPARE(kept[0].receiptData, info.value(ZVRIAPManager::ReceiptKey).toString());
        QCOMPARE(ZVRIAPManager::storedReceiptForBook(1002), kept[0].receiptData);
        QCOMPARE(m_server->requestCount(kPayResult), 0);
    } else {
        // The order that waited for a payment takes it; the one paid before keeps its own.
        QTRY_VERIFY(m_notes->has(ZVRIAPManager::VerifyPurchaseSuccessNotification));
        QCOMPARE(m_notes->last(ZVRIAPManager::VerifyPurchaseSuccessNotification)
                     .info.value(ZVRIAPManager::OrderIdKey)
                     .toString(),
                 waiting);
        const QList<ZVRPurchaseData> left = rows(m_account);
        QCOMPARE(left.size(), 1);
        QCOMPARE(left[0].orderId, paidEarlier);
        QVERIFY(m_server->ownsBook(m_account, 1002));
    }
}

void TestPurchaseManager::restore_data() {
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QStringList>("bought");
    QTest::addColumn<QList<qint64>>("owned");
    QTest::addColumn<QStringList>("sent"); // to the server, or to the data source
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("restoredEvent");
    QTest::newRow("owned book left out")
        << true << QStringList{"zevrin.book.1002", "zevrin.book.1003"} << QList<qint64>{1002}
        << QStringList{"zevrin.book.1003"} << QStringList{"您已恢复购买1个产品。"} << true;
    QTest::newRow("an identifier without dots ends the filter")
        << true << QStringList{"nodots", "zevrin.book.1002", "zevrin.book.1003"}
        << QList<qint64>{1002} << QStringList{"zevrin.book.1002", "zevrin.book.1003"}
        << QStringList{"您已恢复购买2个产品。"} << true;
    QTest::newRow("everything owned already")
        << true << QStringList{"zevrin.book.1002"} << QList<qint64>{1002} << QStringList{}
        << QStringList{"您没有可恢复的内容。"} << false;
    QTest::newRow("nothing ever bought")
        << true << QStringList{} << QList<qint64>{} << QStringList{}
        << QStringList{"您没有可恢复的内容。"} << false;
    QTest::newRow("server restores nothing")
        << true << QStringList{"zevrin.book.1099"} << QList<qint64>{}
        << QStringList{"zevrin.book.1099"} << QStringList{"您没有可恢复的产品。"} << false;
    QTest::newRow("without an account")
        << false << QStringList{"zevrin.book.1002", "zevrin.book.1003"} << QList<qint64>{}
        << QStringList{"zevrin.book.1002", "zevrin.book.1003"} << QStringList{} << false;
    QTest::newRow("restore failed") << true << QStringList{"zevrin.book.1002"} << QList<qint64>{}
                                    << QStringList{} << QStringList{"操作已取消"} << false;
}

void TestPurchaseManager::restore() {
    QFETCH(bool, signedIn);
    QFETCH(QStringList, bought);
    QFETCH(QList<qint64>, owned);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, messages);
    QFETCH(bool, restoredEvent);
    setSignedIn(signedIn);
    for (const QString &product : bought)
        SandboxStore::addPastPurchase(product);
    if (QString(QTest::currentDataTag()) == "restore failed")
        SandboxStore::setRestoreFailure(2);
    DataSource source;
    source.owned = owned;
    manager().setDataSource(&source);
    manager().restoreTransactions();
    QCOMPARE(overlays(), 1);
    QTRY_COMPARE(alertMessages(), messages);
    QTRY_COMPARE(overlays(), 0);
    if (signedIn) {
        QStringList toServer;
        if (m_server->requestCount(kRestore) > 0)
            for (const QJsonValue &v :
                 m_server->lastRequest(kRestore).json().value("list").toArray())
                toServer.append(v.toObject().value("productId").toString());
        QCOMPARE(toServer, sent);
        QCOMPARE(source.deliveries, 0);
        // Shown for the store and again for the server.
        QCOMPARE(m_presentation->shown, sent.isEmpty() ? 1 : 2);
        for (const QString &product : sent)
            if (product != "zevrin.book.1099")
                QVERIFY(m_server->ownsBook(m_account, ZVRIAPManager::bookIdOfProduct(product)));
    } else {
        QTRY_COMPARE(source.deliveries, 1);
        QStringList received;
        for (const auto &p : source.received) {
            received.append(p->productId);
            QVERIFY(SandboxStore::verifyReceipt(QByteArray::fromBase64(p->receiptData.toLatin1())));
        }
        QCOMPARE(received, sent);
        QCOMPARE(m_server->requestCount(kRestore), 0);
    }
    QCOMPARE(m_notes->has(ZVRIAPManager::RestoreProductNotification), restoredEvent);
    QCOMPARE(m_notes->has(ZVRIAPManager::PayFailedNotification),
             QString(QTest::currentDataTag()) == "restore failed");
}

// "StoreUserFolder" names where the store keeps the user's purchases (a relative path from the
// home folder); without it the store's own folder in the user's data home.
void TestPurchaseManager::storeUserFolderFromTheConfiguration() {
    QCOMPARE(SandboxStore::userFolder(), m_env->dataHome() + "/zevrin-sandbox-store");
    configure({{"StoreUserFolder", m_env->dataHome() + "/elsewhere"}});
    QCOMPARE(SandboxStore::userFolder(), m_env->dataHome() + "/elsewhere");
    configure({{"StoreUserFolder", "store of mine"}});
    QCOMPARE(SandboxStore::userFolder(), QDir::home().absoluteFilePath("store of mine"));
    configure();
    QCOMPARE(SandboxStore::userFolder(), m_env->dataHome() + "/zevrin-sandbox-store");
}

QTEST_MAIN(TestPurchaseManager)
#include "tst_iapmanager.moc"

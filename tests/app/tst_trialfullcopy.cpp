// The full copy of a trial on the device, as the reading screen's trial bar asks the hub for it:
// the network question, buying a paid book (the sandbox store approves, the loopback web service
// verifies), taking a free one, the sign-in question, the purchase notifications, and the steps
// that replace the trial by its full copy. Real SQLite file, real archives and covers on disk,
// real HTTP downloads.

#include "Logic/Hub/ZVRTrialFullCopy.h"
#include "Logic/Reading/ZVRTrialBar.h"
#include "Logic/Store/ZVRPurchaseDelivery.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRBookDownload.h"
#include "Models/ZVRCurrentBookState.h"
#include "Platform/Folders.h"
#include "Platform/NotificationCenter.h"
#include "Platform/PaymentQueue.h"
#include "Platform/SandboxStore.h"
#include "Platform/UserDefaults.h"
#include "Platform/ui/AlertCenter.h"
#include "Platform/ui/PaymentConfirmationDialog.h"
#include "Platform/ui/Window.h"
#include "Services/ZVRDownloadManager.h"
#include "Services/ZVRIAPManager.h"
#include "Services/ZVRKeptReceipts.h"
#include "Utils/ZVRCommon.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRFileManager.h"
#include "Utils/ZVRIAPServer.h"
#include "Utils/ZVRPlistUtil.h"
#include "Utils/ZVRSharedValues.h"

#include "support/LoopbackServer.h"
#include "support/TestEnvironment.h"
#include "support/ZipBuilder.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using platform::SandboxStore;
using platform::ui::AlertCenter;
using zvrtest::LoopbackServer;

namespace {

const QByteArray kKey = "trial-full-copy-receipt-key";
const QString kOrder = QStringLiteral("/PayService.svc/order");
const QString kProduct = QStringLiteral("/PayService.svc/GetIOSProductByBookId");

// Demo catalogue books: free, paid, discounted to a price, discounted to nothing.
constexpr qint64 kFree = 1001;
constexpr qint64 kPaid = 1002;
constexpr qint64 kDiscounted = 1003;
constexpr qint64 kFreeForAWhile = 1004;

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

QByteArray archiveOf(const zvrtest::ServerBook &book, int type) {
    const qint64 serverId = book.id;
    zvrtest::ZipBuilder zip;
    zip.addFile(QStringLiteral("b%1zh.epub").arg(serverId), QByteArray(3000 + type, 'z'));
    zip.addFile(QStringLiteral("b%1en.epub").arg(serverId), QByteArray(3000 + type, 'e'));
    return zip.toBytes();
}

QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Notifications of the given names, in order.
class Recorder : public QObject {
public:
    explicit Recorder(const QStringList &names) {
        for (const QString &name : names)
            platform::NotificationCenter::defaultCenter().addObserver(
                this, name, [this](const platform::Notification &n) { posted << n.name; });
    }
    QStringList posted;
};

} // namespace

class TestTrialFullCopy : public QObject {
    Q_OBJECT

    std::unique_ptr<zvrtest::TestEnvironment> m_env;
    std::unique_ptr<LoopbackServer> m_server;
    std::unique_ptr<platform::ui::Window> m_window;
    std::unique_ptr<ZVRTrialFullCopy> m_copy;
    platform::ui::PaymentConfirmationDialog m_dialog;
    QString m_account;

    ZVRDBAction &db() { return ZVRDBAction::sharedDBAction(); }
    AlertCenter &alerts() { return AlertCenter::shared(); }

    void signIn(bool in) {
        auto &d = platform::UserDefaults::standard();
        if (in) {
            d.setObject("accountID", m_account);
            d.setObject("sessionID", m_server->createSession(m_account));
        } else {
            d.removeObjectForKey("sessionID");
            d.setObject("accountID", "0");
        }
    }
    static void setNetwork(int status) { ZVRSharedValues::shared().currentNetworkStatus = status; }

    // A downloaded trial of the server book on the device, as the detail page left it: its
    // record, price row, archive, cover and reading state.
    qint64 storeTrial(qint64 serverId) {
        const zvrtest::ServerBook sb = m_server->book(serverId);
        ZVRBook book;
        book.bookId = db().getMaxBookID() + 1;
        book.bookServerId = serverId;
        book.bookType = 2;
        book.bookChineseTitle = sb.title;
        book.bookEnglishTitle = sb.englishTitle;
        book.bookPriceUSD = sb.priceUSD;
        book.bookPriceRMB = sb.priceRMB;
        book.discountType = sb.discountType;
        book.discountPriceUSD = sb.discountPriceUSD;
        book.discountPriceRMB = sb.discountPriceRMB;
        if (!db().saveBook(book))
            return -1;
        const QByteArray zip = m_server->bookArchive(serverId, 2);
        const QString folder = ZVRFileManager::getBookSavePath(book.bookId);
        platform::Folders::writeFileAtomically(folder + QStringLiteral("/%1.zip").arg(book.bookId),
                                               zip, true);
        platform::Folders::writeFileAtomically(folder + QStringLiteral("/%1Image").arg(book.bookId),
                                               "cover of the trial " + QByteArray::number(serverId),
                                               true);
        db().updateBookDownloadFinish(book.bookId, double(zip.size()));
        ZVRCurrentBookState state;
        state.bookId = book.bookId;
        state.serverBookId = serverId;
        state.accountId = platform::UserDefaults::standard().stringForKey("accountID");
        if (state.accountId.isEmpty())
            state.accountId = "0";
        state.languageType = 1;
        state.readSchedule = 0.5f;
        state.lastOprationTime = ZVRCommon::currentTimeStr();
        db().saveCurrentState(state);
        return book.bookId;
    }

    int downloads() const { return m_server->requestCount(LoopbackServer::DownloadPath); }
    std::shared_ptr<ZVRBook> fullCopy(qint64 serverId) {
        return db().queryBookByServerID(serverId, 1);
    }
    int stateOf(const std::shared_ptr<ZVRBook> &b) {
        const auto stored = b ? db().queryBookByID(b->bookId) : nullptr;
        return stored && stored->bookDownload ? stored->bookDownload->downloadState : -1;
    }
    // The full copy replaced the trial: its record (the next id), prices, the download finished
    // with the server's full archive, the trial's cover, and nothing of the trial left.
    void verifyReplaced(qint64 trialId, qint64 serverId, qint64 expectedId) {
        const auto full = fullCopy(serverId);
        QVERIFY(full);
        QCOMPARE(full->bookId, expectedId);
        QCOMPARE(full->bookChineseTitle, m_server->book(serverId).title);
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(full), 4, 10000);
        const QString folder = ZVRFileManager::getCachesDir() + QStringLiteral("/books/");
        QCOMPARE(fileBytes(folder + QStringLiteral("%1/%1.zip").arg(expectedId)),
                 m_server->bookArchive(serverId, 1));
        QCOMPARE(fileBytes(folder + QStringLiteral("%1/%1Image").arg(expectedId)),
                 "cover of the trial " + QByteArray::number(serverId));
        const auto prices = db().getBookPrice(*full);
        QCOMPARE(prices->bookPriceUSD, m_server->book(serverId).priceUSD);
        QVERIFY(!db().queryBookByID(trialId));
        QVERIFY(!QDir(folder + QString::number(trialId)).exists());
        QVERIFY(!db().queryBookState(trialId,
                                     platform::UserDefaults::standard().stringForKey("accountID")));
        const auto state = db().queryBookState(
            expectedId, platform::UserDefaults::standard().stringForKey("accountID"));
        QVERIFY(state);
        QCOMPARE(state->bookId, expectedId);
    }

private slots:
    void init() {
        m_env = std::make_unique<zvrtest::TestEnvironment>();
        m_server = std::make_unique<LoopbackServer>();
        QVERIFY(zvrtest::startAsWebService(*m_server));
        m_server->addDemoCatalogue(archiveOf);
        m_server->setReceiptKey(kKey);
        m_account = m_server->addAccount("reader@zevrin.test", "secret", "读者");
        QVERIFY(m_server->writeStoreProductsCatalogue(m_env->root() + "/products.json"));
        writeUserConfig({{"ServerHost", m_server->baseUrl()},
                         {"StoreProductsFile", "products.json"},
                         {"StoreReceiptKey", QString::fromLatin1(kKey)}});
        ZVRIAPServer::configureStoreFromSettings();
        SandboxStore::setConfirmation(&m_dialog);
        SandboxStore::setPolicy(SandboxStore::Policy::Approve);
        m_window = std::make_unique<platform::ui::Window>();
        m_window->makeKeyAndVisible();
        db().startMergeData();
        ZVRIAPManager::shareInstance();
        m_copy = std::make_unique<ZVRTrialFullCopy>();
        // As the hub binds them.
        for (const QString &name : {ZVRIAPManager::VerifyPurchaseSuccessNotification,
                                    ZVRIAPManager::PaySuccessWithoutLoginNotification})
            platform::NotificationCenter::defaultCenter().addObserver(
                m_copy.get(), name, [this](const platform::Notification &n) {
                    m_copy->paySucess(n.userInfo.value(ZVRIAPManager::BookIdKey).toLongLong(),
                                      n.userInfo.value(ZVRIAPManager::ReceiptKey).toString());
                });
        alerts().reset();
    }

    void cleanup() {
        m_copy.reset();
        ZVRIAPManager::reset();
        ZVRDownloadManager::reset();
        m_window.reset();
        m_server.reset();
        zvrtest::forgetWebService();
        SandboxStore::configure({});
        m_env.reset();
    }

    void stepByNetwork_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("step");
        QTest::newRow("none") << 0 << int(ZVRTrialFullCopy::Step::NetworkAlert);
        QTest::newRow("mobile data") << 1 << int(ZVRTrialFullCopy::Step::AskMobileData);
        QTest::newRow("Wi-Fi") << 2 << int(ZVRTrialFullCopy::Step::Go);
        QTest::newRow("unknown") << 7 << int(ZVRTrialFullCopy::Step::NetworkAlert);
    }
    void stepByNetwork() {
        QFETCH(int, status);
        QFETCH(int, step);
        QCOMPARE(int(ZVRTrialFullCopy::stepFor(status)), step);
    }

    void price_data() {
        QTest::addColumn<double>("usd");
        QTest::addColumn<int>("discountType");
        QTest::addColumn<double>("discountUsd");
        QTest::addColumn<double>("price");
        QTest::newRow("free") << 0.0 << 0 << 0.0 << 0.0;
        QTest::newRow("paid") << 1.99 << 0 << 0.0 << 1.99;
        QTest::newRow("discounted") << 2.99 << 1 << 0.99 << 0.99;
        QTest::newRow("discounted to nothing is free") << 0.99 << 1 << 0.0 << 0.0;
        QTest::newRow("no discount: its discount price is not asked") << 1.99 << 0 << 0.5 << 1.99;
        QTest::newRow("a negative price is free") << -1.0 << 0 << 0.0 << 0.0;
    }
    void price() {
        QFETCH(double, usd);
        QFETCH(int, discountType);
        QFETCH(double, discountUsd);
        QFETCH(double, price);
        ZVRBook book;
        book.bookPriceUSD = usd;
        book.discountType = discountType;
        book.discountPriceUSD = discountUsd;
        QCOMPARE(ZVRTrialFullCopy::fullCopyPrice(book), price);
    }

    // The trial bar's request, by network, account and price: what is asked, bought, stored and
    // downloaded.
    void trialBar_data() {
        QTest::addColumn<qint64>("serverId");
        QTest::addColumn<int>("network");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("answer"); // to the mobile-data question; -1 none asked
        QTest::addColumn<QString>("outcome");
        QTest::newRow("free, signed in, Wi-Fi") << kFree << 2 << true << -1 << "taken";
        QTest::newRow("free, signed in, mobile data, 继续") << kFree << 1 << true << 0 << "taken";
        QTest::newRow("free for a while, signed in")
            << kFreeForAWhile << 2 << true << -1 << "taken";
        QTest::newRow("free, mobile data, 取消") << kFree << 1 << true << 1 << "nothing";
        QTest::newRow("free, signed out: sign in first") << kFree << 2 << false << -1 << "login";
        QTest::newRow("offline") << kPaid << 0 << true << -1 << "network alert";
        QTest::newRow("paid, signed in: bought, verified, taken")
            << kPaid << 2 << true << -1 << "bought";
        QTest::newRow("discounted, signed in, mobile data, 继续")
            << kDiscounted << 1 << true << 0 << "bought";
        QTest::newRow("paid, signed out: bought, taken with the receipt")
            << kPaid << 2 << false << -1 << "bought";
    }

    void trialBar() {
        QFETCH(qint64, serverId);
        QFETCH(int, network);
        QFETCH(bool, signedIn);
        QFETCH(int, answer);
        QFETCH(QString, outcome);
        signIn(signedIn);
        setNetwork(network);
        const qint64 trial = storeTrial(serverId);
        QVERIFY(trial > 0);
        const qint64 next = db().getMaxBookID() + 1;
        Recorder posted({"RefreshBook", "ShowLoginViewEvent"});

        m_copy->buyOrDownloadOfficialBook(trial);
        QCOMPARE(m_copy->trialBookId(), trial);
        if (network == 1) {
            auto *question = alerts().topAlert();
            QVERIFY(question);
            QCOMPARE(question->title(), ZVRTrialFullCopy::MobileDataQuestion);
            QCOMPARE(question->tag(), ZVRTrialFullCopy::kMobileDataAlertTag);
            QCOMPARE(question->buttonTitles(), (QStringList{"继续", "取消"}));
            // A second tap while it is open asks nothing more.
            m_copy->buyOrDownloadOfficialBook(trial);
            QCOMPARE(alerts().history().size(), 1);
            QVERIFY(alerts().answer(answer == 0 ? "继续" : "取消"));
        }

        if (outcome == "nothing" || outcome == "network alert") {
            if (outcome == "network alert") {
                QCOMPARE(alerts().history().last().title, ZVRTrialFullCopy::NoNetworkMessage);
                QCOMPARE(alerts().history().last().buttons, QStringList{"确定"});
            }
            QVERIFY(posted.posted.isEmpty());
        } else if (outcome == "login") {
            QCOMPARE(alerts().history().last().title, ZVRTrialFullCopy::LoginQuestion);
            QCOMPARE(alerts().history().last().tag, ZVRTrialFullCopy::kLoginAlertTag);
            QCOMPARE(alerts().history().last().buttons, (QStringList{"取消", "登录"}));
            QVERIFY(alerts().answer("登录"));
            QCOMPARE(posted.posted, QStringList{"ShowLoginViewEvent"});
        } else if (outcome == "taken") {
            verifyReplaced(trial, serverId, next);
            QCOMPARE(downloads(), 1);
            QCOMPARE(posted.posted, network == 1 ? QStringList{"RefreshBook"} : QStringList());
        } else if (outcome == "bought") {
            // Nothing is stored until the purchase went through.
            QVERIFY(!fullCopy(serverId));
            QTRY_COMPARE_WITH_TIMEOUT(fullCopy(serverId) != nullptr, true, 10000);
            verifyReplaced(trial, serverId, next);
            QCOMPARE(m_server->requestCount(kOrder), signedIn ? 1 : 0);
            const auto download = m_server->lastRequest(LoopbackServer::DownloadPath).json();
            QCOMPARE(download.contains("receiptData") &&
                         !download.value("receiptData").toString().isEmpty(),
                     !signedIn);
            if (signedIn)
                QVERIFY(m_server->ownsBook(m_account, serverId));
            QCOMPARE(downloads(), 1);
        }
        if (outcome != "taken" && outcome != "bought") {
            // The trial is untouched and nothing was stored or fetched.
            QVERIFY(db().queryBookByID(trial));
            QVERIFY(!fullCopy(serverId));
            QVERIFY(QFile::exists(ZVRFileManager::getBookSavePath(trial) +
                                  QStringLiteral("/%1.zip").arg(trial)));
            QCOMPARE(downloads(), 0);
            QCOMPARE(m_server->requestCount(kOrder), 0);
        }
    }

    // A full copy already on the device (downloading or downloaded) is not fetched again: not
    // by the trial bar, not by a purchase notification, not by a second tap.
    void fullCopyOnTheDeviceIsNotFetchedTwice_data() {
        QTest::addColumn<QString>("road");
        QTest::newRow("trial bar") << "trial bar";
        QTest::newRow("purchase verified") << "verified";
        QTest::newRow("paid without an account") << "without login";
        QTest::newRow("second tap") << "second tap";
    }
    void fullCopyOnTheDeviceIsNotFetchedTwice() {
        QFETCH(QString, road);
        signIn(road != "without login");
        setNetwork(2);
        const qint64 trial = storeTrial(kFree);
        if (road == "second tap") {
            // The first tap took the full copy and the trial is gone; the reader asks again
            // for the id it still knows.
            m_copy->buyOrDownloadOfficialBook(trial);
            QVERIFY(m_server->waitForRequests(LoopbackServer::DownloadPath, 1));
            m_copy->buyOrDownloadOfficialBook(trial);
            QCOMPARE(m_copy->downloadBook(trial, QString()), qint64(-1));
            QTRY_COMPARE(stateOf(fullCopy(kFree)), 4);
            QCOMPARE(downloads(), 1);
            QCOMPARE(db().getMaxBookID(), trial + 1);
            return;
        }
        // A second trial record of the same book stands for a trial left beside its full copy.
        const qint64 trial2 = storeTrial(kFree);
        QVERIFY(m_copy->downloadBook(trial, QString()) > 0);
        QVERIFY(m_server->waitForRequests(LoopbackServer::DownloadPath, 1));
        const qint64 fullId = fullCopy(kFree)->bookId;
        if (road == "trial bar") {
            m_copy->buyOrDownloadOfficialBook(trial2);
        } else {
            platform::NotificationCenter::defaultCenter().post(
                road == "verified" ? ZVRIAPManager::VerifyPurchaseSuccessNotification
                                   : ZVRIAPManager::PaySuccessWithoutLoginNotification,
                QVariant(),
                QVariantMap{{ZVRIAPManager::BookIdKey, kFree},
                            {ZVRIAPManager::ReceiptKey, QStringLiteral("cmVjZWlwdA==")}});
        }
        QTRY_COMPARE(stateOf(fullCopy(kFree)), 4);
        QCOMPARE(fullCopy(kFree)->bookId, fullId);
        QCOMPARE(downloads(), 1);
        QVERIFY(db().queryBookByID(trial2)); // left as it was
    }

    // A purchase notification for a book that is neither a trial nor a full copy here is not
    // the trial's to take: paySucess says so (the hub then delivers it, below).
    void purchaseOfABookNotOnTheDeviceIsNotTheTrials() {
        signIn(true);
        const qint64 max = db().getMaxBookID();
        platform::NotificationCenter::defaultCenter().post(
            ZVRIAPManager::VerifyPurchaseSuccessNotification, QVariant(),
            QVariantMap{{ZVRIAPManager::BookIdKey, kPaid}});
        QVERIFY(!m_copy->paySucess(kPaid, QString()));
        QVERIFY(!m_copy->paySucess(0, QString()));
        QCOMPARE(db().getMaxBookID(), max);
        QCOMPARE(downloads(), 0);
    }

    // The trial bar never pays twice: a receipt stored on this device (the book never came), or a
    // book the signed-in account owns already (its confirmation came, the book did not), fetches
    // the full copy with no payment.
    void trialBarNeverPaysTwice_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("a stored receipt") << false;
        QTest::newRow("owned by the account") << true;
    }
    void trialBarNeverPaysTwice() {
        QFETCH(bool, signedIn);
        signIn(signedIn);
        setNetwork(2);
        const qint64 trial = storeTrial(kPaid);
        const qint64 next = db().getMaxBookID() + 1;
        QString receipt;
        if (signedIn) {
            m_server->grantBook(m_account, kPaid);
        } else {
            const QString product = LoopbackServer::productIdForBook(kPaid);
            receipt = QString::fromLatin1(LoopbackServer::makeReceipt(kKey, product, "T-5"));
            QVERIFY(ZVRIAPManager::keepReceipt(product, receipt));
        }
        SandboxStore::setPolicy(SandboxStore::Policy::Cancel); // a dialog would cancel
        m_copy->buyOrDownloadOfficialBook(trial);
        QTRY_VERIFY(fullCopy(kPaid)); // signed in: once the account's ownership is known
        verifyReplaced(trial, kPaid, next);
        QCOMPARE(m_server->requestCount(kOrder), 0);
        QCOMPARE(m_server->requestCount(QStringLiteral("/PayService.svc/IosProduct")), 0);
        QVERIFY(platform::PaymentQueue::defaultQueue().transactions().isEmpty());
        const QJsonObject sent = m_server->lastRequest(LoopbackServer::DownloadPath).json();
        QCOMPARE(sent.contains("receiptData"), !signedIn);
        if (!signedIn)
            QCOMPARE(sent.value("receiptData").toString(), receipt);
    }

    // The trial bar offers the full copy only while it is not paid: a receipt kept on this
    // device (the web service did not confirm it yet, or the book did not come) or a full copy
    // on the device reads as bought, never as an offer to pay again; and its button always
    // leads somewhere or is not offered: a download under way takes no press, a downloaded copy
    // is opened.
    void trialBarSaysWhenTheFullCopyIsPaid_data() {
        QTest::addColumn<QString>("paid"); // "no", "receipt", or a stored full copy's state
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("press");
        const QString offer = QStringLiteral("当前为试读，购买本书只需");
        const QString bought = QStringLiteral("当前为试读，全书已购买");
        const QString downloaded = QStringLiteral("当前为试读，全书已下载");
        const int ask = int(ZVRTrialBar::Press::AskToFetch);
        const int none = int(ZVRTrialBar::Press::None);
        const int read = int(ZVRTrialBar::Press::ReadFullCopy);
        QTest::newRow("not paid") << "no" << offer << "点击获取" << ask;
        QTest::newRow("receipt kept") << "receipt" << bought << "下载" << ask;
        QTest::newRow("full copy waiting") << "1" << bought << "下载中" << none;
        QTest::newRow("full copy downloading") << "2" << bought << "下载中" << none;
        QTest::newRow("full copy paused") << "3" << bought << "下载" << ask;
        QTest::newRow("full copy failed") << "7" << bought << "下载" << ask;
        QTest::newRow("full copy downloaded") << "4" << downloaded << "阅读全书" << read;
        QTest::newRow("full copy unpacked") << "6" << downloaded << "阅读全书" << read;
    }
    void trialBarSaysWhenTheFullCopyIsPaid() {
        QFETCH(QString, paid);
        QFETCH(QString, text);
        QFETCH(QString, button);
        QFETCH(int, press);
        const qint64 trial = storeTrial(kPaid);
        if (paid == "receipt") {
            const QString product = LoopbackServer::productIdForBook(kPaid);
            QVERIFY(ZVRIAPManager::keepReceipt(
                product, QString::fromLatin1(LoopbackServer::makeReceipt(kKey, product, "T-9"))));
        } else if (paid != "no") {
            ZVRBook full;
            full.bookId = db().getMaxBookID() + 1;
            full.bookServerId = kPaid;
            full.bookType = 1;
            QVERIFY(db().saveBook(full));
            QVERIFY(db().updateBookDownloadState(full.bookId, paid.toInt()));
        }
        const ZVRTrialBar bar = ZVRTrialBar::forTrial(*db().queryBookByID(trial));
        QCOMPARE(bar.text, text);
        QCOMPARE(bar.button, button);
        QCOMPARE(int(bar.press), press);
        QCOMPARE(bar.enabled(), press != int(ZVRTrialBar::Press::None));
    }

    // The trial bar's request for a book paid on this device whose copy is not here: what the
    // device keeps of the payment decides, never a new payment. Waiting, the full copy comes
    // with the receipt; refused at its download in this run, the web service is asked again by
    // one download with the receipt; withdrawn, the withdrawal is said and nothing is fetched.
    void theHubNeverPaysForABookPaidHere_data() {
        QTest::addColumn<QString>("kept");
        QTest::newRow("waiting") << "waiting";
        QTest::newRow("refused at its download") << "refused";
        QTest::newRow("withdrawn") << "withdrawn";
    }
    void theHubNeverPaysForABookPaidHere() {
        QFETCH(QString, kept);
        signIn(false);
        setNetwork(2);
        m_server->setReceiptKey(kKey);
        const qint64 trial = storeTrial(kPaid);
        const QString product = LoopbackServer::productIdForBook(kPaid);
        const QString receipt =
            QString::fromLatin1(LoopbackServer::makeReceipt(kKey, product, "T-45"));
        QVERIFY(ZVRIAPManager::keepReceipt(product, receipt));
        if (kept == "refused")
            QCOMPARE(ZVRKeptReceipts::countDownloadRefusal(receipt), 1);
        else if (kept == "withdrawn")
            ZVRKeptReceipts::noteWithdrawn(kPaid, 18);

        m_copy->buyOrDownloadOfficialBook(trial);
        if (kept == "withdrawn") {
            QCOMPARE(alerts().history().last().title,
                     QStringLiteral("该图书已下架，请您浏览其它图书"));
            QCOMPARE(downloads(), 0);
            QVERIFY(!fullCopy(kPaid));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(stateOf(fullCopy(kPaid)), 4, 10000);
            QCOMPARE(downloads(), 1);
            QCOMPARE(
                m_server->lastRequest(LoopbackServer::DownloadPath).json().value("receiptData"),
                QJsonValue(receipt));
        }
        QCOMPARE(m_server->requestCount(kOrder), 0);
        QCOMPARE(m_server->requestCount(QStringLiteral("/PayService.svc/IosProduct")), 0);
    }

    // The trial bar's request for a book whose full copy is already on the device: downloaded,
    // it is opened (no network needed, nothing fetched); paused or failed, its download goes on;
    // under way, nothing happens twice.
    void trialBarRequestWithTheFullCopyOnTheDevice_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("network");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("downloaded, offline") << 4 << 0 << "opened";
        QTest::newRow("downloaded, Wi-Fi") << 4 << 2 << "opened";
        QTest::newRow("unpacked") << 6 << 2 << "opened";
        QTest::newRow("paused") << 3 << 2 << "downloaded";
        QTest::newRow("failed") << 7 << 2 << "downloaded";
        QTest::newRow("failed, offline") << 7 << 0 << "network alert";
        QTest::newRow("downloading") << 2 << 2 << "nothing";
    }
    void trialBarRequestWithTheFullCopyOnTheDevice() {
        QFETCH(int, state);
        QFETCH(int, network);
        QFETCH(QString, outcome);
        signIn(true);
        setNetwork(network);
        m_server->grantBook(m_account, kPaid);
        const qint64 trial = storeTrial(kPaid);
        ZVRBook full;
        full.bookId = db().getMaxBookID() + 1;
        full.bookServerId = kPaid;
        full.bookType = 1;
        QVERIFY(db().saveBook(full));
        QVERIFY(db().updateBookDownloadState(full.bookId, state));
        QList<QVariant> opened;
        QObject observer;
        platform::NotificationCenter::defaultCenter().addObserver(
            &observer, QStringLiteral("StartReadingEvent"),
            [&opened](const platform::Notification &n) { opened << n.object; });

        m_copy->buyOrDownloadOfficialBook(trial);
        if (outcome == "opened") {
            QCOMPARE(opened.size(), 1);
            QCOMPARE(opened[0].toMap().value("bookID").toString(), QString::number(full.bookId));
            QVERIFY(alerts().history().isEmpty());
        } else if (outcome == "downloaded") {
            QTRY_COMPARE_WITH_TIMEOUT(stateOf(fullCopy(kPaid)), 4, 10000);
            QCOMPARE(fullCopy(kPaid)->bookId, full.bookId);
            QCOMPARE(downloads(), 1);
        } else if (outcome == "network alert") {
            QCOMPARE(alerts().history().last().title, ZVRTrialFullCopy::NoNetworkMessage);
        }
        if (outcome != "opened")
            QVERIFY(opened.isEmpty());
        if (outcome != "downloaded") {
            QTest::qWait(50);
            QCOMPARE(downloads(), 0);
            QCOMPARE(stateOf(fullCopy(kPaid)), state);
        }
        // Nothing is bought, the trial stays, no second full copy is made.
        QCOMPARE(m_server->requestCount(kOrder), 0);
        QVERIFY(db().queryBookByID(trial));
        QCOMPARE(db().getMaxBookID(), full.bookId);
    }

    // A purchase that goes through while the reader shows the trial: the reader is closed first
    // (it saves its place), and the trial is replaced on the next turn, not under it.
    void purchaseWhileTheTrialIsOpenClosesTheReaderFirst() {
        signIn(false);
        setNetwork(2);
        const qint64 trial = storeTrial(kPaid);
        const qint64 next = db().getMaxBookID() + 1;
        QList<qint64> closed;
        bool trialThereWhenClosed = false;
        m_copy->setReaderCloser([&](qint64 id) {
            closed << id;
            trialThereWhenClosed = db().queryBookByID(id) != nullptr;
            return true;
        });
        platform::NotificationCenter::defaultCenter().post(
            ZVRIAPManager::PaySuccessWithoutLoginNotification, QVariant(),
            QVariantMap{{ZVRIAPManager::BookIdKey, kPaid},
                        {ZVRIAPManager::ReceiptKey,
                         QString::fromLatin1(LoopbackServer::makeReceipt(
                             kKey, LoopbackServer::productIdForBook(kPaid), "T-6"))}});
        QCOMPARE(closed, QList<qint64>{trial});
        QVERIFY(trialThereWhenClosed);
        QVERIFY(db().queryBookByID(trial)); // still there in this turn
        QVERIFY(!fullCopy(kPaid));
        QTRY_VERIFY(fullCopy(kPaid)); // on the next turn
        verifyReplaced(trial, kPaid, next);
        m_copy->setReaderCloser({});
    }

    // A paid book with no copy on the device and no page to take it comes to the shelf: its
    // record from the server, its download with the receipt. Receipts kept without their book
    // (the program stopped in between) are delivered once the network is there, once.
    void paidBookWithoutACopyIsDelivered_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("a payment reported") << "deliver";
        QTest::newRow("a receipt kept from before") << "stored";
    }
    void paidBookWithoutACopyIsDelivered() {
        QFETCH(QString, how);
        signIn(false);
        setNetwork(2);
        const QString product = LoopbackServer::productIdForBook(kPaid);
        const QString receipt =
            QString::fromLatin1(LoopbackServer::makeReceipt(kKey, product, "T-7"));
        QVERIFY(ZVRIAPManager::keepReceipt(product, receipt));
        ZVRPurchaseDelivery delivery;
        QSignalSpy delivered(&delivery, &ZVRPurchaseDelivery::delivered);
        if (how == "deliver")
            delivery.deliver(kPaid, receipt);
        else
            delivery.deliverStoredPurchases();
        QVERIFY(delivery.isDelivering(kPaid));
        QTRY_COMPARE(delivered.count(), 1);
        const auto full = fullCopy(kPaid);
        QVERIFY(full);
        QCOMPARE(delivered.first().at(1).toLongLong(), full->bookId);
        QCOMPARE(full->bookChineseTitle, m_server->book(kPaid).title);
        QTRY_COMPARE_WITH_TIMEOUT(stateOf(full), 4, 10000);
        QCOMPARE(m_server->lastRequest(LoopbackServer::DownloadPath).json().value("receiptData"),
                 QJsonValue(receipt));
        QVERIFY(ZVRIAPManager::storedReceiptForBook(kPaid).isNull());
        // Once: neither a second report nor a second sweep takes it again.
        delivery.deliver(kPaid, receipt);
        delivery.deliverStoredPurchases();
        QVERIFY(!delivery.isDelivering(kPaid));
        QCOMPARE(downloads(), 1);
        QCOMPARE(db().queryBookByServerID(kPaid, 1)->bookId, full->bookId);
    }
};

QTEST_MAIN(TestTrialFullCopy)
#include "tst_trialfullcopy.moc"

// The purchased-books screen's logic against the loopback web service, the real store, the real
// download queue and the sandbox store: the signed-in list (split, filter, more pages, removed
// books), the signed-out restore (rows by product, downloads with their receipts), the items'
// states, taking a book once, and the silent re-login.

#include "Logic/Setting/ZVRAccountKeeper.h"
#include "Logic/Store/ZVRCogradientModel.h"
#include "Models/Requests/ZVRBookState.h"
#include "Models/Requests/ZVRUpdateBook.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRBookDownload.h"
#include "Models/ZVRRestoreProduct.h"
#include "Platform/Keychain.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Reachability.h"
#include "Platform/SandboxStore.h"
#include "Platform/UserDefaults.h"
#include "Platform/ui/AlertCenter.h"
#include "Platform/ui/PaymentConfirmationDialog.h"
#include "Platform/ui/Window.h"
#include "Services/ZVRDownloadManager.h"
#include "Services/ZVRIAPManager.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVREventManager.h"
#include "Utils/ZVRIAPServer.h"
#include "Utils/ZVRPlistUtil.h"
#include "Utils/ZVRSharedValues.h"
#include "support/LoopbackServer.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QJsonArray>
#include <QTest>

#include <algorithm>

using platform::SandboxStore;
using platform::ui::AlertCenter;
using zvrtest::Fault;
using zvrtest::LoopbackServer;

namespace {

// Drives ZVRCogradientModel through Qt Test against a loopback server that plays the web service.
// init builds a fresh environment, starts the server with a demo catalogue, a receipt key and a
// store products file, and writes those into the user Info plist before the store reads its
// settings. It then marks the network online and adds one account; cleanup undoes this in reverse.
// Each test grants books or reading states on the server, signs in through user defaults, shows a
// model, and checks its lists, item contents, alerts, the server's request log and download states
// in the shared database.
const QByteArray kKey = "cogradient-test-receipt-key";
// Request paths used only to count and inspect what the server received; they are never called
// directly.
const QString kBought = QStringLiteral("/Congradient.svc/CongradientUserInfo");
const QString kLogin = QStringLiteral("/AccountService.svc/Login");
const QString kBookDetail = QStringLiteral("/SearchService.svc/BookDetail");
// Alert titles compared against the top alert in the network rows of
// itemAsksOnMobileDataAndSavesFirst.
const QString kMobileData = QStringLiteral("检测到您正在使用3G网络，需要继续下载吗？");
const QString kNoNetwork = QStringLiteral("当前网络连接失败！请检查你的网络状态");

// Archive bytes served for a catalogue book, sized so each book and type differ: book 1002, type 1
// gives 1024 + 2*8 + 1 = 1041 bytes of 'z'.
QByteArray archiveOf(const zvrtest::ServerBook &book, int type) {
    return QByteArray(1024 + int(book.id % 100) * 8 + type, 'z');
}

// Every value is written as a plist string, and keys and values are HTML-escaped so a URL with &
// or < cannot break the XML. Truncate replaces any Info plist left from an earlier test.
void writeUserConfig(const QVariantMap &values) {
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist "
                                 "version=\"1.0\">\n<dict>\n");
    for (auto it = values.begin(); it != values.end(); ++it)
        xml += QStringLiteral("<key>%1</key><string>%2</string>\n")
                   .arg(it.key().toHtmlEscaped(), it.value().toString().toHtmlEscaped());
    xml += QStringLiteral("</dict>\n</plist>\n");
    QFile f(ZVRPlistUtil::userPlistPath(QStringLiteral("Info")));
    // QVERIFY here only returns from this helper on failure.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(xml.toUtf8());
}

// Titles of every alert shown so far, in history order, so a test can check that an alert appeared
// even after another one replaced it.
QStringList alertTitles() {
    QStringList out;
    for (const auto &r : AlertCenter::shared().history())
        out.append(r.title);
    return out;
}

// Returns -1 both when no book has this local id and when the book has no download record, so a
// deleted copy never reads as a real state.
int downloadState(qint64 bookId) {
    const auto b = ZVRDBAction::sharedDBAction().queryBookByID(bookId);
    return b && b->bookDownload ? b->bookDownload->downloadState : -1;
}

} // namespace

// One instance runs every private slot, and init and cleanup rebuild the server, environment and
// window around each test, so no server state carries from one test into the next.
class TestCogradient : public QObject {
    Q_OBJECT

    std::unique_ptr<zvrtest::TestEnvironment> m_env;
    std::unique_ptr<LoopbackServer> m_server;
    std::unique_ptr<platform::ui::Window> m_window;
    // The sandbox store is given this dialog's address in init, so it must live as long as the
    // test object.
    platform::ui::PaymentConfirmationDialog m_dialog;
    // Account id returned by the server in init; signIn and all grants use it.
    QString m_account;

    ZVRDBAction &db() { return ZVRDBAction::sharedDBAction(); }

    // Signs in as the model sees it: the account id, plus a session the loopback server created
    // for that account, so the list request carries a cookie the server accepts.
    void signIn() {
        auto &d = platform::UserDefaults::standard();
        d.setObject(QStringLiteral("accountID"), m_account);
        d.setObject(QStringLiteral("sessionID"), m_server->createSession(m_account));
    }
    // Status 0 is offline for both the shared value and reachability; 1 (mobile data) and 2 both
    // make reachability report 2. itemAsksOnMobileDataAndSavesFirst sets only the shared value,
    // leaving reachability online.
    void network(int status) {
        ZVRSharedValues::shared().currentNetworkStatus = status;
        platform::Reachability::setFakeStatus(status == 0 ? 0 : 2);
    }
    // A stored copy of a server book in a download state; returns its local id.
    qint64 storeCopy(qint64 serverId, int type, int state) {
        // The new local id is one past the current maximum, so tests can later compare
        // getMaxBookID against it to prove no second copy was made.
        ZVRBook b;
        b.bookId = db().getMaxBookID() + 1;
        b.bookServerId = serverId;
        b.bookType = type;
        b.bookChineseTitle = m_server->book(serverId).title;
        b.bookEnglishTitle = m_server->book(serverId).englishTitle;
        // Gives the copy a download record, which updateBookDownloadState then sets, so
        // downloadState reads the given state rather than -1.
        b.bookDownload = std::make_shared<ZVRBookDownload>();
        if (!db().saveBook(b))
            return -1;
        db().updateBookDownloadState(b.bookId, state);
        return b.bookId;
    }
    // A model that showed itself, its first list answered.
    std::unique_ptr<ZVRCogradientModel> shownModel(int expectedEntries) {
        // viewDidLoad then viewWillAppear, the order the other tests use when they build a model
        // by hand.
        auto model = std::make_unique<ZVRCogradientModel>();
        model->viewDidLoad();
        model->viewWillAppear();
        // Both conditions are needed: with expectedEntries 0 an empty list would match at once,
        // before any list request, so the check also waits for the request count. Times out after
        // 5000 ms and returns null, which callers catch with QVERIFY.
        if (!QTest::qWaitFor(
                [&] {
                    return model->booksArray().size() == expectedEntries &&
                           m_server->requestCount(kBought) > 0;
                },
                5000))
            return nullptr;
        return model;
    }
    qint64 fullCopyId(qint64 serverId) {
        // Queries with a second argument of 1, the type that itemTakesTheBookOnceAndDownloadsIt
        // sees in the download request body; -1 when no such copy exists.
        const auto b = db().queryBookByServerID(serverId, 1);
        return b ? b->bookId : -1;
    }

private slots:
    void init() {
        // The environment comes first; the products file is written under its root.
        m_env = std::make_unique<zvrtest::TestEnvironment>();
        m_server = std::make_unique<LoopbackServer>();
        // The server must be running before its base URL goes into the config.
        QVERIFY(zvrtest::startAsWebService(*m_server));
        m_server->addDemoCatalogue(archiveOf);
        // The same key also goes into the store settings, so receipts the server makes are the
        // ones the store accepts.
        m_server->setReceiptKey(kKey);
        const QString products = m_env->root() + QStringLiteral("/products.json");
        QVERIFY(m_server->writeStoreProductsCatalogue(products));
        // StoreProductsFile is given as a bare name, to be found next to the Info plist in the
        // environment root where it was just written.
        writeUserConfig({{"ServerHost", m_server->baseUrl()},
                         {"StoreProductsFile", "products.json"},
                         {"StoreReceiptKey", QString::fromLatin1(kKey)}});
        // Reads the Info plist written just above, so it must come after writeUserConfig.
        ZVRIAPServer::configureStoreFromSettings();
        SandboxStore::setConfirmation(&m_dialog);
        m_window = std::make_unique<platform::ui::Window>();
        m_window->makeKeyAndVisible();
        db().startMergeData();
        // Online by default; tests that need mobile data or no network change it afterwards.
        network(2);
        m_account = m_server->addAccount(QStringLiteral("reader@zevrin.test"),
                                         QStringLiteral("secret"), QStringLiteral("读者"));
    }

    void cleanup() {
        // The IAP manager is reset before the server goes, and the environment is freed last. The
        // store and reachability are restored so the next test starts empty and online.
        ZVRIAPManager::reset();
        m_window.reset();
        m_server.reset();
        zvrtest::forgetWebService();
        m_env.reset();
        SandboxStore::configure({});
        platform::Reachability::setFakeStatus(2);
    }

    // ---- Signed in ----

    void signedInListSplitsByWhatIsStored_data() {
        QTest::addColumn<int>("filter");
        QTest::addColumn<QList<qint64>>("shown");
        QTest::addColumn<bool>("footer");
        // Row tags are the filter titles themselves: the test compares titleText with the current
        // data tag. Filter 0 lists all three books, 1 only the stored copy of 1003, 2 the other
        // two.
        QTest::newRow("全部图书") << 0 << QList<qint64>{1002, 1003, 1004} << false;
        QTest::newRow("已下载") << 1 << QList<qint64>{1003} << false;
        QTest::newRow("未下载") << 2 << QList<qint64>{1002, 1004} << false;
    }
    void signedInListSplitsByWhatIsStored() {
        QFETCH(int, filter);
        QFETCH(QList<qint64>, shown);
        QFETCH(bool, footer);
        for (qint64 id : {1002, 1003, 1004})
            m_server->grantBook(m_account, id);
        // A reading position for 1003 on the server, checked afterwards to have reached the stored
        // copy.
        m_server->setReadingState(m_account, QJsonObject{{"bookId", 1003},
                                                         {"chapterNo", 2},
                                                         {"paragraphNo", 7},
                                                         {"readSchedule", "0.2500"},
                                                         {"timestamp", "2026-01-02 10:00:00"},
                                                         {"languagetype", 1}});
        // State 4 is the downloaded state (the "downloaded" row of
        // itemContentFollowsTheStoredCopy), so 1003 counts as downloaded and the other two as not.
        const qint64 stored = storeCopy(1003, 1, 4);
        signIn();
        auto model = shownModel(3);
        QVERIFY(model);
        // The first page asks from start 1 with maximumSize 0; three granted books fit in it, so
        // no footer is shown.
        QCOMPARE(m_server->lastRequest(kBought).json().value("start").toInt(), 1);
        QCOMPARE(m_server->lastRequest(kBought).json().value("maximumSize").toInt(), 0);
        QCOMPARE(model->downloadBookArray().size(), 1);
        QCOMPARE(model->unDownloadBookArray().size(), 2);
        // The stored book's server position was kept.
        const auto position = db().queryServerBookStartByBookID(stored, m_account);
        QVERIFY(position);
        QCOMPARE(position->chapterNo, 2);
        model->chooseFilter(filter);
        // The row tag doubles as the expected title.
        QCOMPARE(model->titleText(), QString::fromUtf8(QTest::currentDataTag()));
        QList<qint64> ids;
        for (const auto &e : model->shownEntries())
            ids.append(e->book->bookServerId);
        QCOMPARE(ids, shown);
        QCOMPARE(model->isMoreFooterShown(), footer);
    }

    void moreEntriesArriveOnADragPastTheEnd() {
        for (qint64 id : {1001, 1002, 1003, 1004, 1005})
            m_server->grantBook(m_account, id);
        // Five books in pages of two: the first answer lists 2, total() reports 5, and the footer
        // offers more.
        m_server->setBoughtBooksPageSize(2);
        signIn();
        auto model = shownModel(2);
        QVERIFY(model);
        QCOMPARE(model->total(), 5);
        QVERIFY(model->isMoreFooterShown());
        // Not past the end: nothing asked.
        QVERIFY(!model->scrollViewDidEndDragging(0, 1000, 400));
        // Another filter: no more pages.
        model->chooseFilter(2);
        QVERIFY(!model->isMoreFooterShown());
        QVERIFY(!model->scrollViewDidEndDragging(700, 1000, 400));
        model->chooseFilter(0);
        QVERIFY(model->scrollViewDidEndDragging(700, 1000, 400));
        QVERIFY(model->isLoadingMore());
        // One page at a time.
        QVERIFY(!model->scrollViewDidEndDragging(700, 1000, 400));
        QTRY_COMPARE(model->booksArray().size(), 4);
        QVERIFY(!model->isLoadingMore());
        // start counts from 1, so after two entries the second page starts at 3 and the third at
        // 5: three list requests in all.
        QCOMPARE(m_server->lastRequest(kBought).json().value("start").toInt(), 3);
        QCOMPARE(m_server->lastRequest(kBought).json().value("maximumSize").toInt(), 0);
        QVERIFY(model->scrollViewDidEndDragging(700, 1000, 400));
        QTRY_COMPARE(model->booksArray().size(), 5);
        // All five are loaded, so the footer goes and a further drag asks nothing.
        QVERIFY(!model->isMoreFooterShown());
        QVERIFY(!model->scrollViewDidEndDragging(700, 1000, 400));
        QList<qint64> ids;
        for (const auto &e : model->booksArray())
            ids.append(e->book->bookServerId);
        QCOMPARE(ids, (QList<qint64>{1001, 1002, 1003, 1004, 1005}));
        QCOMPARE(m_server->requestCount(kBought), 3);
    }

    // The list fails, or the silent sign-in before it: the message, and a refresh asks again.
    void failedQueryEndsTheLoading_data() {
        QTest::addColumn<bool>("signInFails");
        QTest::newRow("the list") << false;
        QTest::newRow("the silent sign-in") << true;
    }
    void failedQueryEndsTheLoading() {
        QFETCH(bool, signInFails);
        m_server->grantBook(m_account, 1002);
        signIn();
        // Stores both credentials so the silent re-login runs before the list, then makes the
        // server drop the login request, injected with a count of 2.
        if (signInFails) {
            platform::UserDefaults::standard().setObject(QStringLiteral("email"),
                                                         QStringLiteral("reader@zevrin.test"));
            bool written = false;
            platform::Keychain::shared().writeText(ZVRAccountKeeper::ReloginPasswordKey,
                                                   QStringLiteral("secret"), this,
                                                   [&](bool ok) { written = ok; });
            QTRY_VERIFY(written);
            m_server->inject(kLogin, Fault::dropConnection(), 2);
        } else {
            // Otherwise the list request itself gets error code 5.
            m_server->inject(kBought, Fault::errorCode(5));
        }
        ZVRCogradientModel model;
        model.viewDidLoad();
        model.viewWillAppear();
        // Either failure ends in the same sync-failed alert, with loading stopped and the list
        // still empty.
        QTRY_VERIFY(alertTitles().contains(QStringLiteral("对不起，同步失败")));
        QVERIFY(!model.isLoadingMore());
        QVERIFY(model.booksArray().isEmpty());
        // A refresh asks again.
        m_server->clearFaults();
        model.updateView();
        QTRY_COMPARE(model.booksArray().size(), 1);
    }

    void offlineShowsTheCoverAndAsksNothing() {
        m_server->grantBook(m_account, 1002);
        signIn();
        network(0);
        ZVRCogradientModel model;
        model.viewDidLoad();
        model.viewWillAppear();
        // With the network at 0 the model goes offline and turns off refresh as it appears.
        QVERIFY(model.isOffline());
        QVERIFY(!model.isRefreshEnabled());
        // Gives any stray request 50 ms to reach the server before checking that none came.
        QTest::qWait(50);
        QCOMPARE(m_server->requestCount(kBought), 0);
        // The network comes back: "updateStore" refreshes.
        network(2);
        // The offline flag changes at once on the post; the list follows asynchronously.
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("updateStore"));
        QVERIFY(!model.isOffline());
        QTRY_COMPARE(model.booksArray().size(), 1);
    }

    void leavingDropsTheAnswerAndUpdateStore() {
        m_server->grantBook(m_account, 1002);
        signIn();
        // Delays the list answer by 300 ms, so the model can disappear while the answer is still
        // on its way.
        m_server->inject(kBought, Fault::delay(300));
        ZVRCogradientModel model;
        model.viewDidLoad();
        model.viewWillAppear();
        QTRY_COMPARE(m_server->requestCount(kBought), 1);
        model.viewWillDisappear();
        // 500 ms is longer than the 300 ms delay, so the answer has arrived by now, and the model
        // must have dropped it.
        QTest::qWait(500);
        QVERIFY(model.booksArray().isEmpty());
        // While hidden the model ignores updateStore: the request count stays at 1.
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("updateStore"));
        QTest::qWait(50);
        QCOMPARE(m_server->requestCount(kBought), 1);
        // Shown again, a network change reaches it: lost, the cover; back, the list.
        model.viewWillAppear();
        QTRY_COMPARE(model.booksArray().size(), 1);
        network(0);
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("updateStore"));
        QVERIFY(model.isOffline());
        network(2);
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("updateStore"));
        QVERIFY(!model.isOffline());
        // Three list requests: the first show, showing again, and coming back online.
        QTRY_COMPARE(m_server->requestCount(kBought), 3);
    }

    // The silent re-login signs in only with both the stored e-mail and the keychain's password;
    // with either missing the list is asked for at once.
    void reloginNeedsBothCredentials_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("login");
        // Only the row with both credentials logs in; an empty cell means that credential is not
        // stored at all.
        QTest::newRow("both") << "reader@zevrin.test"
                              << "secret" << true;
        QTest::newRow("e-mail only") << "reader@zevrin.test"
                                     << "" << false;
        QTest::newRow("password only") << ""
                                       << "secret" << false;
        QTest::newRow("neither") << ""
                                 << "" << false;
    }
    void reloginNeedsBothCredentials() {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(bool, login);
        m_server->grantBook(m_account, 1002);
        signIn();
        const QString oldSession =
            platform::UserDefaults::standard().stringForKey(QStringLiteral("sessionID"));
        if (!email.isEmpty())
            platform::UserDefaults::standard().setObject(QStringLiteral("email"), email);
        if (!password.isEmpty()) {
            bool written = false;
            // Keychain writes finish asynchronously; the test waits for the callback before
            // showing the model.
            platform::Keychain::shared().writeText(ZVRAccountKeeper::ReloginPasswordKey, password,
                                                   this, [&](bool ok) { written = ok; });
            QTRY_VERIFY(written);
        }
        auto model = shownModel(1);
        QVERIFY(model);
        QCOMPARE(m_server->requestCount(kLogin), login ? 1 : 0);
        const QString session =
            platform::UserDefaults::standard().stringForKey(QStringLiteral("sessionID"));
        if (login) {
            // A successful re-login replaces the session in user defaults, and the list request
            // that follows uses the new one as its cookie.
            QVERIFY(session != oldSession);
            QCOMPARE(m_server->lastRequest(kBought).sessionCookie(), session.toLatin1());
            // The account name is stored from the display name the account was created with in
            // init.
            QCOMPARE(platform::UserDefaults::standard().stringForKey(QStringLiteral("accountName")),
                     QStringLiteral("读者"));
        } else {
            QCOMPARE(session, oldSession);
        }
    }

    // ---- Items ----

    void itemContentFollowsTheStoredCopy_data() {
        // -1 passes no stored copy to itemContent at all.
        QTest::addColumn<int>("state"); // -1: nothing stored
        QTest::addColumn<bool>("bought");
        QTest::addColumn<QString>("label");
        // -1 means buttonEnabled is left empty, not set to either value.
        QTest::addColumn<int>("enabled"); // -1 unchanged
        QTest::addColumn<bool>("progress");
        // Only the downloaded row shows progress and opens the reader. Every other row has a
        // download-state text, and paused and failed rows enable the button again.
        QTest::newRow("none") << -1 << true << "下载至本地" << -1 << false;
        QTest::newRow("waiting") << 1 << true << "等待下载" << 0 << false;
        QTest::newRow("downloading") << 2 << false << "下载中" << 0 << false;
        // Paused or failed: the button takes it up again, even after the press that started it.
        QTest::newRow("paused") << 3 << true << "下载至本地" << 1 << false;
        QTest::newRow("downloaded") << 4 << true << "继续阅读" << 1 << true;
        QTest::newRow("failed") << 7 << true << "下载至本地" << 1 << false;
    }
    void itemContentFollowsTheStoredCopy() {
        QFETCH(int, state);
        QFETCH(bool, bought);
        QFETCH(QString, label);
        QFETCH(int, enabled);
        QFETCH(bool, progress);
        ZVRBookState entry;
        entry.book = std::make_shared<ZVRBook>();
        entry.book->bookServerId = 1002;
        entry.book->bookChineseTitle = QStringLiteral("老人与海");
        entry.isBuy = bought;
        // Shown only when downloaded: 0.12345f times 100 is 12.345..., which rounds to two places
        // as "12.35%".
        entry.readSchedule = 0.12345f;
        ZVRBook stored;
        stored.bookDownload = std::make_shared<ZVRBookDownload>();
        stored.bookDownload->downloadState = state;
        // itemContent is static and reads only the entry and the optional stored copy; no server
        // or database is involved.
        const auto c = ZVRCogradientModel::itemContent(entry, state < 0 ? nullptr : &stored);
        QCOMPARE(c.bookName, QStringLiteral("老人与海"));
        // With no English title set, englishName comes back as a single space.
        QCOMPARE(c.englishName, QStringLiteral(" "));
        QCOMPARE(c.buyState, bought ? QStringLiteral("已购买") : QStringLiteral("未购买"));
        QCOMPARE(c.buttonLabel, label);
        QCOMPARE(c.buttonEnabled.has_value(), enabled >= 0);
        if (enabled >= 0)
            QCOMPARE(*c.buttonEnabled, enabled == 1);
        QCOMPARE(c.showsProgress, progress);
        QCOMPARE(c.opensReader, progress);
        QCOMPARE(c.progressText, progress ? QStringLiteral("12.35%") : QString());
        QCOMPARE(c.downloadState.isEmpty(), progress);
    }

    void itemTakesTheBookOnceAndDownloadsIt() {
        m_server->grantBook(m_account, 1002);
        m_server->setReadingState(m_account, QJsonObject{{"bookId", 1002},
                                                         {"chapterNo", 3},
                                                         {"paragraphNo", 1},
                                                         {"readSchedule", "0.5000"},
                                                         {"languagetype", 2}});
        signIn();
        auto model = shownModel(1);
        QVERIFY(model);
        const auto entry = model->booksArray().first();
        // The download is delayed 300 ms so the second press below happens while the book is still
        // downloading.
        m_server->inject(LoopbackServer::DownloadPath, Fault::delay(300));
        QVERIFY(model->pressItem(entry));
        // The first press has already saved the copy, before any download answer.
        const qint64 id = fullCopyId(1002);
        QVERIFY(id > 0);
        QCOMPARE(model->downloadBookArray().size(), 1);
        QCOMPARE(model->itemContent(*entry).buttonLabel, QStringLiteral("下载中"));
        // A second press while it downloads takes nothing more.
        QVERIFY(!model->pressItem(entry));
        // No second copy was saved: the highest local id is still the one the first press made.
        QCOMPARE(db().getMaxBookID(), id);
        QTRY_COMPARE(downloadState(id), 4);
        QCOMPARE(m_server->requestCount(LoopbackServer::DownloadPath), 1);
        const QJsonObject body = m_server->lastRequest(LoopbackServer::DownloadPath).json();
        // A granted book is fetched with no receipt, and with type 1.
        QVERIFY(!body.contains("receiptData"));
        QCOMPARE(body.value("type").toInt(), 1);
        // The server's position came with the book.
        const auto position = db().queryServerBookStartByBookID(id, m_account);
        QVERIFY(position);
        QCOMPARE(position->chapterNo, 3);
        // Now it opens.
        QList<QVariantMap> opened;
        platform::NotificationCenter::defaultCenter().addObserver(
            this, QStringLiteral("StartReadingEvent"),
            [&](const platform::Notification &n) { opened.append(n.object.toMap()); });
        // Once downloaded, a press returns false because it starts nothing; it posts
        // StartReadingEvent with the local id as a string instead.
        QCOMPARE(model->itemContent(*entry).buttonLabel, QStringLiteral("继续阅读"));
        QVERIFY(!model->pressItem(entry));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().value("bookID").toString(), QString::number(id));
        // The observer captures the local list by reference, so it must be removed before the test
        // returns.
        platform::NotificationCenter::defaultCenter().removeObserver(this);
    }

    // A book listed by the web service as not bought yet, whose payment on this device it has
    // not confirmed (the receipt is kept): its item says "已购买", and its button brings the
    // book with that receipt.
    void itemOfABookPaidOnThisDeviceReadsBought() {
        // No grant, only a reading state: the server lists the book, not bought.
        m_server->setReadingState(m_account, QJsonObject{{"bookId", 1002},
                                                         {"chapterNo", 1},
                                                         {"paragraphNo", 1},
                                                         {"readSchedule", "0.1000"},
                                                         {"languagetype", 2}});
        signIn();
        auto model = shownModel(1);
        QVERIFY(model);
        const auto entry = model->booksArray().first();
        QVERIFY(!entry->isBuy);
        QCOMPARE(model->itemContent(*entry).buyState, QStringLiteral("未购买"));
        const QString product = LoopbackServer::productIdForBook(1002);
        const QString receipt =
            QString::fromLatin1(LoopbackServer::makeReceipt(kKey, product, "T-31"));
        // Keeping the receipt alone turns the item's buy state to bought; the list is not asked
        // again.
        QVERIFY(ZVRIAPManager::keepReceipt(product, receipt));
        const ZVRCogradientItemContent c = model->itemContent(*entry);
        QCOMPARE(c.buyState, QStringLiteral("已购买"));
        QVERIFY(c.bought);
        QVERIFY(model->pressItem(entry));
        QTRY_COMPARE(downloadState(fullCopyId(1002)), 4);
        // The download request carries the kept receipt.
        QCOMPARE(m_server->lastRequest(LoopbackServer::DownloadPath).json().value("receiptData"),
                 QJsonValue(receipt));
    }

    void itemAsksOnMobileDataAndSavesFirst_data() {
        QTest::addColumn<int>("network");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("alert");
        QTest::addColumn<bool>("downloads");
        // The mobile rows answer the mobile-data question; the no-network row only acknowledges
        // its alert.
        QTest::newRow("mobile, cancel") << 1 << "取消" << kMobileData << false;
        QTest::newRow("mobile, continue") << 1 << "继续" << kMobileData << true;
        QTest::newRow("none") << 0 << "确定" << kNoNetwork << false;
    }
    void itemAsksOnMobileDataAndSavesFirst() {
        QFETCH(int, network);
        QFETCH(QString, answer);
        QFETCH(QString, alert);
        QFETCH(bool, downloads);
        m_server->grantBook(m_account, 1003);
        signIn();
        auto model = shownModel(1);
        QVERIFY(model);
        // Sets only the shared status, leaving reachability online as shownModel left it.
        ZVRSharedValues::shared().currentNetworkStatus = network;
        const auto entry = model->booksArray().first();
        QVERIFY(model->pressItem(entry));
        const qint64 id = fullCopyId(1003);
        QVERIFY(id > 0);
        // The press saves the copy in state 1 before the question is asked, so the book is stored
        // whatever the answer.
        QCOMPARE(downloadState(id), 1);
        QTRY_VERIFY(AlertCenter::shared().topAlert());
        QCOMPARE(AlertCenter::shared().topAlert()->title(), alert);
        if (network == 1) {
            QCOMPARE(AlertCenter::shared().topAlert()->tag(),
                     ZVRCogradientModel::kMobileDataAlertTag);
            // While the question is open a second press takes nothing.
            QVERIFY(!model->pressItem(entry));
        }
        QVERIFY(AlertCenter::shared().answer(answer));
        if (downloads) {
            QTRY_COMPARE(downloadState(id), 4);
        } else {
            QTest::qWait(50);
            // After cancel, or with no network, the copy stays waiting and no download request is
            // sent.
            QCOMPARE(downloadState(id), 1);
            QCOMPARE(m_server->requestCount(LoopbackServer::DownloadPath), 0);
        }
        // Every row ends with the one copy the first press made.
        QCOMPARE(db().getMaxBookID(), id);
    }

    // A download refused because the book was withdrawn: the alert of its code, and the stored
    // copy goes.
    void removedBookAlertAndDeletion_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("title");
        // Code 17's title names the book; codes 18 to 20 have fixed titles.
        QTest::newRow("17") << 17 << "根据相关法律法规和政策，《老人与海》已经下架";
        QTest::newRow("18") << 18 << "您选定的图书内容有误已暂时下架，请您浏览其它图书";
        QTest::newRow("19") << 19 << "您选定的图书涉及版权问题已被下架，请您浏览其它图书";
        QTest::newRow("20") << 20 << "您选定的图书已下架，请您浏览其它图书";
    }
    void removedBookAlertAndDeletion() {
        QFETCH(int, code);
        QFETCH(QString, title);
        m_server->grantBook(m_account, 1002);
        signIn();
        auto model = shownModel(1);
        QVERIFY(model);
        int redraws = 0;
        // Counts changed() emissions, to show the model asked for a redraw after removing the
        // copy.
        connect(model.get(), &ZVRCogradientModel::changed, this, [&] { ++redraws; });
        m_server->inject(LoopbackServer::DownloadPath, Fault::errorCode(code));
        QVERIFY(model->pressItem(model->booksArray().first()));
        const qint64 id = fullCopyId(1002);
        QVERIFY(id > 0);
        QTRY_VERIFY(alertTitles().contains(title));
        // The refused book's stored copy is deleted and leaves the downloaded list.
        QVERIFY(!db().queryBookByServerID(1002));
        QCOMPARE(model->downloadBookArray().size(), 0);
        QVERIFY(redraws > 0);
    }

    void removedBookNotListedIsNotDeleted() {
        signIn();
        auto model = shownModel(0);
        QVERIFY(model);
        // A copy of a book the list does not show, in state 2.
        const qint64 id = storeCopy(1005, 1, 2);
        // The event is fired synchronously with state 7 and code 20, so the alert is checked
        // without waiting. The copy stays because the book is not in the list.
        ZVREventManager::FireEvent(nullptr,
                                   ZVREventManager::BookDownloadStatusDidChangedNotification,
                                   ZVREventManager::downloadStatusInfo(id, 7, 20));
        QVERIFY(alertTitles().contains(QStringLiteral("您选定的图书已下架，请您浏览其它图书")));
        QVERIFY(db().queryBookByID(id));
    }

    // Restoring into the account: a book the store says was paid for comes back even when the
    // server lists it as not bought ("未购买", a book only read so far); a bought one is left out.
    void restoreIncludesBooksListedAsNotBought() {
        // 1002 is bought; 1003 is only being read, so the list shows two entries and
        // purchasedBooks only 1002.
        m_server->grantBook(m_account, 1002);
        m_server->setReadingState(m_account, QJsonObject{{"bookId", 1003},
                                                         {"chapterNo", 1},
                                                         {"readSchedule", "0.1000"},
                                                         {"languagetype", 1}});
        // The store holds past purchases for both, but only 1003 is sent to the account's restore:
        // the list already has 1002 as bought.
        SandboxStore::addPastPurchase(LoopbackServer::productIdForBook(1002));
        SandboxStore::addPastPurchase(LoopbackServer::productIdForBook(1003));
        signIn();
        ZVRIAPManager::shareInstance();
        auto model = shownModel(2);
        QVERIFY(model);
        QCOMPARE(model->purchasedBooks().size(), 1);
        QCOMPARE(model->purchasedBooks().first()->bookServerId, qint64(1002));
        model->findback();
        QTRY_VERIFY(AlertCenter::shared().topAlert());
        // The message counts the one product sent, 1003.
        QCOMPARE(AlertCenter::shared().topAlert()->message(),
                 QStringLiteral("您已恢复购买1个产品。"));
        QStringList sent;
        for (const QJsonValue &v :
             m_server->lastRequest(QStringLiteral("/PayService.svc/IosRestore"))
                 .json()
                 .value("list")
                 .toArray())
            sent.append(v.toObject().value("productId").toString());
        QCOMPARE(sent, QStringList{LoopbackServer::productIdForBook(1003)});
        QVERIFY(m_server->ownsBook(m_account, 1003));
        // The list is asked again and shows it bought.
        QTRY_VERIFY(
            std::any_of(model->booksArray().cbegin(), model->booksArray().cend(),
                        [](const auto &e) { return e->book->bookServerId == 1003 && e->isBuy; }));
    }

    // An item whose download failed is no dead end: its button works again, a second failure
    // says why, and the next press brings the book.
    void failedItemIsTriedAgain() {
        m_server->grantBook(m_account, 1002);
        signIn();
        auto model = shownModel(1);
        QVERIFY(model);
        const auto entry = model->booksArray().first();
        // Error code 4 fails the download silently: state 7, the button enabled again, and no
        // alert.
        m_server->inject(LoopbackServer::DownloadPath, Fault::errorCode(4));
        QVERIFY(model->pressItem(entry));
        const qint64 id = fullCopyId(1002);
        QTRY_COMPARE(downloadState(id), 7);
        QCOMPARE(model->itemContent(*entry).buttonEnabled, std::optional<bool>(true));
        QCOMPARE(model->itemContent(*entry).downloadState, QStringLiteral("下载失败"));
        QVERIFY(AlertCenter::shared().history().isEmpty());
        // Error code 5 on the retry shows a download-failed alert with the server's unknown-error
        // message.
        m_server->inject(LoopbackServer::DownloadPath, Fault::errorCode(5));
        QVERIFY(model->pressItem(entry));
        QTRY_COMPARE(alertTitles(), QStringList{"下载失败"});
        QCOMPARE(AlertCenter::shared().topAlert()->message(), QStringLiteral("未知服务器错误"));
        QVERIFY(AlertCenter::shared().answer(QStringLiteral("好的")));
        // This press runs with no fault cleared, yet it downloads the same copy: the id is
        // unchanged and there is still only the one alert.
        QVERIFY(model->pressItem(entry));
        QTRY_COMPARE(downloadState(id), 4);
        QCOMPARE(fullCopyId(1002), id);
        QCOMPARE(alertTitles(), QStringList{"下载失败"});
    }

    // ---- Signed out ----

    void signedOutRowsByProduct() {
        ZVRCogradientModel model;
        model.viewDidLoad();
        model.viewWillAppear();
        // Signed out, the model starts with no restored products and no purchased books.
        QVERIFY(model.unLoginProducts().isEmpty());
        QVERIFY(model.purchasedBooks().isEmpty());
        auto product = [](const QString &id) {
            auto p = std::make_shared<ZVRRestoreProduct>();
            p->productId = id;
            p->receiptData = QStringLiteral("r");
            return p;
        };
        // Four product ids: only the first yields a book. The second has just two parts, the third
        // is not found, and the fourth's last part is not a number.
        model.restoreProducts({product("zevrin.book.1002"), product("zevrin.1003"),
                               product("zevrin.book.9999"), product("zevrin.book.x")});
        QTRY_COMPARE(model.unLoginBooks().size(), 1);
        // All four product ids go in one BookDetail request, whether or not they parse.
        QCOMPARE(m_server->lastRequest(kBookDetail).json().value("pids").toArray().size(), 4);
        QCOMPARE(model.restoredRow(0).title, m_server->book(1002).title);
        QVERIFY(model.restoredRow(0).hasBook);
        QCOMPARE(model.restoredRow(0).buttonText, QStringLiteral("下载"));
        for (int row : {1, 2, 3}) {
            QVERIFY(!model.restoredRow(row).hasBook);
            QVERIFY(model.restoredRow(row).title.isEmpty());
            // Its button does nothing.
            model.restoredRowPressed(row);
        }
        QCOMPARE(db().getMaxBookID(), 0);
        // serverIdOfProduct needs exactly three dot-separated parts with a numeric last part:
        // "a.b.12" gives 12, while two or four parts give nothing.
        QCOMPARE(ZVRCogradientModel::serverIdOfProduct("a.b.12"), std::optional<qint64>(12));
        QCOMPARE(ZVRCogradientModel::serverIdOfProduct("a.12"), std::nullopt);
        QCOMPARE(ZVRCogradientModel::serverIdOfProduct("a.b.c.12"), std::nullopt);
    }

    void signedOutRestoreDownloadsWithTheReceipt() {
        SandboxStore::addPastPurchase(LoopbackServer::productIdForBook(1002));
        SandboxStore::addPastPurchase(LoopbackServer::productIdForBook(1005));
        // The IAP manager is created before the model appears, and findback then collects the
        // store's two past purchases.
        ZVRIAPManager::shareInstance();
        ZVRCogradientModel model;
        model.viewDidLoad();
        model.viewWillAppear();
        model.findback();
        QTRY_COMPARE(model.unLoginProducts().size(), 2);
        QTRY_COMPARE(model.unLoginBooks().size(), 2);
        // Nothing went to the account's restore: there is no account.
        QCOMPARE(m_server->requestCount(QStringLiteral("/PayService.svc/IosRestore")), 0);
        int row = -1;
        // The row is found by product id, since the test does not assume the order of restored
        // products.
        for (int i = 0; i < model.unLoginProducts().size(); ++i)
            if (model.unLoginProducts().at(i)->productId == LoopbackServer::productIdForBook(1005))
                row = i;
        QVERIFY(row >= 0);
        // The first attempt breaks off and the program stops: the receipt stays stored, so a
        // later start (a shelf tap, without a receipt of its own) still sends it.
        m_server->inject(LoopbackServer::DownloadPath, Fault::dropMidBody(500));
        model.restoredRowPressed(row);
        const qint64 id = fullCopyId(1005);
        QVERIFY(id > 0);
        QTRY_COMPARE(downloadState(id), 7);
        const QString receipt = model.unLoginProducts().at(row)->receiptData;
        QCOMPARE(ZVRIAPManager::storedReceiptForBook(1005), receipt);
        // Resetting the download manager stands for a restart. startDownloadBook is given no
        // receipt, so the one sent must be the stored one.
        ZVRDownloadManager::reset();
        ZVRDownloadManager::share().startDownloadBook(id);
        QTRY_COMPARE(downloadState(id), 4);
        const QJsonObject body = m_server->lastRequest(LoopbackServer::DownloadPath).json();
        QCOMPARE(body.value("receiptData").toString(), receipt);
        QVERIFY(!body.value("receiptData").toString().isEmpty());
        // After a successful download the stored receipt is cleared.
        QVERIFY(ZVRIAPManager::storedReceiptForBook(1005).isNull());
        QCOMPARE(model.restoredRow(row).buttonText, QStringLiteral("继续阅读"));
        QList<QVariantMap> opened;
        platform::NotificationCenter::defaultCenter().addObserver(
            this, QStringLiteral("StartReadingEvent"),
            [&](const platform::Notification &n) { opened.append(n.object.toMap()); });
        // The row now reads continue-reading, and a press opens the reader instead of saving
        // another copy.
        model.restoredRowPressed(row);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().value("bookID").toString(), QString::number(id));
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        // Pressed again, it was taken once.
        QCOMPARE(db().getMaxBookID(), id);
    }

    void signedOutRefreshAsksToSignIn() {
        ZVRCogradientModel model;
        model.viewDidLoad();
        model.viewWillAppear();
        QList<QString> posts;
        platform::NotificationCenter::defaultCenter().addObserver(
            this, QStringLiteral("ShowLoginViewEvent"),
            [&](const platform::Notification &n) { posts.append(n.name); });
        // Signed out, a refresh shows the login alert with kLoginAlertTag and sends no list
        // request.
        model.updateView();
        QTRY_VERIFY(AlertCenter::shared().topAlert());
        QCOMPARE(AlertCenter::shared().topAlert()->title(), QStringLiteral("请登录后使用"));
        QCOMPARE(AlertCenter::shared().topAlert()->tag(), ZVRCogradientModel::kLoginAlertTag);
        // Answering with the login button posts ShowLoginViewEvent exactly once.
        QVERIFY(AlertCenter::shared().answer(QStringLiteral("登录")));
        QCOMPARE(posts.size(), 1);
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        QCOMPARE(m_server->requestCount(kBought), 0);
    }
};

// QTEST_MAIN makes the application object and runs every private slot, with init before each test
// and cleanup after it.
QTEST_MAIN(TestCogradient)
#include "tst_cogradient.moc"

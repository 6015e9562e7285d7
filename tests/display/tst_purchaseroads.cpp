// Purchases as a person meets them on a real X display (a virtual X server of its own, real input
// from xdotool, captures of the display), with the program's own network watch probing the
// loopback web service:
// - a book paid while the web service is stopped waits while the person reads: the web service
//   stops and comes back twice, nothing covers the page (no overlay, no alert), pages still turn,
//   and the book arrives by itself; then the sample book and the store book are both read and
//   left, and the web service holds the store book's place while no request ever named book 0;
// - a payment the web service refuses (the store signs with another key than the web service
//   knows): its message once, the page's state in words with the one button that asks again,
//   three more starts of the program sending at most three verifications in all and no download,
//   nothing over the shelf at any start, and a press that asks once and says where help is;
// - the same without an account, where the receipt goes with the book's download: its message
//   once, the page's state, three more starts downloading twice more in all and then never,
//   quietly, and a press that downloads once and says where help is;
// - a refused book's "下载失败" cover on the shelf, clicked, with and without an account: one
//   question to the web service, no download with the refused receipt, and the answer says
//   where help is.
// Captures go to "display-captures/purchase/" as "purchase-*.png".

#include "Logic/Reading/ZVRReadingEditions.h"
#include "Logic/Reading/ZVRReadingSession.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRBookDownload.h"
#include "Models/ZVRPurchaseData.h"
#include "Platform/Reachability.h"
#include "Platform/SandboxStore.h"
#include "Platform/UserDefaults.h"
#include "Platform/ui/AlertCenter.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/LifeCycle.h"
#include "Platform/ui/Window.h"
#include "Services/ZVRDownloadManager.h"
#include "Services/ZVRIAPManager.h"
#include "Services/ZVRService.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRSharedValues.h"
#include "Views/Bookshelf/ZVRBookshelfItemView.h"
#include "Views/Bookshelf/ZVRBookshelfViewController.h"
#include "Views/Common/ZVRNavigationBar.h"
#include "Views/Reading/ZVRBottomViewController.h"
#include "Views/Reading/ZVRReadingViewController.h"
#include "Views/Store/Tabbar/ALTabBarController.h"
#include "Views/Store/Tabbar/ALTabBarView.h"
#include "Views/Store/ZVRBookDetailViewController.h"
#include "Views/Store/ZVRRecommendViewController.h"
#include "Views/Store/ZVRSubRecommendImageview.h"
#include "ZVRAppDelegate.h"
#include "ZVRRootViewController.h"

#include "social/SocialTestUtil.h"
#include "support/EpubBuilder.h"
#include "support/LoopbackStoreCatalogue.h"
#include "support/RecordingPresentation.h"

#include "ReaderSuite.h"

#include <QJsonArray>
#include <QTest>

namespace {

using namespace zvrdisplay;
using platform::ui::AlertCenter;

const QByteArray kServiceKey = "display-purchase-key";
const QString kPayResult = QStringLiteral("/PayService.svc/IosPayResult");
const QString kVersion = QStringLiteral("/Version.svc/VersionController");
const QString kVerifyFailed = QStringLiteral("购买验证失败，若您已付款可以到同步页面恢复购买。");

// A store book's archive: a short chapter in each edition.
QByteArray purchasedBookArchive(const zvrtest::ServerBook &book, int type) {
    zvrtest::EpubBuilder builder;
    builder.addChapter(1,
                       QStringLiteral("<p id=\"1\">《%1》</p>").arg(book.title) +
                           zvrtest::EpubBuilder::paragraphs(2, 6, true, 120, int(book.id % 89)),
                       QStringLiteral("<p id=\"1\">%1</p>").arg(book.englishTitle) +
                           zvrtest::EpubBuilder::paragraphs(2, 6, false, 240, type),
                       QStringLiteral("第1章"), QStringLiteral("Chapter 1"));
    return builder.toBookZip(QString::number(book.id));
}

int downloadStateOf(qint64 serverId) {
    const auto full = ZVRDBAction::sharedDBAction().queryBookByServerID(serverId, 1);
    return full && full->bookDownload ? full->bookDownload->downloadState : -1;
}

} // namespace

class TestPurchaseRoads : public ReaderSuite {
    Q_OBJECT
public:
    explicit TestPurchaseRoads(bool haveDisplay) : ReaderSuite(haveDisplay) {}

private:
    QString m_account;
    std::unique_ptr<zvrtest::CountingOverlay> m_overlays;

    // The store's keys: its products and the key it signs receipts with.
    void configureStore(const QByteArray &key) {
        QVERIFY(zvrtest::writeUserConfig(
            {{QStringLiteral("StoreProductsFile"), QStringLiteral("products.json")},
             {QStringLiteral("StoreReceiptKey"), QString::fromLatin1(key)}}));
    }
    // The program runs; the overlays it shows are counted.
    bool start() {
        m_overlays.reset();
        if (!runProgram())
            return false;
        m_overlays = std::make_unique<zvrtest::CountingOverlay>();
        return true;
    }
    // The program quits as a person quits it and starts again on the same folder, with its own
    // network watch.
    bool restart() {
        m_overlays.reset();
        m_delegate->applicationWillTerminate();
        m_delegate.reset();
        // What a new process would find: the single instances made afresh from the files.
        zvrtest::TestEnvironment::resetSingletons();
        platform::ui::Animation::setInstant(false);
        platform::Reachability::clearFakeStatus();
        platform::SandboxStore::setPolicy(platform::SandboxStore::Policy::Ask);
        return start();
    }
    // The program quits and starts again (restart()), and its start runs its course.
    bool restartSettled() {
        const int versionChecks = m_server->requestCount(kVersion);
        return restart() && startSettled(versionChecks);
    }
    // The reader's account signed in with a fresh session, then the program started again.
    bool signedInRestart() {
        auto &defaults = platform::UserDefaults::standard();
        defaults.setObject(QStringLiteral("accountID"), m_account);
        defaults.setObject(QStringLiteral("sessionID"), m_server->createSession(m_account));
        return restartSettled();
    }
    // The program's start has run its course: active, its network watch has reported the web
    // service reachable (the version check of that report has reached the web service), and no
    // verification of the purchase manager is on its way.
    bool startSettled(int versionChecksBefore) {
        return zvrtest::waitUntil(
            [&] {
                return m_delegate->lifeCycle()->isActive() &&
                       ZVRSharedValues::shared().currentNetworkStatus == 2 &&
                       m_server->requestCount(kVersion) > versionChecksBefore &&
                       ZVRIAPManager::shareInstance().verificationsInFlight() == 0 && noAnimation();
            },
            60000);
    }
    int alertsShown() const { return int(AlertCenter::shared().history().size()); }
    int overlaysShown() const { return m_overlays ? m_overlays->shown : 0; }

    // The front alert whose title or message is `text` (any when empty), answered with the
    // button `title` on the screen.
    bool answerAlert(const QString &title, const QString &text = {}) {
        auto &alerts = AlertCenter::shared();
        if (!zvrtest::waitUntil(
                [&] {
                    auto *a = alerts.topAlert();
                    return a && a->buttonTitles().contains(title) &&
                           (text.isEmpty() || a->title() == text || a->message() == text) &&
                           noAnimation();
                },
                30000))
            return false;
        return clickWidget(alertButton(title));
    }
    bool messageShown(const QString &message) const {
        for (auto *a : AlertCenter::shared().visibleAlerts())
            if (a->message() == message)
                return true;
        return false;
    }

    // The store's page of the book `*serverId` of the home page, or, when it is 0, of a priced
    // book of which nothing is on the device (its id then set), opened by a click on its cover.
    ZVRBookDetailViewController *openPricedBook(qint64 *serverId) {
        auto *home = openStoreHome();
        if (!home) {
            qWarning("the store's home did not open or shows no covers");
            return nullptr;
        }
        ZVRSubRecommendImageview *tile = nullptr;
        for (auto *t : home->tiles(1)) {
            const qint64 id = t->book()->bookServerId;
            const bool priced = t->book()->discountType == 0 && t->book()->bookPriceUSD > 0 &&
                                !ZVRDBAction::sharedDBAction().queryBookByServerID(id);
            if (!tile && (*serverId ? id == *serverId : priced))
                tile = t;
        }
        if (!tile || !clickWidget(tile->bookimageview())) {
            qWarning(tile ? "the cover took no click" : "no cover of the book sought");
            return nullptr;
        }
        *serverId = tile->book()->bookServerId;
        auto *detail = waitForTop<ZVRBookDetailViewController>();
        if (!detail)
            qWarning("the book's page did not come");
        return detail;
    }
    static QString fullText(ZVRBookDetailViewController *detail) {
        auto *label = detail->priceLable();
        return label && detail->priceButton()->isVisible() ? label->text() : QString();
    }
    // Pays for the page's book: the price pressed and the payment dialog's "购买" clicked;
    // `beforeAnswering` runs while the dialog waits for the person.
    bool pay(ZVRBookDetailViewController *detail, const std::function<void()> &beforeAnswering) {
        if (!zvrtest::waitUntil([&] { return fullText(detail).startsWith('$') && noAnimation(); },
                                10000) ||
            !clickWidget(detail->priceButton()))
            return false;
        auto &alerts = AlertCenter::shared();
        if (!zvrtest::waitUntil(
                [&] {
                    return alerts.topAlert() &&
                           alerts.topAlert()->buttonTitles().contains(QStringLiteral("购买"));
                },
                20000))
            return false;
        shot(QStringLiteral("payment-dialog"));
        if (beforeAnswering)
            beforeAnswering();
        return answerAlert(QStringLiteral("购买"));
    }
    // Leaves the page by its title bar's back button.
    bool leavePage(platform::ui::ViewController *page) {
        auto *bar = page->view()->findChild<ZVRNavigationBar *>();
        return bar && clickWidget(bar->backButton()) &&
               zvrtest::waitUntil(
                   [&] { return nav()->topViewController() != page && noAnimation(); }, 10000);
    }
    // Leaves the open book by its top bar's "返回".
    bool leaveTheBook() {
        auto *r = reading();
        return r && showBarsIfHidden() && clickAt(onScreen(r->topView(), QPoint(28, 22))) &&
               zvrtest::waitUntil([this] { return !reading() && noAnimation(); }, 10000);
    }
    // The web service stops, or comes back on its port, and the program's network watch sees
    // it (its own probes: a report within its interval).
    bool serviceGoes() {
        m_server->stop();
        return zvrtest::waitUntil(
            [] { return ZVRSharedValues::shared().currentNetworkStatus == 0; }, 40000);
    }
    bool serviceComesBack(quint16 port) {
        return m_server->start(port) &&
               zvrtest::waitUntil(
                   [] { return ZVRSharedValues::shared().currentNetworkStatus == 2; }, 40000);
    }

    // The refused purchase's message, once, over its page, answered; then the page's state in
    // words with the one button that asks again, both written on the screen. Captures
    // "<name>-said" and "<name>-page".
    void refusalSaidOnThePage(ZVRBookDetailViewController *detail, const QString &name) {
        QVERIFY(zvrtest::waitUntil(
            [&] {
                return messageShown(kVerifyFailed) && detail->refusedStateLabel() &&
                       detail->refusedStateLabel()->isVisible() && noAnimation();
            },
            20000));
        shot(name + QStringLiteral("-said"));
        QVERIFY(answerAlert(QStringLiteral("OK"), kVerifyFailed));
        QVERIFY(zvrtest::waitUntil(
            [&] { return !AlertCenter::shared().topAlert() && noAnimation(); }, 5000));
        QCOMPARE(detail->refusedStateLabel()->text(), QStringLiteral("购买未通过验证"));
        QCOMPARE(fullText(detail), QStringLiteral("重新验证"));
        QVERIFY(!detail->downloadButton());
        QVERIFY(!detail->helpLabel());
        const QImage refused = shot(name + QStringLiteral("-page"));
        const QRect state(onScreen(detail->refusedStateLabel(), QPoint(0, 0)),
                          detail->refusedStateLabel()->size());
        QVERIFY2(countPixels(refused, state, [](QRgb c) { return qRed(c) > qBlue(c) + 60; }) > 40,
                 "the refused state is not written on the screen");
        const QRect button(onScreen(detail->priceButton(), QPoint(0, 0)),
                           detail->priceButton()->size());
        QVERIFY2(countPixels(refused, button, [](QRgb c) { return qGray(c) > 230; }) > 20,
                 "the button that asks again has no text on the screen");
    }
    // The page of the book, opened again once the program gave up asking by itself: it says
    // where help is, written on the screen (captured as `name`), beside the button that asks.
    void openGivenUpPage(qint64 serverId, ZVRBookDetailViewController **detail,
                         const QString &name) {
        *detail = openPricedBook(&serverId);
        QVERIFY(*detail);
        auto *page = *detail;
        QVERIFY(zvrtest::waitUntil(
            [&] { return page->helpLabel() && page->helpLabel()->isVisible() && noAnimation(); },
            10000));
        QCOMPARE(page->helpLabel()->text(), ZVRIAPManager::helpAfterRefusal());
        QCOMPARE(fullText(page), QStringLiteral("重新验证"));
        const QImage givenUp = shot(name);
        const QRect help(onScreen(page->helpLabel(), QPoint(0, 0)), page->helpLabel()->size());
        QVERIFY2(countPixels(givenUp, help, isText) > 200, "the help is not on the screen");
    }
    // A press on the page's button, until the message of the given-up purchase shows (captured
    // as `name`); `meanwhile` (when set) checks what the screen shows before the answer.
    void pressUntilGivenUpIsSaid(ZVRBookDetailViewController *detail, const QString &name,
                                 const std::function<bool()> &meanwhile = {}) {
        QVERIFY(clickWidget(detail->priceButton()));
        if (meanwhile)
            QVERIFY2(meanwhile(), "the press showed nothing meanwhile");
        QVERIFY(zvrtest::waitUntil(
            [&] { return messageShown(ZVRIAPManager::givenUpMessage()) && noAnimation(); }, 20000));
        shot(name);
    }

    // A click on the shelf's cover of a paid book ("下载失败") whose receipt the web service
    // refused: one question to the web service (`verifications` and `downloads` sent, the
    // overlay shown `overlays` times meanwhile), its answer over the shelf saying where help is
    // (captured as "<name>-said"), no "下载失败" from the shelf, and the cover as it was.
    void tapRefusedCover(qint64 bookId, const QString &name, int verifications, int downloads,
                         int overlays) {
        const QString download = zvrtest::LoopbackServer::DownloadPath;
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("goBookshelfView"));
        auto *shelf = m_delegate->rootViewController()->bookshelfViewController();
        QVERIFY(zvrtest::waitUntil(
            [&] { return nav()->topViewController() == shelf && noAnimation(); }, 10000));
        auto *item = qobject_cast<ZVRBookshelfItemView *>(shelfItem(bookId));
        QVERIFY(item);
        QCOMPARE(item->downloadButton()->currentTitle(), QStringLiteral("下载失败"));
        shot(name + QStringLiteral("-cover"));
        const int verificationsBefore = m_server->requestCount(kPayResult);
        const int downloadsBefore = m_server->requestCount(download);
        const int overlaysBefore = overlaysShown();
        const qsizetype alertsBefore = AlertCenter::shared().history().size();
        QVERIFY(clickWidget(item));
        QVERIFY(zvrtest::waitUntil(
            [&] { return messageShown(ZVRIAPManager::givenUpMessage()) && noAnimation(); }, 20000));
        shot(name + QStringLiteral("-said"));
        QCOMPARE(m_server->requestCount(kPayResult) - verificationsBefore, verifications);
        QCOMPARE(m_server->requestCount(download) - downloadsBefore, downloads);
        QCOMPARE(overlaysShown() - overlaysBefore, overlays);
        QVERIFY(answerAlert(QStringLiteral("OK")));
        QVERIFY(zvrtest::waitUntil(
            [&] {
                return !AlertCenter::shared().topAlert() &&
                       ZVRDownloadManager::share().downloadingBookID() == -1 && noAnimation();
            },
            10000));
        const auto history = AlertCenter::shared().history();
        QCOMPARE(history.size(), alertsBefore + 1);
        QVERIFY(history.last().message.contains(QStringLiteral("400-100-2013")));
        QCOMPARE(m_server->requestCount(kPayResult) - verificationsBefore, verifications);
        QCOMPARE(m_server->requestCount(download) - downloadsBefore, downloads);
        item = qobject_cast<ZVRBookshelfItemView *>(shelfItem(bookId));
        QVERIFY(item);
        QCOMPARE(item->downloadButton()->currentTitle(), QStringLiteral("下载失败"));
        shot(name + QStringLiteral("-after"));
    }

    // The page of a priced book of the store's catalogue of which nothing is on the device (its
    // id set), opened as a cover's tap opens it (the home page's priced books are bought by the
    // roads before).
    ZVRBookDetailViewController *openCatalogueBook(qint64 *serverId) {
        auto &db = ZVRDBAction::sharedDBAction();
        *serverId = 0;
        for (qint64 id = zvrtest::StoreCatalogue::FirstBook;
             !*serverId &&
             id < zvrtest::StoreCatalogue::FirstBook + zvrtest::StoreCatalogue::BookCount;
             ++id) {
            const zvrtest::ServerBook b = m_server->book(id);
            if (b.priceUSD > 0 && b.discountType == 0 && !db.queryBookByServerID(id) &&
                !m_server->ownsBook(m_account, id) &&
                ZVRIAPManager::keptPaymentOf(id) == ZVRIAPManager::KeptPayment::None)
                *serverId = id;
        }
        if (!*serverId) {
            qWarning("no priced book left in the catalogue");
            return nullptr;
        }
        return openCataloguePage(*serverId);
    }
    ZVRBookDetailViewController *openCataloguePage(qint64 serverId) {
        auto *home = openStoreHome();
        if (!home)
            return nullptr;
        const zvrtest::ServerBook priced = m_server->book(serverId);
        const QJsonObject record{
            {"bookId", serverId},
            {"title", priced.title},
            {"englishTitle", priced.englishTitle},
            {"author", priced.author},
            {"translator", priced.translator},
            {"publisher", priced.publisher},
            {"bookAbstract", priced.abstract},
            {"englishAbstract", priced.englishAbstract},
            {"readableVersion", priced.readableVersion},
            {"bookThumbnailURL",
             m_server->baseUrl() + QStringLiteral("/images/cover%1.png").arg(serverId)},
            {"priceUSD", priced.priceUSD},
            {"priceRMB", priced.priceRMB}};
        home->goBookDetail(ZVRBook::initWithJSONDictionary(record), true);
        return waitForTop<ZVRBookDetailViewController>();
    }
    // Payment dialogs shown so far.
    static int paymentDialogs() {
        int n = 0;
        for (const auto &r : AlertCenter::shared().history())
            n += r.buttons.contains(QStringLiteral("购买")) ? 1 : 0;
        return n;
    }
    // The kept rows of the book.
    static QList<ZVRPurchaseData> keptRowsOf(qint64 serverId) {
        QList<ZVRPurchaseData> rows;
        for (const auto &row : ZVRDBAction::sharedDBAction().selectPurchaseDataWithReceipt())
            if (ZVRIAPManager::bookIdOfProduct(row->productId) == serverId)
                rows.append(*row);
        return rows;
    }
    void answerEveryAlert() {
        while (AlertCenter::shared().topAlert())
            QVERIFY(answerAlert(AlertCenter::shared().topAlert()->buttonTitles().first()));
    }

private slots:
    void initTestCase() {
        if (const QString missing =
                prepareDisplay(QStringLiteral("purchase-"), QStringLiteral("purchase"));
            !missing.isEmpty())
            QSKIP(qPrintable(missing));
        makeFolder(true);
        // A book read before: no first-read guide over the page.
        platform::UserDefaults::standard().setObject(QStringLiteral("firstRead"),
                                                     QStringLiteral("Yes"));
        QVERIFY(startService(true));
        m_server->addDemoCatalogue(purchasedBookArchive);
        m_server->setReceiptKey(kServiceKey);
        QVERIFY(m_server->writeStoreProductsCatalogue(m_env->root() + "/products.json"));
        configureStore(kServiceKey);
        m_account = signIn(QStringLiteral("buyer@zevrin.test"), QStringLiteral("secret_9"),
                           QStringLiteral("买书人"));
        platform::SandboxStore::setPolicy(platform::SandboxStore::Policy::Ask);
        // The network as the program judges it: real probes of the web service.
        platform::Reachability::clearFakeStatus();
        QVERIFY(start());
    }
    void cleanupTestCase() {
        m_overlays.reset();
        stopProgram();
        platform::SandboxStore::configure({});
    }

    // Paid while the web service is stopped, the receipt waits while the sample book is read.
    // The web service stops and comes back twice: nothing covers the page and pages still turn;
    // the book arrives by itself. Then the sample book and the store book are read and left: the
    // web service holds the store book's place, and no request named the sample book (book 0).
    void aReceiptWaitingWhileAPersonReads() {
        qint64 serverId = 0;
        auto *detail = openPricedBook(&serverId);
        QVERIFY(detail);
        shot(QStringLiteral("waiting-price"));
        const quint16 port = m_server->port();
        QVERIFY(pay(detail, [&] { m_server->stop(); }));
        // The person's own purchase says its message, once, over a page that reads as bought.
        QVERIFY(zvrtest::waitUntil(
            [&] {
                return messageShown(kVerifyFailed) && fullText(detail) == QStringLiteral("下载") &&
                       noAnimation();
            },
            20000));
        shot(QStringLiteral("waiting-said"));
        while (AlertCenter::shared().topAlert())
            QVERIFY(answerAlert(AlertCenter::shared().topAlert()->buttonTitles().first()));
        QCOMPARE(ZVRIAPManager::keptPaymentOf(serverId), ZVRIAPManager::KeptPayment::Waiting);

        // The sample book, read from the shelf.
        QVERIFY(leavePage(detail));
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("goBookshelfView"));
        QVERIFY(openFromShelf(0));
        QVERIFY(zvrtest::waitUntil([this] { return session()->editions()->allParsed(); }, 60000));
        const int alertsBefore = alertsShown();
        const int overlaysBefore = overlaysShown();
        const int indexBefore = session()->currentIndex();
        shot(QStringLiteral("waiting-reading"));

        // The web service comes back; it takes the verification and keeps it waiting a while:
        // the page turns meanwhile, nothing over it, and the book arrives.
        m_server->inject(kPayResult, zvrtest::Fault::delay(4000));
        QVERIFY(serviceComesBack(port));
        QVERIFY(m_server->waitForRequests(kPayResult, 1, 30000));
        QVERIFY(key(QStringLiteral("Right")));
        QVERIFY2(
            zvrtest::waitUntil(
                [&] { return session()->currentIndex() == indexBefore + 1 && settled(); }, 10000),
            "the page did not turn while the verification was on its way");
        shot(QStringLiteral("waiting-turned-meanwhile"));
        QVERIFY(zvrtest::waitUntil([&] { return downloadStateOf(serverId) == 4; }, 60000));
        QVERIFY(reading());
        shot(QStringLiteral("waiting-arrived-while-reading"));
        // It goes and comes back once more.
        QVERIFY(serviceGoes());
        shot(QStringLiteral("waiting-service-gone"));
        QVERIFY(serviceComesBack(port));
        QVERIFY(reading());
        QCOMPARE(alertsShown(), alertsBefore);
        QCOMPARE(overlaysShown(), overlaysBefore);
        QVERIFY(m_server->ownsBook(m_account, serverId));
        QVERIFY(ZVRDBAction::sharedDBAction().selectPurchaseDataWithReceipt().isEmpty());

        // Read and left: the sample book, then the store book.
        QVERIFY(leaveTheBook());
        const auto full = ZVRDBAction::sharedDBAction().queryBookByServerID(serverId, 1);
        QVERIFY(full);
        QVERIFY(openFromShelf(full->bookId));
        QVERIFY(zvrtest::waitUntil([this] { return session()->editions()->allParsed(); }, 60000));
        shot(QStringLiteral("waiting-store-book"));
        QVERIFY(leaveTheBook());
        QVERIFY(zvrtest::waitUntil(
            [&] {
                for (const QJsonObject &place : m_server->readingStates(m_account))
                    if (place.value("bookId").toInteger() == serverId)
                        return true;
                return false;
            },
            20000));
        for (const auto &request : m_server->requests())
            QVERIFY2(!request.namesBook(0), request.path.constData());
    }

    // The store signs with another key than the web service knows: every receipt is refused.
    void aRefusedPaymentIsNoDeadEnd() {
        configureStore("another-key-than-the-service-has");
        QVERIFY(restartSettled());
        qint64 serverId = 0;
        auto *detail = openPricedBook(&serverId);
        QVERIFY(detail);
        // Its trial first, as a person tries a book before buying it.
        QVERIFY(zvrtest::waitUntil(
            [&] {
                return detail->downloadButton() && detail->downloadButton()->isVisible() &&
                       noAnimation();
            },
            10000));
        QVERIFY(clickWidget(detail->downloadButton()));
        QVERIFY(answerAlert(QStringLiteral("取消"), QStringLiteral("已添加至书架,跳转到书架")));
        const int verificationsBefore = m_server->requestCount(kPayResult);
        const int downloadsBefore = m_server->requestCount(zvrtest::LoopbackServer::DownloadPath);
        QVERIFY(pay(detail, {}));
        // Its message, once; the page says the state in words, with one button to ask again.
        refusalSaidOnThePage(detail, QStringLiteral("refused"));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_server->requestCount(kPayResult), verificationsBefore + 1);

        // Shown again: nothing is downloaded with the refused receipt.
        QVERIFY(leavePage(detail));
        detail = openPricedBook(&serverId);
        QVERIFY(detail);
        QVERIFY(zvrtest::waitUntil([&] { return fullText(detail) == QStringLiteral("重新验证"); },
                                   10000));

        // Three more starts: at most one verification each while under the limit, none after;
        // nothing over the shelf; no download.
        for (int n = 1; n <= 3; ++n) {
            QVERIFY(restartSettled());
            shot(QStringLiteral("refused-start-%1").arg(n));
            QCOMPARE(alertsShown(), 0);
            QCOMPARE(overlaysShown(), 0);
        }
        QVERIFY(m_server->requestCount(kPayResult) - verificationsBefore <= 3);
        QCOMPARE(m_server->requestCount(kPayResult), verificationsBefore + 3);
        QCOMPARE(m_server->requestCount(zvrtest::LoopbackServer::DownloadPath), downloadsBefore);
        const auto kept = ZVRDBAction::sharedDBAction().selectPurchaseDataWithReceipt();
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept[0]->refusals, ZVRIAPManager::kMaxRefusals);

        // Given up: the page says where help is; a press asks once and says it again.
        openGivenUpPage(serverId, &detail, QStringLiteral("refused-given-up"));
        if (QTest::currentTestFailed())
            return;
        pressUntilGivenUpIsSaid(detail, QStringLiteral("refused-given-up-message"));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_server->requestCount(kPayResult), verificationsBefore + 4);
        QCOMPARE(overlaysShown(), 1);
        QVERIFY(answerAlert(QStringLiteral("OK")));

        // The trial, read: its bar says the same, by day and by night, and asks again at a press.
        QVERIFY(leavePage(detail));
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("goBookshelfView"));
        const auto trial = ZVRDBAction::sharedDBAction().queryBookByServerID(serverId, 2);
        QVERIFY(trial);
        QVERIFY(openFromShelf(trial->bookId));
        QVERIFY(showBarsIfHidden());
        auto *barText = reading()->trialView()->findChild<platform::ui::Label *>("trialLabel");
        auto *barButton = reading()->trialView()->findChild<platform::ui::Button *>("trialButton");
        QVERIFY(barText && barButton);
        QCOMPARE(barText->text(), QStringLiteral("当前为试读，全书购买未通过验证"));
        QCOMPARE(barButton->currentTitle(), QStringLiteral("重新验证"));
        QVERIFY(barButton->isEnabled());
        const QRect bar(onScreen(reading()->trialView(), QPoint(0, 0)),
                        reading()->trialView()->size());
        const auto barWritten = [&](const QString &name) {
            return countPixels(shot(name), bar, [](QRgb c) { return qGray(c) > 220; }) > 150;
        };
        QVERIFY2(barWritten(QStringLiteral("refused-trial-bar-day")), "the bar has no text");
        QVERIFY(setNightMode(true));
        QVERIFY(showBarsIfHidden());
        QVERIFY2(barWritten(QStringLiteral("refused-trial-bar-night")), "the bar has no text");
        QVERIFY(setNightMode(false));
        QVERIFY(showBarsIfHidden());
        QVERIFY(clickWidget(barButton));
        QVERIFY(zvrtest::waitUntil(
            [&] { return messageShown(ZVRIAPManager::givenUpMessage()) && noAnimation(); }, 20000));
        QCOMPARE(m_server->requestCount(kPayResult), verificationsBefore + 5);
        QVERIFY(reading());
        QVERIFY(answerAlert(QStringLiteral("OK")));
        QVERIFY(leaveTheBook());

        QCOMPARE(m_server->requestCount(zvrtest::LoopbackServer::DownloadPath), downloadsBefore);
        QVERIFY(!m_server->ownsBook(m_account, serverId));
        const auto refusedRows = ZVRDBAction::sharedDBAction().selectPurchaseDataWithReceipt();
        QCOMPARE(refusedRows.size(), 1);
        QCOMPARE(refusedRows[0]->receiptData, kept[0]->receiptData);
    }

    // Without an account there is no order: the receipt goes with the download of the book, and
    // the web service (another key than the store's) refuses it there.
    void aRefusedPaymentWithoutAnAccountIsNoDeadEnd() {
        const QString download = zvrtest::LoopbackServer::DownloadPath;
        auto &defaults = platform::UserDefaults::standard();
        defaults.removeObjectForKey(QStringLiteral("sessionID"));
        defaults.setObject(QStringLiteral("accountID"), QStringLiteral("0"));
        configureStore("another-key-than-the-service-has");
        QVERIFY(restartSettled());
        qint64 serverId = 0;
        auto *detail = openPricedBook(&serverId);
        QVERIFY(detail);
        const int downloadsBefore = m_server->requestCount(download);
        const int verificationsBefore = m_server->requestCount(kPayResult);
        QVERIFY(pay(detail, {}));
        // Its message, once; the page says the state in words, with one button to ask again.
        refusalSaidOnThePage(detail, QStringLiteral("no-account-refused"));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_server->requestCount(download), downloadsBefore + 1);
        QCOMPARE(m_server->lastRequest(download).json().value("receiptData").toString().isEmpty(),
                 false);

        // Shown again: nothing more is downloaded in this run.
        QVERIFY(leavePage(detail));
        detail = openPricedBook(&serverId);
        QVERIFY(detail);
        QVERIFY(zvrtest::waitUntil([&] { return fullText(detail) == QStringLiteral("重新验证"); },
                                   10000));
        QCOMPARE(m_server->requestCount(download), downloadsBefore + 1);

        // Three more starts: one quiet download each while under the limit, none after.
        const auto downloadEnded = [] {
            return ZVRDownloadManager::share().downloadingBookID() == -1;
        };
        for (int n = 1; n <= 3; ++n) {
            QVERIFY(restartSettled());
            const int expected = downloadsBefore + 1 + std::min(n, 2);
            QVERIFY(zvrtest::waitUntil(
                [&] { return m_server->requestCount(download) == expected && downloadEnded(); },
                30000));
            shot(QStringLiteral("no-account-refused-start-%1").arg(n));
            QCOMPARE(alertsShown(), 0);
            QCOMPARE(overlaysShown(), 0);
        }
        QCOMPARE(m_server->requestCount(download), downloadsBefore + 3);
        QCOMPARE(m_server->requestCount(kPayResult), verificationsBefore);
        // The receipt's row, kept, counted (beside the refused order of the road before).
        const auto keptWithoutOrder = [] {
            QList<ZVRPurchaseData> rows;
            for (const auto &row : ZVRDBAction::sharedDBAction().selectPurchaseDataWithReceipt())
                if (row->orderId.isEmpty())
                    rows.append(*row);
            return rows;
        };
        const QList<ZVRPurchaseData> kept = keptWithoutOrder();
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept[0].refusals, ZVRIAPManager::kMaxRefusals);

        // Given up: the page says where help is; a press downloads once and says it again.
        openGivenUpPage(serverId, &detail, QStringLiteral("no-account-given-up"));
        if (QTest::currentTestFailed())
            return;
        // The web service takes its time: the press shows the download under way meanwhile.
        m_server->inject(download, zvrtest::Fault::delay(1500));
        pressUntilGivenUpIsSaid(detail, QStringLiteral("no-account-given-up-message"), [&] {
            return zvrtest::waitUntil(
                       [&] {
                           return fullText(detail) == QStringLiteral("下载中") && noAnimation();
                       },
                       5000) &&
                   !shot(QStringLiteral("no-account-press-downloading")).isNull();
        });
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_server->requestCount(download), downloadsBefore + 4);
        QCOMPARE(overlaysShown(), 0);
        QVERIFY(answerAlert(QStringLiteral("OK")));
        QVERIFY(zvrtest::waitUntil([&] { return fullText(detail) == QStringLiteral("重新验证"); },
                                   10000));
        QCOMPARE(keptWithoutOrder().size(), 1);
        QCOMPARE(keptWithoutOrder()[0].receiptData, kept[0].receiptData);
        QVERIFY(leavePage(detail));
    }

    // A paid book whose receipt the web service refused sits on the shelf as "下载失败". A click
    // on it downloads nothing with the refused receipt (nor without it): it asks the web service
    // once and the answer says where help is. Without an account (the book of the road before,
    // given up) the question is its download with the receipt; with one it is the order's
    // verification, under the overlay, and no download.
    void aRefusedBookOnTheShelfAsksAgain() {
        const QString download = zvrtest::LoopbackServer::DownloadPath;
        auto &db = ZVRDBAction::sharedDBAction();
        qint64 withoutOrder = 0;
        for (const auto &row : db.selectPurchaseDataWithReceipt())
            if (row->orderId.isEmpty())
                withoutOrder = ZVRIAPManager::bookIdOfProduct(row->productId);
        QVERIFY(withoutOrder > 0);
        QCOMPARE(ZVRIAPManager::keptPaymentOf(withoutOrder), ZVRIAPManager::KeptPayment::GivenUp);
        auto full = db.queryBookByServerID(withoutOrder, 1);
        QVERIFY(full);
        QCOMPARE(downloadStateOf(withoutOrder), 7);
        tapRefusedCover(full->bookId, QStringLiteral("shelf-no-account"), 0, 1, 0);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_server->lastRequest(download).json().value("receiptData").toString().isEmpty(),
                 false);

        // With an account: paid while the web service's gateway fails the verification (an
        // absence: the page reads as bought), then its download refused with the receipt.
        QVERIFY(signedInRestart());
        // The home page's priced books were all bought above: a priced book of the store's
        // catalogue, its page opened as a cover's tap opens it.
        qint64 serverId = 0;
        for (qint64 id = zvrtest::StoreCatalogue::FirstBook;
             !serverId &&
             id < zvrtest::StoreCatalogue::FirstBook + zvrtest::StoreCatalogue::BookCount;
             ++id) {
            const zvrtest::ServerBook b = m_server->book(id);
            if (b.priceUSD > 0 && b.discountType == 0 && !db.queryBookByServerID(id))
                serverId = id;
        }
        QVERIFY(serverId > 0);
        // Its page opened with the record a cover carries, as the web service lists it.
        auto *detail = openCataloguePage(serverId);
        QVERIFY(detail);
        m_server->inject(kPayResult, zvrtest::Fault::status(503));
        QVERIFY(pay(detail, {}));
        QVERIFY(zvrtest::waitUntil(
            [&] {
                return messageShown(kVerifyFailed) && fullText(detail) == QStringLiteral("下载") &&
                       noAnimation();
            },
            20000));
        QVERIFY(answerAlert(QStringLiteral("OK"), kVerifyFailed));
        QCOMPARE(ZVRIAPManager::keptPaymentOf(serverId), ZVRIAPManager::KeptPayment::Waiting);
        const int downloadsBefore = m_server->requestCount(download);
        QVERIFY(clickWidget(detail->priceButton()));
        QVERIFY(zvrtest::waitUntil(
            [&] {
                return downloadStateOf(serverId) == 7 &&
                       ZVRDownloadManager::share().downloadingBookID() == -1 && noAnimation();
            },
            30000));
        QCOMPARE(m_server->requestCount(download), downloadsBefore + 1);
        shot(QStringLiteral("shelf-account-download-refused"));
        while (AlertCenter::shared().topAlert())
            QVERIFY(answerAlert(AlertCenter::shared().topAlert()->buttonTitles().first()));
        QVERIFY(leavePage(detail));
        full = db.queryBookByServerID(serverId, 1);
        QVERIFY(full);
        tapRefusedCover(full->bookId, QStringLiteral("shelf-account"), 1, 0, 1);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(ZVRIAPManager::keptPaymentOf(serverId), ZVRIAPManager::KeptPayment::Refused);
        QVERIFY(!m_server->ownsBook(m_account, serverId));
    }

    // Signed in, paid, and the verification answered with a JSON object without a code: no yes.
    // The receipt is kept (the page reads as bought, never its price), its download goes with
    // the receipt and the book arrives; no second payment dialog, the row still waits for its
    // verification.
    void anAnswerWithoutACodeKeepsTheReceipt() {
        const QString download = zvrtest::LoopbackServer::DownloadPath;
        configureStore(kServiceKey);
        QVERIFY(signedInRestart());
        qint64 serverId = 0;
        auto *detail = openCatalogueBook(&serverId);
        QVERIFY(detail);
        const int dialogsBefore = paymentDialogs();
        m_server->inject(kPayResult, zvrtest::Fault::replyWith({}));
        QVERIFY(pay(detail, {}));
        QVERIFY(zvrtest::waitUntil(
            [&] {
                return messageShown(kVerifyFailed) && fullText(detail) == QStringLiteral("下载") &&
                       noAnimation();
            },
            20000));
        shot(QStringLiteral("no-code-said"));
        answerEveryAlert();
        QCOMPARE(keptRowsOf(serverId).size(), 1);
        QCOMPARE(keptRowsOf(serverId)[0].refusals, 0);
        QCOMPARE(ZVRIAPManager::keptPaymentOf(serverId), ZVRIAPManager::KeptPayment::Waiting);
        const QString receipt = keptRowsOf(serverId)[0].receiptData;
        shot(QStringLiteral("no-code-page"));

        // "下载": the book comes with the receipt.
        QVERIFY(clickWidget(detail->priceButton()));
        QVERIFY(zvrtest::waitUntil([&] { return downloadStateOf(serverId) == 4; }, 60000));
        QCOMPARE(m_server->lastRequest(download).json().value("receiptData").toString(), receipt);
        QVERIFY(answerAlert(QStringLiteral("取消"), QStringLiteral("已添加至书架,跳转到书架")));
        QVERIFY(zvrtest::waitUntil(
            [&] { return !AlertCenter::shared().topAlert() && noAnimation(); }, 5000));
        shot(QStringLiteral("no-code-delivered"));
        QCOMPARE(paymentDialogs(), dialogsBefore + 1);
        QVERIFY(!fullText(detail).startsWith('$'));
        QVERIFY(leavePage(detail));
    }

    // Signed out, paid, and the full copy's download answered that the book was withdrawn: the
    // book's state, not a refusal of the receipt. The page says so with nothing to press, the
    // receipt is kept and counts no refusal, and the next network report downloads nothing.
    void aWithdrawnBookKeepsItsReceipt() {
        const QString download = zvrtest::LoopbackServer::DownloadPath;
        auto &defaults = platform::UserDefaults::standard();
        defaults.removeObjectForKey(QStringLiteral("sessionID"));
        defaults.setObject(QStringLiteral("accountID"), QStringLiteral("0"));
        QVERIFY(restartSettled());
        qint64 serverId = 0;
        auto *detail = openCatalogueBook(&serverId);
        QVERIFY(detail);
        const int dialogsBefore = paymentDialogs();
        m_server->inject(download, zvrtest::Fault::errorCode(18), zvrtest::LoopbackServer::Always);
        QVERIFY(pay(detail, {}));
        QVERIFY(
            answerAlert(QStringLiteral("好的"), QStringLiteral("该图书已下架，请您浏览其它图书")));
        QVERIFY(zvrtest::waitUntil(
            [&] {
                return !AlertCenter::shared().topAlert() && detail->helpLabel() &&
                       detail->helpLabel()->isVisible() && noAnimation();
            },
            20000));
        QCOMPARE(detail->refusedStateLabel()->text(), QStringLiteral("该图书已下架"));
        QCOMPARE(detail->helpLabel()->text(), QStringLiteral("该图书已下架，请您浏览其它图书"));
        QVERIFY(!detail->priceButton() || !detail->priceButton()->isVisible());
        QVERIFY(!detail->downloadButton() || !detail->downloadButton()->isVisible());
        const QImage page = shot(QStringLiteral("withdrawn-page"));
        const QRect help(onScreen(detail->helpLabel(), QPoint(0, 0)), detail->helpLabel()->size());
        QVERIFY2(countPixels(page, help, isText) > 100, "the withdrawal is not on the screen");
        QCOMPARE(keptRowsOf(serverId).size(), 1);
        QCOMPARE(keptRowsOf(serverId)[0].refusals, 0);
        QCOMPARE(ZVRIAPManager::keptPaymentOf(serverId), ZVRIAPManager::KeptPayment::Withdrawn);

        // Shown again, and a network report: the same, nothing downloaded, nothing counted.
        const int downloads = m_server->requestCount(download);
        QVERIFY(leavePage(detail));
        detail = openCataloguePage(serverId);
        QVERIFY(detail);
        QVERIFY(zvrtest::waitUntil(
            [&] {
                return detail->helpLabel() && detail->helpLabel()->isVisible() && noAnimation();
            },
            10000));
        QVERIFY(!detail->priceButton() || !detail->priceButton()->isVisible());
        shot(QStringLiteral("withdrawn-page-again"));
        platform::NotificationCenter::defaultCenter().post(ZVRService::AnswersAgainNotification);
        QVERIFY(zvrtest::waitUntil(
            [&] { return ZVRDownloadManager::share().downloadingBookID() == -1 && noAnimation(); },
            10000));
        QCOMPARE(m_server->requestCount(download), downloads);
        QCOMPARE(keptRowsOf(serverId)[0].refusals, 0);
        QCOMPARE(paymentDialogs(), dialogsBefore + 1);
        m_server->clearFaults(download);
        QVERIFY(leavePage(detail));
    }

    // Signed in, the verification unanswered (the row waits), and the full copy's download
    // refused: the page says the purchase was not verified, with the one button that asks the
    // web service; a press sends one verification (never a download without the receipt, never
    // a payment), a refusal says where help is, and the next press, answered yes, brings the
    // book.
    void aPressOnARefusedDownloadAsksTheService() {
        const QString download = zvrtest::LoopbackServer::DownloadPath;
        QVERIFY(signedInRestart());
        qint64 serverId = 0;
        auto *detail = openCatalogueBook(&serverId);
        QVERIFY(detail);
        const int dialogsBefore = paymentDialogs();
        // The verification finds a gateway that fails, also for the program's own sweeps.
        m_server->inject(kPayResult, zvrtest::Fault::status(503), zvrtest::LoopbackServer::Always);
        QVERIFY(pay(detail, {}));
        QVERIFY(zvrtest::waitUntil(
            [&] {
                return messageShown(kVerifyFailed) && fullText(detail) == QStringLiteral("下载") &&
                       noAnimation();
            },
            20000));
        answerEveryAlert();
        m_server->inject(download, zvrtest::Fault::errorCode(4));
        QVERIFY(clickWidget(detail->priceButton()));
        QVERIFY(zvrtest::waitUntil(
            [&] {
                return fullText(detail) == QStringLiteral("重新验证") &&
                       detail->refusedStateLabel() &&
                       ZVRDownloadManager::share().downloadingBookID() == -1 && noAnimation();
            },
            30000));
        answerEveryAlert();
        QCOMPARE(detail->refusedStateLabel()->text(), QStringLiteral("购买未通过验证"));
        shot(QStringLiteral("download-refused-page"));
        QCOMPARE(keptRowsOf(serverId).size(), 1);

        // A press: one verification, refused; its message says where to restore the purchase.
        QVERIFY(zvrtest::waitUntil(
            [] { return ZVRIAPManager::shareInstance().verificationsInFlight() == 0; }, 20000));
        const int verifications = m_server->requestCount(kPayResult);
        const int downloads = m_server->requestCount(download);
        m_server->clearFaults(kPayResult);
        m_server->inject(kPayResult, zvrtest::Fault::errorCode(4));
        QVERIFY(clickWidget(detail->priceButton()));
        QVERIFY(zvrtest::waitUntil([&] { return messageShown(kVerifyFailed) && noAnimation(); },
                                   20000));
        shot(QStringLiteral("download-refused-press-said"));
        QCOMPARE(m_server->requestCount(kPayResult), verifications + 1);
        QCOMPARE(m_server->requestCount(download), downloads);
        QVERIFY(answerAlert(QStringLiteral("OK"), kVerifyFailed));
        QCOMPARE(keptRowsOf(serverId)[0].refusals, 1);

        // Another press, confirmed: the book comes, the row is done with.
        QVERIFY(zvrtest::waitUntil([&] { return fullText(detail) == QStringLiteral("重新验证"); },
                                   10000));
        QVERIFY(clickWidget(detail->priceButton()));
        QVERIFY(zvrtest::waitUntil([&] { return downloadStateOf(serverId) == 4; }, 60000));
        QCOMPARE(m_server->requestCount(kPayResult), verifications + 2);
        QVERIFY(keptRowsOf(serverId).isEmpty());
        QVERIFY(m_server->ownsBook(m_account, serverId));
        QVERIFY(answerAlert(QStringLiteral("取消"), QStringLiteral("已添加至书架,跳转到书架")));
        shot(QStringLiteral("download-refused-delivered"));
        QCOMPARE(paymentDialogs(), dialogsBefore + 1);
        QVERIFY(leavePage(detail));
    }
};

int main(int argc, char *argv[]) {
    return runOnVirtualDisplay(argc, argv, [&](bool haveDisplay) {
        TestPurchaseRoads test(haveDisplay);
        return QTest::qExec(&test, argc, argv);
    });
}

#include "tst_purchaseroads.moc"

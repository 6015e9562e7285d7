// The program as a user drives it: the real window and delegate, the real web engine, book
// archives made of bilingual EPUB editions, the web service and its sandbox store played on
// loopback, and mouse clicks on the widgets a person would touch (alerts included). Each walk is
// one road through the program:
//   - the sample book read from the shelf: pages turned, the edition switched, the shelf shows
//     how far it was read;
//   - shelf -> store -> a list -> detail page -> a free book taken -> downloaded -> read -> shelf;
//   - register -> signed in -> a paid book bought (the sandbox store approves) -> read;
//   - a trial read to its end -> the trial bar's full copy -> bought -> the full copy replaces
//     the trial on the shelf (and the trial leaves nothing behind);
//   - start menu -> settings -> page-turn effect -> a reader turning pages with it;
//   - a note made on a page and found again after the program started anew.

#include "Logic/Hub/ZVRHubRules.h"
#include "Logic/Reading/ZVRBookOpener.h"
#include "Logic/Reading/ZVRReadingSession.h"
#include "Logic/Reading/ZVRReadingTime.h"
#include "Logic/Reading/ZVRSearchEngine.h"
#include "Logic/Reading/ZVRSearchReadingModel.h"
#include "Logic/Reading/ZVRSearchResultsModel.h"
#include "Logic/Store/ZVRBookDetailModel.h"
#include "Logic/Store/ZVRStorePrices.h"
#include "Models/Layout/ZVRLayoutEngine.h"
#include "Models/ZVRAccount.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRBookDownload.h"
#include "Models/ZVRBookEdition.h"
#include "Models/ZVRCurrentBookState.h"
#include "Models/ZVRNote.h"
#include "Models/ZVRPage.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Reachability.h"
#include "Platform/SandboxStore.h"
#include "Platform/Screen.h"
#include "Platform/UserDefaults.h"
#include "Platform/ui/AlertCenter.h"
#include "Platform/ui/Animation.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/EditMenu.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/LifeCycle.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/TableView.h"
#include "Platform/ui/TextField.h"
#include "Platform/ui/TextView.h"
#include "Platform/ui/Transition.h"
#include "Platform/ui/ViewHelpers.h"
#include "Platform/ui/Window.h"
#include "Utils/ZVRCommon.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRFileManager.h"
#include "Utils/ZVRPlistUtil.h"
#include "Views/Bookshelf/ZVRBookshelfItemView.h"
#include "Views/Bookshelf/ZVRBookshelfViewController.h"
#include "Views/Common/ZVRNavigationBar.h"
#include "Views/HomePage/ZVRHomePageViewController.h"
#include "Views/Reading/ZVRContentViewController.h"
#include "Views/Reading/ZVRNoteViewController.h"
#include "Views/Reading/ZVRReadingOverlays.h"
#include "Views/Reading/ZVRReadingViewController.h"
#include "Views/Reading/ZVRWebView.h"
#include "Views/Reading/searching/ZVRSearchReadingViewController.h"
#include "Views/Setting/ZVREffectViewController.h"
#include "Views/Setting/ZVRLogInViewController.h"
#include "Views/Setting/ZVRRegisterViewController.h"
#include "Views/Setting/ZVRSettingViewController.h"
#include "Views/Store/Tabbar/ALTabBarController.h"
#include "Views/Store/ZVRBookDetailViewController.h"
#include "Views/Store/ZVRDetailListCell.h"
#include "Views/Store/ZVRDetailListViewController.h"
#include "Views/Store/ZVRRecommendViewController.h"
#include "ZVRAppDelegate.h"
#include "ZVRRootViewController.h"

#include "support/EpubBuilder.h"
#include "support/LoopbackServer.h"
#include "support/LoopbackStoreCatalogue.h"
#include "support/TestEnvironment.h"
#include "support/WebTestUtil.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QWebEngineView>

#include <functional>

namespace {

template <typename T> T *named(QWidget *root, const char *name) {
    return root ? root->findChild<T *>(QString::fromLatin1(name)) : nullptr;
}

const QByteArray kReceiptKey = "end-to-end-receipt-key";

// A store book's archive: a bilingual book of three chapters (the trial: one), each opening
// with a paragraph that names the book and the copy.
QByteArray bookArchive(const zvrtest::ServerBook &book, int type) {
    zvrtest::EpubBuilder builder;
    const int chapters = type == 2 ? 1 : 3;
    for (int c = 1; c <= chapters; ++c) {
        const QString mark = type == 2 ? QStringLiteral("（试读）") : QStringLiteral("（全本）");
        builder.addChapter(
            c,
            QStringLiteral("<p id=\"1\">《%1》第%2章%3</p>").arg(book.title).arg(c).arg(mark) +
                zvrtest::EpubBuilder::paragraphs(2, 10, true, 160, int(book.id % 97) + c),
            QStringLiteral("<p id=\"1\">%1, chapter %2</p>").arg(book.englishTitle).arg(c) +
                zvrtest::EpubBuilder::paragraphs(2, 10, false, 320, int(book.id % 97) + c),
            QStringLiteral("第%1章").arg(c), QStringLiteral("Chapter %1").arg(c));
    }
    return builder.toBookZip(QString::number(book.id));
}

void writeUserConfig(const QVariantMap &values) {
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist "
                                 "version=\"1.0\">\n<dict>\n");
    for (auto it = values.begin(); it != values.end(); ++it)
        xml += QStringLiteral("<key>%1</key><string>%2</string>\n")
                   .arg(it.key().toHtmlEscaped(), it.value().toString().toHtmlEscaped());
    xml += QStringLiteral("</dict>\n</plist>\n");
    QFile f(ZVRPlistUtil::userPlistPath(QStringLiteral("Info")));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(xml.toUtf8());
}

void clickWidget(QWidget *w) {
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

int stateOf(qint64 bookId) {
    const auto b = ZVRDBAction::sharedDBAction().queryBookByID(bookId);
    return b && b->bookDownload ? b->bookDownload->downloadState : -1;
}

} // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT

    std::unique_ptr<zvrtest::TestEnvironment> m_env;
    std::unique_ptr<zvrtest::LoopbackServer> m_server;
    std::unique_ptr<ZVRAppDelegate> m_delegate;

    platform::ui::NavigationController *nav() const { return m_delegate->navigationController(); }
    ZVRReadingViewController *reading() const {
        return qobject_cast<ZVRReadingViewController *>(nav()->topViewController());
    }
    static ZVRContentViewController *content(ZVRReadingViewController *r) {
        return dynamic_cast<ZVRContentViewController *>(r->contentViewController());
    }
    static bool pageSettled(ZVRReadingViewController *r) {
        auto *c = content(r);
        return c && c->theWebView() && !c->theWebView()->isLoading() &&
               c->theWebView()->focusProxy() != nullptr && c->page();
    }
    // A tap on the page at `x` (a third of the width at each side turns, the middle shows the
    // bars), given as a user gives it.
    static void tapPage(ZVRReadingViewController *r, int x) {
        zvrtest::click(*content(r)->theWebView(), QPoint(x, 150));
    }

    // ---- the program and its screens ----

    void startProgram() {
        m_delegate = std::make_unique<ZVRAppDelegate>();
        QVERIFY(m_delegate->run());
        QVERIFY(QTest::qWaitForWindowExposed(m_delegate->window()));
        QTRY_VERIFY(m_delegate->lifeCycle()->isActive());
        // The first-run guide, once per installation: it leaves by its last page's button.
        if (auto *guide = hub()->welcomeViewController())
            guide->dismissViewController(false);
        QTRY_COMPARE(nav()->topViewController(), hub()->bookshelfViewController());
    }
    ZVRRootViewController *hub() const { return m_delegate->rootViewController(); }
    template <typename T> T *top() const { return qobject_cast<T *>(nav()->topViewController()); }
    // Waits for the screen of type T on top, its push finished.
    template <typename T> T *waitForTop(int ms = 10000) {
        zvrtest::waitUntil([this] { return top<T>() && platform::ui::Animation::running() == 0; },
                           ms);
        return top<T>();
    }
    // The front alert's button with that title, clicked as a person does.
    bool clickAlertButton(const QString &title, const QString &alertTitle = {}, int ms = 10000) {
        auto &alerts = platform::ui::AlertCenter::shared();
        if (!zvrtest::waitUntil(
                [&] {
                    auto *a = alerts.topAlert();
                    return a && a->buttonTitles().contains(title) &&
                           (alertTitle.isEmpty() || a->title() == alertTitle ||
                            a->message() == alertTitle);
                },
                ms)) {
            for (const auto &r : alerts.history())
                qWarning() << "alert shown:" << r.title << r.message << r.buttons;
            return false;
        }
        const int index = int(alerts.topAlert()->buttonTitles().indexOf(title));
        const auto buttons = m_delegate->window()->findChildren<platform::ui::Button *>(
            QStringLiteral("alertButton%1").arg(index));
        for (auto it = buttons.crbegin(); it != buttons.crend(); ++it)
            if ((*it)->isVisible() && (*it)->currentTitle() == title) {
                clickWidget(*it);
                return true;
            }
        return false;
    }
    // Shows the reader's bars with a tap in the middle of the page.
    bool showBars(ZVRReadingViewController *r) {
        if (!r->session()->menuHidden())
            return true;
        tapPage(r, 160);
        return zvrtest::waitUntil([r] { return !r->session()->menuHidden(); }, 5000);
    }
    // Opens a shelf book with a click on its item, past the first-read guide.
    ZVRReadingViewController *openFromShelf(qint64 bookId) {
        ZVRBookshelfViewController *shelf = hub()->bookshelfViewController();
        if (!zvrtest::waitUntil(
                [&] { return shelf->itemViewForBook(bookId) && stateOf(bookId) == 4; }, 20000))
            return nullptr;
        ZVRBookshelfItemView *item = shelf->itemViewForBook(bookId);
        QTest::mouseClick(item, Qt::LeftButton, {}, item->rect().center());
        if (!zvrtest::waitUntil([this] { return reading() && pageSettled(reading()); }, 60000))
            return nullptr;
        ZVRReadingViewController *r = reading();
        if (auto *guide = named<platform::ui::Button>(r->view(), "btnRead");
            guide && guide->isVisible())
            QTest::mouseClick(guide, Qt::LeftButton);
        return r;
    }
    // Leaves the reader by its back button, back to the shelf.
    bool leaveReader(ZVRReadingViewController *r) {
        if (!showBars(r))
            return false;
        clickWidget(named<platform::ui::Button>(r->view(), "backButton"));
        return zvrtest::waitUntil(
            [this] {
                return nav()->topViewController() == hub()->bookshelfViewController() &&
                       platform::ui::Animation::running() == 0;
            },
            10000);
    }
    // From the shelf to the store's home screen with its sections shown.
    // The store's first tab, reached from the screen on top, and its "书架" to the shelf.
    bool shelfFromTheStore() {
        ALTabBarController *store = waitForTop<ALTabBarController>();
        if (!store || store->selectedIndex() != 0)
            return false;
        clickWidget(store->customTabBarView()->buttonWithTag(ZVRHubRules::kBookshelfIndex));
        return waitForTop<ZVRBookshelfViewController>() != nullptr;
    }
    ZVRRecommendViewController *goToStore() {
        clickWidget(
            named<platform::ui::Button>(hub()->bookshelfViewController()->view(), "storeButton"));
        ALTabBarController *store = waitForTop<ALTabBarController>();
        if (!store)
            return nullptr;
        auto *home = qobject_cast<ZVRRecommendViewController *>(store->selectedViewController());
        if (!home || !zvrtest::waitUntil([home] { return !home->tiles(2).isEmpty(); }, 10000))
            return nullptr;
        return home;
    }
    // The store's list of new books ("全部>>"), and from it the detail page of the first book
    // the predicate accepts.
    ZVRBookDetailViewController *
    openDetailFromList(ZVRRecommendViewController *home,
                       const std::function<bool(const ZVRBook &)> &wanted) {
        auto *strip = named<QWidget>(home->view(), "sectionTitle2");
        clickWidget(named<platform::ui::Button>(strip, "allButton"));
        auto *list = waitForTop<ZVRDetailListViewController>();
        if (!list ||
            !zvrtest::waitUntil([list] { return list->model()->booksArray().size() >= 8; }, 10000))
            return nullptr;
        int row = -1;
        for (int i = 0; i < 8 && row < 0; ++i)
            if (wanted(*list->model()->booksArray().at(i)))
                row = i;
        if (row < 0)
            return nullptr;
        platform::ui::TableView *table = list->tableview();
        QWidget *cell = table->cellForRowAtIndexPath({0, row});
        if (!cell)
            return nullptr;
        QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(200, 40));
        return waitForTop<ZVRBookDetailViewController>();
    }
    // The detail page has its answer about ownership and shows its copy buttons.
    static bool pageReady(ZVRBookDetailViewController *detail) {
        return zvrtest::waitUntil(
            [detail] {
                return detail->model()->alreadyPaid() != -1 &&
                       !detail->model()->isOwnershipQueryRunning() && detail->priceButton() &&
                       detail->priceButton()->isVisible() && detail->priceButton()->isEnabled() &&
                       platform::ui::Animation::running() == 0;
            },
            10000);
    }
    static bool isFree(const ZVRBook &b) {
        return (b.discountType != 0 ? b.discountPriceUSD : b.bookPriceUSD) <= 0;
    }
    static bool isPricedWithoutDiscount(const ZVRBook &b) {
        return b.discountType == 0 && b.bookPriceUSD > 0;
    }
    // The account's e-mail, password and nickname, registered on the service.
    void signInStored(const QString &email) {
        const QString account = m_server->addAccount(email, "secret1", "读者");
        auto &d = platform::UserDefaults::standard();
        d.setObject("accountID", account);
        d.setObject("accountName", "读者");
        d.setObject("email", email);
        d.setObject("sessionID", m_server->createSession(account));
    }
    // Turns pages by taps at the right edge until the end-of-book card shows.
    bool readToTheEnd(ZVRReadingViewController *r) {
        if (!zvrtest::waitUntil([r] { return r->session()->editions()->allParsed(); }, 60000))
            return false;
        for (int turn = 0; turn < 60; ++turn) {
            if (auto *last = named<QWidget>(r->view(), "lastView"); last && last->isVisible())
                return true;
            const int before = r->session()->currentIndex();
            tapPage(r, 300);
            zvrtest::waitUntil(
                [r, before] {
                    auto *last = named<QWidget>(r->view(), "lastView");
                    return (last && last->isVisible()) ||
                           (r->session()->currentIndex() != before && pageSettled(r));
                },
                15000);
        }
        return false;
    }

private slots:
    void init() {
        m_env = std::make_unique<zvrtest::TestEnvironment>();
        m_server = std::make_unique<zvrtest::LoopbackServer>();
        // As a first start does: no web service configured, the loopback one in its place.
        QVERIFY(zvrtest::startAsWebService(*m_server, true));
        m_server->setVersionInfo(QStringLiteral("1.0"), QStringLiteral("1.0"), QString());
        m_server->addDemoCatalogue(bookArchive);
        // The sandbox store sells the priced books; the web service checks its receipts.
        m_server->setReceiptKey(kReceiptKey);
        QVERIFY(m_server->writeStoreProductsCatalogue(m_env->root() + "/products.json"));
        writeUserConfig({{"StoreProductsFile", "products.json"},
                         {"StoreReceiptKey", QString::fromLatin1(kReceiptKey)}});
        // The person in front of the payment dialog is the test: it clicks "购买".
        platform::SandboxStore::setPolicy(platform::SandboxStore::Policy::Ask);
    }

    void cleanup() {
        m_delegate.reset();
        m_server.reset();
        zvrtest::forgetWebService();
        platform::SandboxStore::configure({});
        m_env.reset();
    }

    void readTheSampleBookFromTheShelf() {
        m_delegate = std::make_unique<ZVRAppDelegate>();
        QVERIFY(m_delegate->run());
        QVERIFY(QTest::qWaitForWindowExposed(m_delegate->window()));
        QTRY_VERIFY(m_delegate->lifeCycle()->isActive());
        ZVRRootViewController *hub = m_delegate->rootViewController();
        ZVRBookshelfViewController *shelf = hub->bookshelfViewController();
        QCOMPARE(nav()->topViewController(), shelf);

        // The shelf shows the sample book, not yet read.
        ZVRBookshelfItemView *item = shelf->itemViewForBook(0);
        QVERIFY(item);
        QVERIFY(item->isVisible());
        const auto record = ZVRDBAction::sharedDBAction().queryBookByID(0);
        QVERIFY(record);
        QCOMPARE(item->bookName()->text(), record->bookChineseTitle);
        QVERIFY(item->readProcess()->isHidden() || item->readProcess()->text() == "0%");

        // A click on it opens the reader.
        QTest::mouseClick(item, Qt::LeftButton, {}, item->rect().center());
        QVERIFY(zvrtest::waitUntil([this] { return reading() && pageSettled(reading()); }, 60000));
        ZVRReadingViewController *r = reading();
        QCOMPARE(r->session()->currentLang(), 1);

        // The first-read guide covers the page once; a tap takes it away.
        if (auto *guide = named<platform::ui::Button>(r->view(), "btnRead");
            guide && guide->isVisible()) {
            QTest::mouseClick(guide, Qt::LeftButton);
            QTRY_VERIFY(!named<platform::ui::Button>(r->view(), "btnRead") ||
                        !named<platform::ui::Button>(r->view(), "btnRead")->isVisible());
        }

        // Turn pages, into the second chapter, once the book is laid out: taps near the right
        // edge.
        QVERIFY(zvrtest::waitUntil([r] { return r->session()->editions()->allParsed(); }, 60000));
        for (int turn = 0; turn < 3; ++turn) {
            const int before = r->session()->currentIndex();
            tapPage(r, 300);
            QVERIFY(zvrtest::waitUntil(
                [r, before] {
                    return r->session()->currentIndex() == before + 1 && pageSettled(r);
                },
                15000));
        }

        // Switch to the English edition from the top bar.
        tapPage(r, 160);
        QVERIFY(zvrtest::waitUntil([r] { return !r->session()->menuHidden(); }, 5000));
        auto *english = named<platform::ui::Button>(r->view(), "englishButton");
        QVERIFY(english);
        QTest::mouseClick(english, Qt::LeftButton);
        QVERIFY(zvrtest::waitUntil(
            [r] {
                return r->session()->currentLang() == 2 &&
                       r->session()->currentBookEdition()->languageType == 2 && pageSettled(r);
            },
            20000));

        // Leave the reader with the back button.
        if (r->session()->menuHidden()) {
            tapPage(r, 160);
            QVERIFY(zvrtest::waitUntil([r] { return !r->session()->menuHidden(); }, 5000));
        }
        auto *back = named<platform::ui::Button>(r->view(), "backButton");
        QVERIFY(back);
        QTest::mouseClick(back, Qt::LeftButton);
        QVERIFY(zvrtest::waitUntil(
            [this, hub] { return nav()->topViewController() == hub->bookshelfViewController(); },
            10000));
        QVERIFY(!hub->bookOpener()->isReading());

        // The shelf, read afresh, shows how far the book was read.
        shelf = hub->bookshelfViewController();
        QVERIFY(zvrtest::waitUntil(
            [shelf] {
                auto *i = shelf->itemViewForBook(0);
                return i && !i->readProcess()->isHidden() &&
                       i->readProcess()->text() != QLatin1String("0%");
            },
            10000));
        const auto state = ZVRDBAction::sharedDBAction().queryBookState(
            0, platform::UserDefaults::standard().stringForKey(QStringLiteral("accountID")));
        QVERIFY(state);
        QCOMPARE(state->languageType, 2);
        QVERIFY(state->readSchedule > 0);
        QCOMPARE(shelf->itemViewForBook(0)->readProcess()->text(),
                 QString::asprintf("%.0f%%", double(state->readSchedule) * 100));
    }
    // Shelf -> store -> the new books' list -> a free book's page -> the book taken ->
    // downloaded -> the page's question takes the user to the shelf -> read -> back to the
    // shelf, which shows how far it was read.
    void takeAFreeBookFromTheStoreAndReadIt() {
        signInStored(QStringLiteral("taker@zevrin.test")); // a free full copy needs an account
        startProgram();
        ZVRRecommendViewController *home = goToStore();
        QVERIFY(home);
        ZVRBookDetailViewController *detail = openDetailFromList(home, isFree);
        QVERIFY(detail);
        const qint64 serverId = detail->book()->bookServerId;
        QVERIFY(pageReady(detail));
        QVERIFY(detail->priceLable()->text() == QStringLiteral("免费") ||
                detail->priceLable()->text() == QStringLiteral("限时免费"));

        clickWidget(detail->priceButton());
        // Downloaded, the page offers the shelf.
        QVERIFY(clickAlertButton(QStringLiteral("确认"), QStringLiteral("已添加至书架,跳转到书架"),
                                 30000));
        QVERIFY(zvrtest::waitUntil(
            [this] {
                return nav()->topViewController() == hub()->bookshelfViewController() &&
                       platform::ui::Animation::running() == 0;
            },
            10000));
        const auto stored = ZVRDBAction::sharedDBAction().queryBookByServerID(serverId, 1);
        QVERIFY(stored);
        QCOMPARE(stateOf(stored->bookId), 4);
        QCOMPARE(m_server->requestCount(zvrtest::LoopbackServer::DownloadPath), 1);

        ZVRReadingViewController *r = openFromShelf(stored->bookId);
        QVERIFY(r);
        QVERIFY(!r->session()->trial()->barVisible());
        QVERIFY(zvrtest::waitUntil([r] { return r->session()->editions()->allParsed(); }, 60000));
        const int before = r->session()->currentIndex();
        tapPage(r, 300);
        QVERIFY(zvrtest::waitUntil(
            [r, before] { return r->session()->currentIndex() == before + 1 && pageSettled(r); },
            15000));
        QVERIFY(leaveReader(r));
        QVERIFY(zvrtest::waitUntil(
            [this, id = stored->bookId] {
                auto *i = hub()->bookshelfViewController()->itemViewForBook(id);
                return i && !i->readProcess()->isHidden() &&
                       i->readProcess()->text() != QLatin1String("0%");
            },
            10000));
    }

    // Register (which signs the new account in) -> a priced book's page -> bought: the payment
    // dialog's "购买", the web service verifies the receipt -> the page offers the download ->
    // downloaded -> read.
    void registerBuyAndRead() {
        startProgram();
        // Settings from the start menu; signed out, its right button opens the login screen.
        clickWidget(
            named<platform::ui::Button>(hub()->bookshelfViewController()->view(), "homeButton"));
        auto *menu = waitForTop<ZVRHomePageViewController>();
        QVERIFY(menu);
        clickWidget(named<platform::ui::Button>(menu->view(), "settingButton"));
        auto *settings = waitForTop<ZVRSettingViewController>();
        QVERIFY(settings);
        clickWidget(named<platform::ui::Button>(settings->view(), "rightButton"));
        auto *login = waitForTop<ZVRLogInViewController>();
        QVERIFY(login);
        clickWidget(named<platform::ui::Button>(login->view(), "registerButton"));
        auto *reg = waitForTop<ZVRRegisterViewController>();
        QVERIFY(reg);
        const QString email = QStringLiteral("new.reader@zevrin.test");
        const struct {
            const char *field;
            QString text;
        } form[] = {{"emailText", email},
                    {"nickNameText", QStringLiteral("newreader")},
                    {"passwordText", QStringLiteral("secret_1")},
                    {"rePasswordText", QStringLiteral("secret_1")}};
        for (const auto &f : form) {
            auto *field = named<platform::ui::TextField>(reg->view(), f.field);
            QVERIFY2(field, f.field);
            QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
            QTest::keyClicks(field, f.text);
        }
        clickWidget(named<platform::ui::Button>(reg->view(), "registerButton"));
        QVERIFY(
            clickAlertButton(QStringLiteral("确认"), QStringLiteral("您已注册并成功登录系统。")));
        QVERIFY(zvrtest::waitUntil([] { return ZVRCommon::isAccountLogin(); }, 5000));
        QCOMPARE(platform::UserDefaults::standard().stringForKey("email"), email);
        // "书城" leaves the settings for the store, past the start menu; its "书架" to the shelf.
        settings = waitForTop<ZVRSettingViewController>();
        QVERIFY(settings);
        clickWidget(named<platform::ui::Button>(settings->view(), "storeButton"));
        QVERIFY(shelfFromTheStore());

        ZVRRecommendViewController *home = goToStore();
        QVERIFY(home);
        ZVRBookDetailViewController *detail = openDetailFromList(home, isPricedWithoutDiscount);
        QVERIFY(detail);
        const qint64 serverId = detail->book()->bookServerId;
        QVERIFY(pageReady(detail));
        QCOMPARE(detail->priceLable()->text(), ZVRStorePrices::officialPriceText(*detail->book()));
        clickWidget(detail->priceButton());
        // The payment dialog: the product of this book.
        QVERIFY(clickAlertButton(QStringLiteral("购买"), {}, 15000));
        // Verified, the book comes to the shelf at once and the page says so.
        QVERIFY(clickAlertButton(QStringLiteral("确认"), QStringLiteral("已添加至书架,跳转到书架"),
                                 30000));
        const QString account = platform::UserDefaults::standard().stringForKey("accountID");
        QVERIFY(m_server->ownsBook(account, serverId));
        QCOMPARE(m_server->requestCount(QStringLiteral("/PayService.svc/order")), 1);
        const auto stored = ZVRDBAction::sharedDBAction().queryBookByServerID(serverId, 1);
        QVERIFY(stored);
        ZVRReadingViewController *r = openFromShelf(stored->bookId);
        QVERIFY(r);
        QCOMPARE(r->session()->readingBook()->bookServerId, serverId);
        QVERIFY(!r->session()->trial()->barVisible());
        QVERIFY(leaveReader(r));
    }

    // A priced book's trial, read to its end; the trial bar asks for the full copy; the payment
    // (no account: the receipt goes with the download) -> the full copy replaces the trial on
    // the shelf. The reader saved its position before the trial went: nothing of the trial is
    // left (row, folder, reading state).
    void trialReadToItsEndThenTheFullCopyReplacesIt() {
        startProgram();
        ZVRRecommendViewController *home = goToStore();
        QVERIFY(home);
        ZVRBookDetailViewController *detail = openDetailFromList(home, isPricedWithoutDiscount);
        QVERIFY(detail);
        const qint64 serverId = detail->book()->bookServerId;
        QVERIFY(pageReady(detail));
        QVERIFY(detail->downloadButton()->isVisible());
        QCOMPARE(detail->downloadLable()->text(), QStringLiteral("试读"));
        clickWidget(detail->downloadButton());
        QVERIFY(clickAlertButton(QStringLiteral("确认"), QStringLiteral("已添加至书架,跳转到书架"),
                                 30000));
        const auto trial = ZVRDBAction::sharedDBAction().queryBookByServerID(serverId, 2);
        QVERIFY(trial);
        const qint64 trialId = trial->bookId;

        ZVRReadingViewController *r = openFromShelf(trialId);
        QVERIFY(r);
        QVERIFY(r->session()->trial()->barVisible());
        QVERIFY(readToTheEnd(r));
        // A touch beside the card closes it; the bars bring the trial bar down.
        QTest::mouseClick(named<QWidget>(r->view(), "lastView"), Qt::LeftButton, {},
                          QPoint(160, platform::Screen::height() - 30));
        QVERIFY(zvrtest::waitUntil(
            [r] {
                auto *last = named<QWidget>(r->view(), "lastView");
                return !last || !last->isVisible();
            },
            5000));
        QVERIFY(showBars(r));
        auto *trialButton = named<platform::ui::Button>(r->view(), "trialButton");
        QVERIFY(trialButton);
        QVERIFY(zvrtest::waitUntil(
            [r, trialButton] {
                return trialButton->isVisible() &&
                       trialButton->mapTo(r->view(), QPoint(0, 0)).y() >= 0 &&
                       platform::ui::Animation::running() == 0;
            },
            5000));
        clickWidget(trialButton);
        QVERIFY(clickAlertButton(QStringLiteral("确认"), QStringLiteral("确认下载全书吗？")));
        // The reader leaves; the payment dialog comes once it has.
        QVERIFY(clickAlertButton(QStringLiteral("购买"), {}, 15000));
        QVERIFY(zvrtest::waitUntil(
            [this] { return nav()->topViewController() == hub()->bookshelfViewController(); },
            10000));
        QVERIFY(zvrtest::waitUntil(
            [serverId] {
                const auto full = ZVRDBAction::sharedDBAction().queryBookByServerID(serverId, 1);
                return full && stateOf(full->bookId) == 4;
            },
            30000));
        const auto full = ZVRDBAction::sharedDBAction().queryBookByServerID(serverId, 1);
        // Fetched with the purchase's receipt, once.
        QCOMPARE(m_server->requestCount(zvrtest::LoopbackServer::DownloadPath), 2);
        QVERIFY(!m_server->lastRequest(zvrtest::LoopbackServer::DownloadPath)
                     .json()
                     .value("receiptData")
                     .toString()
                     .isEmpty());
        // Nothing of the trial is left.
        QVERIFY(!ZVRDBAction::sharedDBAction().queryBookByID(trialId));
        QVERIFY(!QDir(ZVRFileManager::getCachesDir() + QStringLiteral("/books/%1").arg(trialId))
                     .exists());
        QVERIFY(!ZVRDBAction::sharedDBAction().queryBookState(trialId, QStringLiteral("0")));
        QVERIFY(QFile::exists(ZVRFileManager::getCachesDir() +
                              QStringLiteral("/books/%1/%1Image").arg(full->bookId)));
        // The shelf shows the full copy in the trial's place.
        ZVRBookshelfViewController *shelf = hub()->bookshelfViewController();
        QVERIFY(zvrtest::waitUntil(
            [shelf, id = full->bookId] {
                return shelf->itemViewForBook(id) && shelf->itemViewForBook(id)->isVisible();
            },
            10000));
        QVERIFY(!shelf->itemViewForBook(trialId) || trialId == full->bookId);
        // And it reads as the full book: three chapters, no trial bar.
        r = openFromShelf(full->bookId);
        QVERIFY(r);
        QVERIFY(!r->session()->trial()->barVisible());
        QVERIFY(leaveReader(r));
    }

    // Start menu -> settings -> "翻页特效" -> "卷页"; the reader turns its pages with a curl.
    void pageTurnEffectChosenInTheSettings() {
        startProgram();
        clickWidget(
            named<platform::ui::Button>(hub()->bookshelfViewController()->view(), "homeButton"));
        auto *menu = waitForTop<ZVRHomePageViewController>();
        QVERIFY(menu);
        clickWidget(named<platform::ui::Button>(menu->view(), "settingButton"));
        auto *settings = waitForTop<ZVRSettingViewController>();
        QVERIFY(settings);
        auto *table = named<platform::ui::TableView>(settings->view(), "tableView");
        QWidget *effectRow = table->cellForRowAtIndexPath({1, 0});
        QVERIFY(effectRow);
        clickWidget(effectRow);
        auto *effects = waitForTop<ZVREffectViewController>();
        QVERIFY(effects);
        auto *effectTable = named<platform::ui::TableView>(effects->view(), "tableView");
        QWidget *curl = effectTable->cellForRowAtIndexPath({0, 1});
        QVERIFY(curl);
        clickWidget(curl);
        QCOMPARE(platform::UserDefaults::standard().integerForKey("gestureType"), 1);
        clickWidget(effects->view()->findChild<ZVRNavigationBar *>()->backButton());
        QVERIFY(waitForTop<ZVRSettingViewController>());
        clickWidget(named<platform::ui::Button>(settings->view(), "storeButton"));
        QVERIFY(shelfFromTheStore());

        ZVRReadingViewController *r = openFromShelf(0);
        QVERIFY(r);
        QCOMPARE(r->session()->swipeGestureType(), 1);
        QVERIFY(zvrtest::waitUntil([r] { return r->session()->editions()->allParsed(); }, 60000));
        // The turn runs as a page curl.
        const int before = r->session()->currentIndex();
        tapPage(r, 300);
        QVERIFY(zvrtest::waitUntil(
            [r, before] { return r->session()->currentIndex() == before + 1 && pageSettled(r); },
            15000));
        QCOMPARE(platform::ui::Transition::lastKind(), platform::ui::Transition::Kind::PageCurl);
        QVERIFY(leaveReader(r));
    }

    // A passage selected on a page, "笔记" from its menu, the note typed and saved; after the
    // program started anew the page shows the note's underline and the note is stored.
    // The program quits with a book open and its search screen searching: the reader writes
    // its place and ends its reading time, and every web page goes before QApplication would, the
    // off-screen layout and search views and their page copies included.
    void quittingWithABookAndASearchOpenLeavesNoPageBehind() {
        startProgram();
        ZVRReadingViewController *r = openFromShelf(0);
        QVERIFY(r);
        QVERIFY(zvrtest::waitUntil([r] { return r->session()->editions()->allParsed(); }, 60000));
        tapPage(r, 300);
        QVERIFY(zvrtest::waitUntil(
            [r] { return r->session()->currentIndex() == 1 && pageSettled(r); }, 15000));
        const auto page = r->session()->page();
        const int language = r->session()->currentLang();
        QVERIFY(showBars(r));
        clickWidget(named<platform::ui::Button>(r->view(), "searchButton"));
        ZVRSearchReadingViewController *search = nullptr;
        QVERIFY(zvrtest::waitUntil(
            [&] {
                search = r->overlays()->searchReadingViewController();
                return search && search->view()->isVisible();
            },
            5000));
        search->setSearchText(QStringLiteral("灯塔"));
        QVERIFY(search->model()->results()->isSearching());
        QVERIFY(ZVRSearchEngine::liveCount() + ZVRLayoutEngine::liveCount() > 0);

        m_delegate->applicationWillTerminate();
        QVERIFY(!m_delegate->window());
        for (QWidget *w : QApplication::allWidgets())
            QVERIFY2(!qobject_cast<QWebEngineView *>(w), "a web view is left");
        QCOMPARE(ZVRLayoutEngine::liveCount(), 0);
        QCOMPARE(ZVRSearchEngine::liveCount(), 0);
        QCOMPARE(QDir(ZVRFileManager::getCachesDir() + QStringLiteral("/webpages"))
                     .entryList(QDir::Files)
                     .size(),
                 0);
        // What the reader wrote, read afresh.
        zvrtest::TestEnvironment::resetSingletons();
        const auto state = ZVRDBAction::sharedDBAction().queryBookState(0, QStringLiteral("0"));
        QVERIFY(state);
        QCOMPARE(state->pageNumber, page->pageId);
        QCOMPARE(state->languageType, language);
        // The span was ended; read in the sample book, which the web service cannot know, it is
        // neither kept for the next upload nor left open.
        QVERIFY(ZVRReadingTime::storedSpans().isEmpty());
        QVERIFY(!platform::UserDefaults::standard().hasKey(ZVRReadingTime::OpenExperienceKey));
        m_delegate.reset();
    }

    void noteFoundAgainAfterARestart() {
        startProgram();
        ZVRReadingViewController *r = openFromShelf(0);
        QVERIFY(r);
        auto *web = content(r)->theWebView();
        // A paragraph on the page with text enough, its words 2 to 12 selected.
        const QJsonValue para = zvrtest::runJson(
            *web, QStringLiteral("var ps = document.body.children; for (var i = 0; i < ps.length;"
                                 " ++i) { var b = ps[i].getBoundingClientRect(); if (b.top >= 0 &&"
                                 " b.bottom <= innerHeight && b.left >= 0 && b.right <= innerWidth"
                                 " && ps[i].textContent.length > 30) return ps[i].id; }"
                                 " return null;"));
        QVERIFY(para.isString());
        const QString selector = QStringLiteral("[id=\"%1\"]").arg(para.toString());
        QVERIFY(zvrtest::selectText(*web, selector, 2, 12));
        QVERIFY(zvrtest::waitUntil([web] { return !web->selectedText().isEmpty(); }, 5000));
        // The menu a press ending on a new selection opens (a drag does not select offscreen,
        // and the menu is a pop-up window of its own: chosen here by its title).
        web->showSelectMenuController();
        web->showMenuForSelection();
        auto &menu = platform::ui::EditMenu::shared();
        QVERIFY(zvrtest::waitUntil(
            [&menu] { return menu.isMenuVisible() && menu.titles().contains("笔记"); }, 5000));
        QVERIFY(menu.trigger(QStringLiteral("笔记")));
        ZVRNoteViewController *editor = nullptr;
        QVERIFY(zvrtest::waitUntil(
            [&] {
                editor = qobject_cast<ZVRNoteViewController *>(r->presentedViewController());
                return editor && platform::ui::Animation::running() == 0;
            },
            5000));
        auto *text = named<platform::ui::TextView>(editor->view(), "noteTextView");
        QVERIFY(text);
        QTest::mouseClick(text, Qt::LeftButton, {}, text->rect().center());
        QTest::keyClicks(text, QStringLiteral("my note"));
        const auto buttons = editor->view()->findChildren<platform::ui::Button *>();
        platform::ui::Button *done = nullptr;
        for (auto *b : buttons)
            if (b->currentTitle() == QStringLiteral("完成"))
                done = b;
        QVERIFY(done);
        clickWidget(done);
        QVERIFY(zvrtest::waitUntil([r] { return !r->presentedViewController(); }, 5000));
        const qint64 serverId = r->session()->readingBook()->bookServerId;
        const QString account = platform::UserDefaults::standard().stringForKey("accountID");
        QVERIFY(leaveReader(r));

        // The program ends and starts again on the same files.
        m_delegate.reset();
        zvrtest::TestEnvironment::resetSingletons();
        startProgram();
        r = openFromShelf(0);
        QVERIFY(r);
        web = content(r)->theWebView();
        QVERIFY(zvrtest::waitUntil(
            [&] { return zvrtest::elementCenter(*web, QStringLiteral("span.ZVRNote")).x() >= 0; },
            10000));
        bool found = false;
        for (int language : {1, 2})
            for (const auto &note : ZVRDBAction::sharedDBAction().selectNotesByBookID(
                     serverId, account.toLongLong(), -1, language))
                found = found || note->noteContent == QStringLiteral("my note");
        QVERIFY(found);
        QVERIFY(leaveReader(r));
    }
};

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"

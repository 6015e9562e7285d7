#include "ZVRRootViewController.h"

#include "Logic/HomePage/ZVRHomePageModel.h"
#include "Logic/HomePage/ZVRWelcomeModel.h"
#include "Logic/Reading/ZVRBookOpener.h"
#include "Logic/Reading/ZVRReadingSession.h"
#include "Models/ZVRBook.h"
#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Platform/ui/GestureRecognizer.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/ProgressHUD.h"
#include "Platform/ui/Transition.h"
#include "Services/ZVRIAPManager.h"
#include "Utils/ZVRCheckNetwork.h"
#include "Utils/ZVRCommon.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRData.h"
#include "Utils/ZVREPub.h"
#include "Utils/ZVREventManager.h"
#include "Views/Reading/ZVRReadingColors.h"
#include "Views/Reading/ZVRReadingViewController.h"
#include "Views/Store/Tabbar/ALTabBarController.h"
#include "Views/Store/ZVRCatalogViewController.h"
#include "Views/Store/ZVRCogradientViewController.h"
#include "Views/Store/ZVRRecommendViewController.h"

#include <QTimer>

using namespace platform::ui;

namespace {
QString accountIdOrZero() {
    const QString id = platform::UserDefaults::standard().stringForKey(QStringLiteral("accountID"));
    return id.isEmpty() ? QStringLiteral("0") : id;
}
} // namespace

ZVRRootViewController::ZVRRootViewController(QObject *parent)
    : ViewController(parent), m_opener(new ZVRBookOpener(this, this)),
      m_trialFullCopy(new ZVRTrialFullCopy(this)),
      m_purchaseDelivery(new ZVRPurchaseDelivery(this)) {
    m_trialFullCopy->setReaderCloser([this](qint64 trialId) {
        ZVRReadingViewController *reading = m_readingViewController;
        if (!reading || !reading->session() || !reading->session()->readingBook() ||
            reading->session()->readingBook()->bookId != trialId)
            return false;
        reading->session()->backAction();
        return true;
    });
}

ZVRRootViewController::~ZVRRootViewController() {
    ZVREventManager::Unregister(this);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    delete m_opener;
    m_opener = nullptr;
}

void ZVRRootViewController::viewDidLoad() {
    // 1. No book is being opened (the opener starts idle); the bar stays hidden over a white
    // background.
    auto *nav = navigationController();
    if (nav) {
        nav->setNavigationBarHidden(true);
        QPalette pal = nav->view()->palette();
        pal.setColor(QPalette::Window, Qt::white);
        nav->view()->setPalette(pal);
        nav->view()->setAutoFillBackground(true);
    }

    // 2. The notifications the hub answers.
    ZVREventManager::Register(this, &ZVRRootViewController::startReadingBook,
                              QStringLiteral("StartReadingEvent"));
    ZVREventManager::Register(this, &ZVRRootViewController::tabBarChanged,
                              QStringLiteral("exitBookshelf"));
    ZVREventManager::Register(this, &ZVRRootViewController::goBookshelfView,
                              QStringLiteral("goBookshelfView"));
    ZVREventManager::Register(
        this, [this](const platform::Notification &) { updateUIWithNetWorkState(); },
        QStringLiteral("updateStore"));
    // "ExitReadingEvent", "FONTSIZECHANGED" and "STOPPAGING" are the book opener's.
    ZVREventManager::Register(this, &ZVRRootViewController::showLoginView,
                              QStringLiteral("ShowLoginViewEvent"));
    ZVREventManager::Register(this, &ZVRRootViewController::goHomeView,
                              QStringLiteral("goHomeView"));
    ZVREventManager::Register(this, &ZVRRootViewController::exitHomePage,
                              QStringLiteral("exitHomePage"));
    ZVREventManager::Register(this, &ZVRRootViewController::goSettingView,
                              QStringLiteral("goSettingView"));
    ZVREventManager::Register(this, &ZVRRootViewController::exitSetting,
                              QStringLiteral("exitSetting"));
    ZVREventManager::Register(this, &ZVRRootViewController::goSearchView,
                              QStringLiteral("goSearchView"));
    ZVREventManager::Register(this, &ZVRRootViewController::goBookStoreView,
                              QStringLiteral("goBookStoreView"));
    ZVREventManager::Register(
        this, [this](const platform::Notification &) { cogradientLoginSuccess(); },
        QStringLiteral("CogradientLoginSuccess"));
    ZVREventManager::Register(
        this, [this](const platform::Notification &) { cancelLoginFromCogradientView(); },
        QStringLiteral("cancelLoginFromCogradientView"));
    ZVREventManager::Register(this, &ZVRRootViewController::swipeToChangeTabBar,
                              QStringLiteral("swipeTabBar"));
    ZVREventManager::Register(this, &ZVRRootViewController::buyOrDownloadOfficialBook,
                              QStringLiteral("buyOrDownloadOfficialBook"));
    ZVREventManager::Register(this, &ZVRRootViewController::paySucess,
                              ZVRIAPManager::VerifyPurchaseSuccessNotification);
    ZVREventManager::Register(this, &ZVRRootViewController::paySucess,
                              ZVRIAPManager::PaySuccessWithoutLoginNotification);

    // 3. The network as it is now.
    m_networkStatusAtLoad = int(ZVRCheckNetwork::curNetworkStatus());

    // 4.-6. The bookshelf and the store's tab controller.
    m_bookshelfViewController = makeBookshelf();
    m_storeTabBarController = new ALTabBarController(this);
    m_storeTabBarController->setDelegate(this);
    // A tab the network keeps closed answers its touch: the service is asked at once and the
    // tab opens when it answers, else the network message shows.
    m_storeTabProbe = new ZVRStoreTabProbe(this);
    connect(m_storeTabBarController, &ALTabBarController::unavailableTabTouched, this,
            [this](int index) {
                m_storeTabProbe->setHost(overlayHost());
                m_storeTabProbe->touchUnavailableTab(index);
            });
    connect(m_storeTabProbe, &ZVRStoreTabProbe::openTab, this, [this](int index) {
        updateUIWithNetWorkState();
        selectStoreTab(index);
    });
    // Tab 0: the store's home screen.
    m_storeTabBarController->setViewControllers(
        {new ZVRRecommendViewController(m_storeTabBarController)});
    // Tab 1: the categories.
    m_storeTabBarController->addViewController(
        new ZVRCatalogViewController(m_storeTabBarController));
    // Tab 2: the account's purchased books.
    m_storeTabBarController->addViewController(
        new ZVRCogradientViewController(m_storeTabBarController));
    reloadBookshelfList();

    // 7. The store's search tab "搜索" and special-offer tab "特价".
    addSearchAndSpecialTabs();

    // 8. The store at the bottom of the stack.
    if (nav)
        nav->pushViewController(m_storeTabBarController, false);

    // 9.-10. First-run bookkeeping: the guide once per installation (shown once the window
    // holds the screens, above them) and the first start's defaults, with or without a network.
    auto &defaults = platform::UserDefaults::standard();
    if (ZVRWelcomeModel::shouldShowGuide()) {
        ZVRWelcomeModel::noteGuideShown();
        QTimer::singleShot(0, this, [this]() { presentWelcome(); });
    }
    ZVRHubRules::writeFirstRunDefaults(defaults);

    // 11. The bookshelf over the store: the first screen the user sees.
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("goBookshelfView"));
}

void ZVRRootViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(true);
}

void ZVRRootViewController::presentWelcome() {
    m_welcomeViewController = new ZVRWelcomeViewController(this);
    m_welcomeViewController->setModalPresentationStyle(ModalPresentationStyle::OverCurrentContext);
    presentViewController(m_welcomeViewController, false);
}

// ---------------------------------------------------------------------------------------------
// Switching between the bookshelf and the store

ZVRBookshelfViewController *ZVRRootViewController::makeBookshelf() {
    return new ZVRBookshelfViewController(this);
}

void ZVRRootViewController::reloadBookshelfList() {
    if (m_bookshelfViewController)
        m_bookshelfViewController->getLocalBooks();
}

void ZVRRootViewController::reloadBookshelfTable() {
    if (m_bookshelfViewController)
        m_bookshelfViewController->updateTableView();
}

void ZVRRootViewController::goBookshelfView(const platform::Notification &n) {
    auto *nav = navigationController();
    if (!nav || !m_bookshelfViewController)
        return;
    nav->addTransition(Transition::Kind::Cube, Transition::Direction::FromRight, 0.5);
    reloadBookshelfList();
    const bool onStack = nav->viewControllers().contains(m_bookshelfViewController.data());
    if (ZVRHubRules::bookshelfRoute(n.userInfo) ==
        ZVRHubRules::BookshelfRoute::BackWithoutAnimation) {
        reloadBookshelfTable();
        if (onStack) {
            nav->popToViewController(m_bookshelfViewController, false);
            return;
        }
        nav->pushViewController(m_bookshelfViewController, false);
        return;
    }
    reloadBookshelfTable();
    // Shown once: a second request while the bookshelf is on the stack goes back to it.
    if (onStack)
        nav->popToViewController(m_bookshelfViewController, true);
    else
        nav->pushViewController(m_bookshelfViewController, true);
}

void ZVRRootViewController::tabBarChanged(const platform::Notification &n) {
    auto *nav = navigationController();
    // A request from a bookshelf that has already left (a second touch while it goes) would
    // take the store off the stack too.
    if (!nav || !m_bookshelfViewController ||
        !nav->viewControllers().contains(m_bookshelfViewController.data()))
        return;
    QPointer<ZVRBookshelfViewController> leaving = m_bookshelfViewController;
    m_bookshelfViewController = makeBookshelf();
    nav->addTransition(Transition::Kind::Cube, Transition::Direction::FromLeft, 0.5);
    if (n.userInfo.value(QStringLiteral("tab")).toString() == QLatin1String("10")) {
        const auto stack = nav->viewControllers();
        if (stack.size() > 1)
            nav->popToViewController(stack.at(1), true);
        if (m_storeTabBarController) {
            m_storeTabBarController->setSelectedIndex(0);
            m_currentTab = 0;
        }
    } else {
        nav->popViewController(true);
    }
    // The screen that left goes once it is off the stack.
    if (leaving && !nav->viewControllers().contains(leaving.data()))
        leaving->deleteLater();
}

void ZVRRootViewController::updateUIWithNetWorkState() {
    const bool online = ZVRCheckNetwork::curNetworkStatus() != 0;
    if (m_storeTabBarController)
        m_storeTabBarController->setTabBarEnable(online ? 1 : 0);
    // Books paid on this device whose download never started (the program stopped between the
    // payment and the book) come to the shelf.
    if (online)
        m_purchaseDelivery->deliverStoredPurchases();
}

// ---------------------------------------------------------------------------------------------
// The start menu, the settings and the login screen

void ZVRRootViewController::goHomeView(const platform::Notification &) {
    auto *nav = navigationController();
    if (!nav)
        return;
    auto *home = new ZVRHomePageViewController();
    home->setAccountid(accountIdOrZero());
    // The book read last, also in an earlier run.
    home->setBookid(ZVRHomePageModel::lastReadBook(accountIdOrZero()));
    m_homePageViewController = home;
    nav->pushViewController(home, true);
}

void ZVRRootViewController::exitHomePage(const platform::Notification &) {
    reloadBookshelfList();
    reloadBookshelfTable();
}

void ZVRRootViewController::goSettingView(const platform::Notification &n) {
    auto *nav = navigationController();
    if (!nav)
        return;
    nav->addTransition(Transition::Kind::Cube, Transition::Direction::FromLeft, 0.5);
    auto *settings = new ZVRSettingViewController();
    settings->setFromWhere(n.object.toString());
    m_settingViewController = settings;
    nav->pushViewController(settings, true);
}

void ZVRRootViewController::exitSetting(const platform::Notification &n) {
    if (auto *nav = navigationController())
        nav->addTransition(Transition::Kind::Cube, Transition::Direction::FromRight, 0.5);
    if (n.object.toString() == QLatin1String("fromReading") && m_readingViewController)
        m_readingViewController->session()->refreshViews();
}

void ZVRRootViewController::showLoginView(const platform::Notification &n) {
    auto *nav = navigationController();
    if (!nav)
        return;
    auto *login = new ZVRLogInViewController();
    login->setType(n.object.toMap().value(QStringLiteral("login")).toString());
    m_logInViewController = login;
    nav->setNavigationBarHidden(false);
    nav->pushViewController(login, true);
}

void ZVRRootViewController::goSearchView(const platform::Notification &) {
    auto *nav = navigationController();
    if (!nav)
        return;
    // A new search screen each time; the store's tab keeps its own.
    auto *search = new ZVRSearchViewController();
    m_searchViewController = search;
    nav->pushViewController(search, true);
}

void ZVRRootViewController::addSearchAndSpecialTabs() {
    // Appended after the store's own tabs (home, categories, the account's): "特价" at 3, then
    // "搜索" at 5, since index 4 stands for the bookshelf and is never shown as a tab.
    QList<ViewController *> tabs = m_storeTabBarController->viewControllers();
    while (tabs.size() < kSpecialTab)
        tabs.append(new ViewController(m_storeTabBarController));
    m_specialview = new SpecialViewController(m_storeTabBarController);
    m_specialview->setTitle(QStringLiteral("特价"));
    // The topics it waits for come with the home page: a wait that starts over asks the home
    // page again when its first load failed.
    if (auto *home = qobject_cast<ZVRRecommendViewController *>(tabs.value(0)))
        connect(m_specialview->model(), &ZVRSpecialModel::waitingForTopics, home->model(),
                &ZVRRecommendModel::start);
    tabs << m_specialview;
    while (tabs.size() < kSearchTab)
        tabs.append(new ViewController(m_storeTabBarController));
    auto *search = new ZVRSearchViewController(m_storeTabBarController);
    search->setTitle(QStringLiteral("搜索"));
    tabs << search;
    m_storeTabBarController->setViewControllers(tabs);
    // The special-offer screen waits for the topics from now on.
    m_specialview->view();
}

void ZVRRootViewController::goBookStoreView(const platform::Notification &) {
    auto *nav = navigationController();
    if (!nav || !m_storeTabBarController)
        return;
    if (nav->viewControllers().contains(m_storeTabBarController.data()))
        nav->popToViewController(m_storeTabBarController, false);
    selectStoreTab(ZVRHubRules::kHomeTab);
}

void ZVRRootViewController::cogradientLoginSuccess() {
    selectStoreTab(ZVRHubRules::kAccountTab);
}

void ZVRRootViewController::cancelLoginFromCogradientView() {
    selectStoreTab(ZVRHubRules::kHomeTab);
}

void ZVRRootViewController::swipeToChangeTabBar(const platform::Notification &n) {
    if (!m_storeTabBarController)
        return;
    int direction = 0;
    // The stroke the recogniser saw, else the one direction it was made for.
    if (auto *swipe = qobject_cast<SwipeGestureRecognizer *>(n.object.value<QObject *>()))
        direction =
            swipe->recognizedDirection() ? swipe->recognizedDirection() : swipe->direction();
    else if (n.object.canConvert<int>())
        direction = n.object.toInt();
    selectStoreTab(ZVRHubRules::swipeTarget(m_storeTabBarController->selectedIndex(), direction,
                                            ZVRCommon::isAccountLogin(),
                                            int(ZVRCheckNetwork::curNetworkStatus())));
}

void ZVRRootViewController::selectStoreTab(int index) {
    if (!m_storeTabBarController)
        return;
    if (ZVRHubRules::isBookshelfIndex(index)) {
        goBookshelfView(platform::Notification{});
        m_storeTabBarController->setSelectedIndex(m_currentTab);
        return;
    }
    m_storeTabBarController->setSelectedIndex(index);
    m_currentTab = m_storeTabBarController->selectedIndex();
}

bool ZVRRootViewController::tabBarControllerShouldSelectViewController(TabBarController *tbc,
                                                                       ViewController *vc) {
    Q_UNUSED(vc);
    auto *store = qobject_cast<ALTabBarController *>(tbc);
    if (store && ZVRHubRules::isBookshelfIndex(int(store->willSelectIndex()))) {
        goBookshelfView(platform::Notification{});
        store->setSelectedIndex(m_currentTab);
    }
    return true;
}

void ZVRRootViewController::tabBarControllerDidSelectViewController(TabBarController *tbc,
                                                                    ViewController *vc) {
    Q_UNUSED(vc);
    if (!tbc)
        return;
    // The bookshelf was shown at the touch-down; the bar goes back to the current tab.
    auto *store = qobject_cast<ALTabBarController *>(tbc);
    if (ZVRHubRules::isBookshelfIndex(tbc->selectedIndex()) ||
        (store && ZVRHubRules::isBookshelfIndex(int(store->willSelectIndex())))) {
        if (store)
            store->setSelectedIndex(m_currentTab);
        return;
    }
    m_currentTab = tbc->selectedIndex();
}

// ---------------------------------------------------------------------------------------------
// The full copy of a trial

void ZVRRootViewController::buyOrDownloadOfficialBook(const platform::Notification &n) {
    bool ok = false;
    const qint64 trialId = n.object.toLongLong(&ok);
    if (!ok)
        return;
    // The trial bar posts this while its reader is still open and leaves right after; the full
    // copy may delete the trial under it, so the request waits for the next turn of the loop.
    QTimer::singleShot(0, m_trialFullCopy,
                       [copy = QPointer<ZVRTrialFullCopy>(m_trialFullCopy), trialId] {
                           if (copy)
                               copy->buyOrDownloadOfficialBook(trialId);
                       });
}

void ZVRRootViewController::paySucess(const platform::Notification &n) {
    const qint64 serverId = n.userInfo.value(ZVRIAPManager::BookIdKey).toLongLong();
    const QString receipt = n.userInfo.value(ZVRIAPManager::ReceiptKey).toString();
    if (m_trialFullCopy->paySucess(serverId, receipt))
        return;
    // No copy on the device: the detail page of the book, when it is open, takes it as it hears
    // the same notification; otherwise the book is delivered to the shelf.
    QTimer::singleShot(
        0, m_purchaseDelivery,
        [delivery = QPointer<ZVRPurchaseDelivery>(m_purchaseDelivery), serverId, receipt] {
            if (delivery)
                delivery->deliver(serverId, receipt);
        });
}

QWidget *ZVRRootViewController::overlayHost() {
    if (auto *nav = navigationController())
        return nav->view();
    return view();
}

// ---------------------------------------------------------------------------------------------
// Opening a book: the opener's road, the hub's overlays and screens

void ZVRRootViewController::startReadingBook(const platform::Notification &n) {
    m_opener->startReadingBook(
        n.object.toMap().value(QStringLiteral("bookID")).toString().toLongLong());
}

void ZVRRootViewController::applicationWillTerminate() {
    m_opener->applicationWillTerminate();
}

void ZVRRootViewController::showWaiting() {
    if (m_hud)
        m_hud->hide(false);
    m_hud = ProgressHUD::showHUDAddedTo(overlayHost(), true);
}

void ZVRRootViewController::hideWaiting() {
    if (m_hud)
        m_hud->hide(false);
    ProgressHUD::hideAllHUDsForView(overlayHost(), false);
    m_hud = nullptr;
}

void ZVRRootViewController::showMessage(const QString &message) {
    if (m_hud)
        m_hud->hide(false);
    m_hud = nullptr;
    ProgressHUD *hud = ProgressHUD::showHUDAddedTo(overlayHost(), true);
    hud->setMode(ProgressHUD::Mode::Text);
    hud->setLabelText(message);
    hud->hide(true, 2.0);
}

void ZVRRootViewController::askServerPosition(const QString &message) {
    auto *alert =
        new AlertView(QString(), message, this, QStringLiteral("取消"), {QStringLiteral("确定")});
    alert->setTag(kProgressAlertTag);
    alert->show();
}

void ZVRRootViewController::alertViewClickedButtonAtIndex(AlertView *alert, int buttonIndex) {
    if (alert && alert->tag() == kProgressAlertTag)
        m_opener->answerServerPosition(buttonIndex);
}

void ZVRRootViewController::showReading(const std::shared_ptr<ZVRReadingSession> &session) {
    auto *nav = navigationController();
    auto *reading = new ZVRReadingViewController(session);
    m_readingViewController = reading;
    reading->refreshViews();
    if (!nav) {
        reading->setParent(this);
        return;
    }
    // One reader at a time: a screen still on the stack (its session closed it already when it
    // was replaced) does not stay under the new one.
    QList<ViewController *> stack;
    for (ViewController *vc : nav->viewControllers())
        if (!qobject_cast<ZVRReadingViewController *>(vc))
            stack << vc;
    if (stack.size() != nav->viewControllers().size())
        nav->setViewControllers(stack, false);
    QPalette pal = nav->view()->palette();
    pal.setColor(QPalette::Window, ZVRReadingColors::current().background);
    nav->view()->setPalette(pal);
    nav->view()->setAutoFillBackground(true);
    nav->pushViewController(reading, false);
}

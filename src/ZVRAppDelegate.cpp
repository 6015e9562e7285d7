/*
 * Drives the application's start, life cycle and shutdown, and answers its app-wide callbacks.
 * run() creates the window, does the launch set-up (push registration, analytics, sign-in
 * handling, database merge, purchases), installs the navigation controller with the root screen,
 * and then connects LifeCycle signals to handlers that post named notifications to other screens.
 * Reachability changes update the shared network status, start or stop downloads, ask before using
 * mobile data and start version checks. Service replies come back through the requestDid
 * overloads. applicationWillTerminate tears things down in dependency order and runs once; the
 * shared-value accessors forward to ZVRSharedValues.
 */
#include "ZVRAppDelegate.h"

#include "Logic/Setting/ZVRSilentLogin.h"
#include "Logic/Setting/ZVRSocialConfig.h"
#include "Models/Requests/ZVRCheckUpDateRequest.h"
#include "Models/Requests/ZVRUploadApnsRequest.h"
#include "Platform/Analytics.h"
#include "Platform/Folders.h"
#include "Platform/Log.h"
#include "Platform/Presentation.h"
#include "Platform/PushNotifications.h"
#include "Platform/Reachability.h"
#include "Platform/SandboxStore.h"
#include "Platform/Strings.h"
#include "Platform/UserDefaults.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/LifeCycle.h"
#include "Platform/ui/PaymentConfirmationDialog.h"
#include "Platform/ui/ShareSheet.h"
#include "Platform/ui/UiPresentation.h"
#include "Platform/ui/View.h"
#include "Platform/ui/ViewHelpers.h"
#include "Platform/ui/Window.h"
#include "Platform/web/SignInWebView.h"
#include "Services/ZVRCheckUpDateService.h"
#include "Services/ZVRDownloadManager.h"
#include "Services/ZVRIAPManager.h"
#include "Services/ZVRReadingStateUpload.h"
#include "Services/ZVRUploadApnsService.h"
#include "Utils/ZVRAlertUtil.h"
#include "Utils/ZVRCheckNetwork.h"
#include "Utils/ZVRCommon.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVREventManager.h"
#include "Utils/ZVRFileManager.h"
#include "Utils/ZVRFileUtils.h"
#include "Utils/ZVRNetworkMessages.h"
#include "Utils/ZVRPlistUtil.h"
#include "Utils/ZVRSharedValues.h"
#include "Views/Common/ZVRNetworkNotice.h"
#include "Views/Reading/ZVRWebLayoutEngine.h"
#include "ZVRRootViewController.h"
#include "ZVRShutdown.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QShortcut>

using namespace platform::ui;

namespace {

// A QPointer, so sharedDelegate() returns null once the delegate has been destroyed.
QPointer<ZVRAppDelegate> g_delegate;

// Reads a value from the Info plist; a missing key gives an empty string.
QString configText(const QString &key) {
    return ZVRPlistUtil::getInfoPlistData().value(key).toString();
}

QString currentVersion() {
    return configText(QStringLiteral("CFBundleShortVersionString"));
}

// Copies a built-in file to `target` unless it is there; the copy appears whole or not at all.
// True when it was copied now.
bool copyResourceIfMissing(const QString &resource, const QString &target) {
    // An existing file is never overwritten, so a copy made on an earlier run stays as it is.
    if (QFileInfo::exists(target))
        return false;
    QFile source(resource);
    if (!source.open(QIODevice::ReadOnly)) {
        ZVRLOG(QStringLiteral("the sample book's file %1 is not built in").arg(resource));
        return false;
    }
    // Every failure logs and returns false, so the caller does not ask the shelf to refresh for a
    // file that is not there.
    if (!platform::Folders::writeFileAtomically(target, source.readAll(), true)) {
        ZVRLOG(QStringLiteral("could not copy %1 into place").arg(resource));
        return false;
    }
    return true;
}

} // namespace

ZVRAppDelegate::ZVRAppDelegate(QObject *parent) : QObject(parent) {
    // Set first, so sharedDelegate() returns this from here on.
    g_delegate = this;
    installUserInterface();
    // The offline message is not said over a page that says it itself.
    ZVRNetworkMessages::setScreenNoticeCheck(
        [this] { return m_window && ZVRNetworkNotice::shownIn(m_window.get()); });
}

void ZVRAppDelegate::installUserInterface() {
    platform::ui::installPresentation();
    ZVRWebLayoutEngine::install();
}

ZVRAppDelegate::~ZVRAppDelegate() {
    // Cleared first because the check installed in the constructor captures this.
    ZVRNetworkMessages::setScreenNoticeCheck({});
    ZVREventManager::Unregister(this);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // The life cycle and the services go before the window they may refer to.
    m_lifeCycle.reset();
    m_checkService.reset();
    m_apnsService.reset();
    m_hostReach.reset();
    // The window owns the navigation controller and through it the hub and every screen.
    m_window.reset();
}

ZVRAppDelegate *ZVRAppDelegate::sharedDelegate() {
    return g_delegate;
}

// ---------------------------------------------------------------------------------------------
// Start

bool ZVRAppDelegate::run(const QVariantMap &launchOptions) {
    // The window must exist before loadMainInterface attaches to it and before LifeCycle takes it.
    m_window = std::make_unique<Window>();
    // Launch set-up runs before the interface loads; its result is what run() returns.
    const bool launched = didFinishLaunchingWithOptions(launchOptions);
    loadMainInterface();
    m_lifeCycle = std::make_unique<LifeCycle>(m_window.get());
    connect(m_lifeCycle.get(), &LifeCycle::willResignActive, this,
            &ZVRAppDelegate::applicationWillResignActive);
    connect(m_lifeCycle.get(), &LifeCycle::didEnterBackground, this,
            &ZVRAppDelegate::applicationDidEnterBackground);
    connect(m_lifeCycle.get(), &LifeCycle::willEnterForeground, this,
            &ZVRAppDelegate::applicationWillEnterForeground);
    connect(m_lifeCycle.get(), &LifeCycle::didBecomeActive, this,
            &ZVRAppDelegate::applicationDidBecomeActive);
    connect(m_lifeCycle.get(), &LifeCycle::willTerminate, this,
            &ZVRAppDelegate::applicationWillTerminate);
    // The keyboard's quit shortcut quits as the window's close button does.
    auto *quit = new QShortcut(QKeySequence::Quit, m_window.get());
    quit->setContext(Qt::ApplicationShortcut);
    // Queued, so the application quits only after the shortcut's own handling has returned.
    connect(quit, &QShortcut::activated, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    m_window->makeKeyAndVisible();
    return launched;
}

void ZVRAppDelegate::loadMainInterface() {
    // Lets the interface load even when run() has not created the window.
    if (!m_window)
        m_window = std::make_unique<Window>();
    auto *root = new ZVRRootViewController();
    auto *nav = new NavigationController(root, m_window.get());
    // Reparented to the navigation controller, so the root screen is destroyed with it.
    root->setParent(nav);
    nav->setDelegate(this);
    m_navigation = nav;
    m_root = root;
    // Showing the interface loads the hub, which builds the main screens.
    m_window->setRootViewController(nav);
}

bool ZVRAppDelegate::didFinishLaunchingWithOptions(const QVariantMap &launchOptions) {
    Q_UNUSED(launchOptions); // the desktop has no icon badge to lower
    registerSharingKit();
    auto &push = platform::PushNotifications::shared();
    // UniqueConnection keeps a repeated launch call from connecting each handler twice.
    connect(&push, &platform::PushNotifications::didRegisterForRemoteNotifications, this,
            &ZVRAppDelegate::didRegisterForRemoteNotificationsWithDeviceToken,
            Qt::UniqueConnection);
    connect(&push, &platform::PushNotifications::didFailToRegisterForRemoteNotifications, this,
            &ZVRAppDelegate::didFailToRegisterForRemoteNotificationsWithError,
            Qt::UniqueConnection);
    connect(&push, &platform::PushNotifications::didReceiveRemoteNotification, this,
            &ZVRAppDelegate::didReceiveRemoteNotification, Qt::UniqueConnection);
    push.registerForRemoteNotifications(platform::PushNotifications::Badge |
                                        platform::PushNotifications::Sound |
                                        platform::PushNotifications::Alert);
    platform::UserDefaults::standard();
    platform::Analytics::shared().start(configText(QStringLiteral("AnalyticsAppKey")),
                                        currentVersion(), 0, QString(), true);
    ZVREventManager::Register(this, &ZVRAppDelegate::reachabilityChanged,
                              ZVREventManager::NetworkReachabilityChangedNotification);
    // Every call refused because the sign-in lapsed takes one road.
    ZVRSilentLogin::install();
    ZVRDBAction::sharedDBAction().startMergeData();
    startPurchaseManager();
    ZVRCommon::sharedCommon().getappId();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Life cycle

void ZVRAppDelegate::applicationWillResignActive() {
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("Inactive"));
}

void ZVRAppDelegate::applicationDidEnterBackground() {
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("Enterbackground"));
}

void ZVRAppDelegate::applicationWillEnterForeground() {
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("EnterForeground"));
}

void ZVRAppDelegate::applicationDidBecomeActive() {
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("hangUp"));
    // The shelf was drawn before the files came: it shows the sample book's cover once they are
    // in place.
    if (copySampleBookIfMissing())
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("RefreshBook"));

    // A new watcher is created on every activation and replaces the previous one.
    m_hostReach =
        platform::Reachability::reachabilityWithHostName(ZVRCheckNetwork::reachabilityHost());
    if (m_hostReach)
        m_hostReach->startNotifier();
    else
        ZVRLOG(QStringLiteral("no host to watch the network through"));
    // Without any web service the store, sign-in and sync cannot work: said once, plainly.
    if (!m_toldNoWebService && !ZVRCommon::hasWebService()) {
        // The flag limits this alert to once per run, however often the application becomes
        // active.
        m_toldNoWebService = true;
        ZVRAlertUtil::showAlertView(QStringLiteral("提示"), ZVRCommon::NoWebServiceMessage, nullptr,
                                    {}, QStringLiteral("确认"), QString());
    }

    ZVRReadingStateUpload::shared().updateUserInfoFromServer();
    ZVRDownloadManager::share().startDownloadTopTask();
    verifyOrder();
}

void ZVRAppDelegate::applicationWillTerminate() {
    // A second call returns at once, so the teardown below never runs twice.
    if (m_terminated)
        return;
    m_terminated = true;
    // The life cycle ends: a program in front goes to the background first ("Enterbackground":
    // the reader ends its reading-time span).
    if (m_lifeCycle)
        m_lifeCycle->terminate();
    // The screens and their web pages: the reader writes its place first, then the window goes
    // with every screen, then the off-screen views handed to deleteLater().
    if (m_root)
        m_root->applicationWillTerminate();
    // The window goes before the deferred deletions and before the services and shared instances
    // they may still use.
    m_window.reset();
    ZVRShutdown::deleteDeferred();
    // The delegate's own calls and watch, then the jobs, services, single instances, the store
    // and the database, dependants first.
    m_checkService.reset();
    m_apnsService.reset();
    m_hostReach.reset();
    ZVRShutdown::releaseSharedInstances();
}

bool ZVRAppDelegate::copySampleBookIfMissing() {
    const QString folder = ZVRFileManager::getBookSavePath(0); // created when missing
    Q_UNUSED(folder);
    const bool archive =
        copyResourceIfMissing(QStringLiteral(":/samplebook/0.zip"),
                              ZVRFileManager::getBookCoverFilePath(0, QStringLiteral("0.zip")));
    const bool cover =
        copyResourceIfMissing(QStringLiteral(":/samplebook/0Image"),
                              ZVRFileManager::getBookCoverFilePath(0, QStringLiteral("0Image")));
    // True when either file was copied just now; for example, a cover already present with the
    // archive newly copied still returns true, so the shelf refreshes.
    return archive || cover;
}

void ZVRAppDelegate::registerSharingKit() {
    platform::SignInWebView::install();
    platform::ui::ShareSheet::install();
    ZVRSocialConfig::connectSharingKit();
}

void ZVRAppDelegate::startPurchaseManager() {
    // Static, so the dialog outlives this call; it is installed only when no confirmation is set
    // yet.
    static PaymentConfirmationDialog dialog;
    if (!platform::SandboxStore::confirmation())
        platform::SandboxStore::setConfirmation(&dialog);
    ZVRIAPServer::configureStoreFromSettings();
    ZVRIAPManager::shareInstance();
}

void ZVRAppDelegate::verifyOrder() {
    ZVRIAPManager::shareInstance().verifyOrder();
}

bool ZVRAppDelegate::handleOpenURL(const QUrl &url) {
    // No URL is handled: only its scheme is logged and false is returned.
    ZVRLOG(QStringLiteral("no sharing kit takes the URL %1").arg(url.scheme()));
    return false;
}

// ---------------------------------------------------------------------------------------------
// Network

void ZVRAppDelegate::reachabilityChanged(const platform::Notification &notification) {
    Q_UNUSED(notification);
    auto &shared = ZVRSharedValues::shared();
    // 0 means no network and 1 means mobile data; any other value, 2 or higher, takes the WiFi
    // branch.
    const unsigned int status = ZVRCheckNetwork::curNetworkStatus();
    if (status == 0) {
        ZVRLOG(QStringLiteral("NotReachable"));
        shared.currentNetworkStatus = 0;
        ZVRDownloadManager::share().stopAllDownloadingBookByNoNetwork();
    } else if (status == 1) {
        ZVRLOG(QStringLiteral("ReachableViaWWAN"));
        shared.currentNetworkStatus = 1;
        // On mobile data, running downloads stop and the user is asked before one continues.
        mobileDataStep();
        checkUpDate();
    } else {
        ZVRLOG(QStringLiteral("ReachableViaWiFi"));
        shared.currentNetworkStatus = 2;
        ZVRDownloadManager::share().startDownloadTopTask();
        checkUpDate();
    }
    // Posted for every status, before the offline message and the order check.
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("updateStore"));
    // Said once the screens have heard it: a screen that shows its own notice says it alone.
    if (status == 0)
        ZVRNetworkMessages::sayOffline();
    // The paid purchases are verified again when the network is there; a report that it went
    // sends nothing to a web service that cannot be reached.
    else
        verifyOrder();
}

void ZVRAppDelegate::mobileDataStep() {
    auto &downloads = ZVRDownloadManager::share();
    // -1 means no book was downloading, so no question is asked. The id is read before the stop
    // call.
    const qint64 bookId = downloads.downloadingBookID();
    downloads.stopAllDownloadingBookByNoNetwork();
    if (bookId == -1)
        return;
    // A question still open from an earlier report is replaced by this one.
    auto &alerts = platform::Presentation::alerts();
    // Answers the old question with index 1, which mobileDataAnswered treats as not continuing.
    if (m_mobileDataAlert && alerts.isShown(m_mobileDataAlert))
        alerts.answer(m_mobileDataAlert, 1);
    m_mobileDataBookId = bookId;
    const quint64 asked = ZVRAlertUtil::showAlertView(
        QString(),
        platform::Strings::localizedString(QStringLiteral("OP_Network_3G_Download_Message")), this,
        [this](int buttonIndex) { mobileDataAnswered(buttonIndex); },
        platform::Strings::localizedString(QStringLiteral("QP_Continue")),
        platform::Strings::localizedString(QStringLiteral("QP_Cancel")), int(bookId));
    // The alert's id is kept so that a later report can find and replace this question.
    m_mobileDataAlert = asked;
}

void ZVRAppDelegate::mobileDataAnswered(int buttonIndex) {
    // The state is cleared before acting. Only button 0 (continue) with a real book id restarts
    // that book's download.
    const qint64 bookId = m_mobileDataBookId;
    m_mobileDataAlert = 0;
    m_mobileDataBookId = -1;
    if (buttonIndex == 0 && bookId >= 0)
        ZVRDownloadManager::share().startDownloadBook(bookId);
}

void ZVRAppDelegate::checkUpDate() {
    // Each check replaces the previous service object, and the delegate of the new one is this.
    m_checkService = std::make_unique<ZVRCheckUpDateService>();
    m_checkService->setDelegate(this);
    m_checkService->getVersion();
}

// ---------------------------------------------------------------------------------------------
// Push notifications

void ZVRAppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray &token) {
    m_apnsToken = platform::PushNotifications::tokenText(token);
    // An empty token is ignored, and a token equal to the one stored under "token" is not uploaded
    // again.
    if (m_apnsToken.isEmpty())
        return;
    if (m_apnsToken == platform::UserDefaults::standard().stringForKey(QStringLiteral("token")))
        return;
    // The event is recorded without the token itself: tokens never go to a log or a record.
    platform::Analytics::shared().event(QStringLiteral("deviceToken"));
    // The token is kept until the reply comes and is stored only on success, so a failed upload is
    // tried again at the next registration.
    m_uploadingToken = m_apnsToken;
    m_apnsService = std::make_unique<ZVRUploadApnsService>();
    m_apnsService->setDelegate(this);
    m_apnsService->uploadApnsToken(m_apnsToken);
}

void ZVRAppDelegate::didFailToRegisterForRemoteNotificationsWithError(const QString &error) {
    ZVRLOG(QStringLiteral("Failed to get token, error:%1").arg(error));
}

void ZVRAppDelegate::didReceiveRemoteNotification(const QVariantMap &userInfo) {
    // Reads aps.alert from the payload; a missing key gives an empty message.
    const QString text =
        userInfo.value(QStringLiteral("aps")).toMap().value(QStringLiteral("alert")).toString();
    auto *alert = new AlertView(QStringLiteral("通知"), text, nullptr, QStringLiteral("取消"));
    alert->show();
}

// ---------------------------------------------------------------------------------------------
// Replies

void ZVRAppDelegate::requestDidSuccess(const std::shared_ptr<ZVRCheckUpDateRequest> &version) {
    ZVRLOG(QStringLiteral("checkUpDate Success"));
    // The request compares its data with the current version. Forced gives one update button,
    // Optional gives a later button plus an update button, and any other answer shows no alert.
    const auto offer = version->updateOfferFor(currentVersion());
    if (offer == ZVRCheckUpDateRequest::UpdateOffer::Forced) {
        auto *alert = new AlertView(QStringLiteral("更新提示"), version->descriptionInfo, this,
                                    QStringLiteral("立刻更新"));
        // The tag is how alertViewClickedButtonAtIndex tells the two update alerts apart.
        alert->setTag(kForcedUpdateTag);
        alert->show();
    } else if (offer == ZVRCheckUpDateRequest::UpdateOffer::Optional) {
        auto *alert = new AlertView(QStringLiteral("更新提示"), version->descriptionInfo, this,
                                    QStringLiteral("以后再说"), {QStringLiteral("立刻更新")});
        alert->setTag(kOptionalUpdateTag);
        alert->show();
    }
    // Emitted after both success and failure, so a listener always hears that the check ended.
    emit versionCheckAnswered();
}

void ZVRAppDelegate::requestDidFailed(const std::shared_ptr<ZVRCheckUpDateRequest> &) {
    ZVRLOG(QStringLiteral("checkUpDate Failed"));
    emit versionCheckAnswered();
}

void ZVRAppDelegate::requestDidSuccess(const std::shared_ptr<ZVRUploadApnsRequest> &) {
    ZVRLOG(QStringLiteral("uploadApns Success"));
    if (!m_uploadingToken.isEmpty())
        platform::UserDefaults::standard().setObject(QStringLiteral("token"), m_uploadingToken);
    m_uploadingToken.clear();
}

void ZVRAppDelegate::requestDidFailed(const std::shared_ptr<ZVRUploadApnsRequest> &) {
    ZVRLOG(QStringLiteral("uploadApns Failed"));
    m_uploadingToken.clear();
}

// ---------------------------------------------------------------------------------------------
// Alerts

void ZVRAppDelegate::alertViewClickedButtonAtIndex(AlertView *alert, int buttonIndex) {
    if (!alert)
        return;
    // A forced update opens the page from any button. An optional one opens it only for index 1,
    // the update button, since index 0 is the later button.
    if (alert->tag() == kForcedUpdateTag ||
        (alert->tag() == kOptionalUpdateTag && buttonIndex == 1))
        openAppStorePage();
}

void ZVRAppDelegate::openAppStorePage() {
    const QUrl url(ZVRFileUtils::getAppUrl());
    // Only http and https addresses are opened; an empty address or any other scheme is logged and
    // ignored.
    if (!url.isValid() ||
        (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
        ZVRLOG(QStringLiteral("no web address of the application's page is configured"));
        return;
    }
    platform::Presentation::urls().open(url);
}

// ---------------------------------------------------------------------------------------------
// Title bar

void ZVRAppDelegate::navigationControllerDidShowViewController(NavigationController *nav,
                                                               ViewController *vc, bool animated) {
    Q_UNUSED(vc);
    Q_UNUSED(animated);
    if (!nav)
        return;
    QWidget *bar = nav->navigationBar();
    // Our bar takes a background picture; a bar that does not gets the picture beneath.
    if (auto *view = qobject_cast<View *>(bar)) {
        view->setBackgroundPattern(Image::named(QStringLiteral("titleBar.png")));
        return;
    }
    if (!bar || viewWithTag(bar, kTitleBarImageTag))
        return;
    auto *image = new ImageView(bar);
    image->setImageNamed(QStringLiteral("titleBar.png"));
    setTag(image, kTitleBarImageTag);
    // The image spans the navigation controller's width at the standard bar height and is sent
    // behind the bar's own content.
    setFrame(image, QRectF(0, 0, nav->view()->width(), NavigationController::kBarHeight));
    sendSubviewToBack(image);
    image->show();
}

// ---------------------------------------------------------------------------------------------
// Shared values

qint64 ZVRAppDelegate::noteFirstIndex() const {
    return ZVRSharedValues::shared().noteFirstIndex;
}
void ZVRAppDelegate::setNoteFirstIndex(qint64 value) {
    ZVRSharedValues::shared().noteFirstIndex = value;
}
std::shared_ptr<QVariantList> ZVRAppDelegate::array() const {
    return ZVRSharedValues::shared().array;
}
void ZVRAppDelegate::setArray(const std::shared_ptr<QVariantList> &value) {
    // A null list is replaced by an empty one, so array() does not return null after setArray.
    ZVRSharedValues::shared().array = value ? value : std::make_shared<QVariantList>();
}
QString ZVRAppDelegate::name0() const {
    return ZVRSharedValues::shared().name0;
}
void ZVRAppDelegate::setName0(const QString &value) {
    ZVRSharedValues::shared().name0 = value;
}
QString ZVRAppDelegate::name1() const {
    return ZVRSharedValues::shared().name1;
}
void ZVRAppDelegate::setName1(const QString &value) {
    ZVRSharedValues::shared().name1 = value;
}
qint64 ZVRAppDelegate::sid1() const {
    return ZVRSharedValues::shared().sid1;
}
void ZVRAppDelegate::setSid1(qint64 value) {
    ZVRSharedValues::shared().sid1 = value;
}
qint64 ZVRAppDelegate::sid2() const {
    return ZVRSharedValues::shared().sid2;
}
void ZVRAppDelegate::setSid2(qint64 value) {
    ZVRSharedValues::shared().sid2 = value;
}
int ZVRAppDelegate::currentNetworkStatus() const {
    return ZVRSharedValues::shared().currentNetworkStatus;
}

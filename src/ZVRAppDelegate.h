#pragma once

#include "Models/Requests/ZVRCheckUpDateRequest.h"
#include "Models/Requests/ZVRUploadApnsRequest.h"
#include "Platform/NotificationCenter.h"
#include "Platform/ui/AlertCenter.h"
#include "Platform/ui/NavigationController.h"
#include "Services/ZVRServiceDelegate.h"
#include "Utils/ZVRNetworkMessages.h"
#include "ZVRRootViewController.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>

class ZVRCheckUpDateService;
class ZVRUploadApnsService;

namespace platform {
class Reachability;
namespace ui {
class LifeCycle;
class Window;
} // namespace ui
} // namespace platform

// The application delegate. It starts the kits the program depends on, turns the window's life
// cycle into the program's own notifications ("Inactive", "Enterbackground", "EnterForeground",
// "hangUp"), watches the network and keeps the shared network state, takes the push token and
// push notifications, and runs the version check. It also holds the main interface: the window
// with a navigation controller whose root is the navigation hub.
//
// `run` is the program's start: main interface, launch sequence, window on screen, then the
// life-cycle watch reports the program active and the activation sequence runs.
// Main thread only.
class ZVRAppDelegate : public QObject,
                       public ZVRServiceDelegate<ZVRCheckUpDateRequest>,
                       public ZVRServiceDelegate<ZVRUploadApnsRequest>,
                       public platform::ui::AlertViewDelegate,
                       public platform::ui::NavigationControllerDelegate {
    Q_OBJECT
public:
    // Alert tags of the version check.
    static constexpr int kOptionalUpdateTag = 4;
    static constexpr int kForcedUpdateTag = 5;
    // Tag of the title-bar image inserted into a navigation bar.
    static constexpr int kTitleBarImageTag = 100000;

    static inline const QString OfflineMessage = ZVRNetworkMessages::OfflineMessage;

    explicit ZVRAppDelegate(QObject *parent = nullptr);
    ~ZVRAppDelegate() override;

    // The delegate of this run (the last one made), or null.
    static ZVRAppDelegate *sharedDelegate();
    // Installs what core asks of the user interface (alerts, toast, progress overlay, cached
    // pictures: platform::Presentation) and the web layout engine. Done by the constructor; the
    // test environment does it too.
    static void installUserInterface();

    // Builds the main interface, runs the launch sequence and shows the window; the activation
    // sequence follows when the window is on screen. Returns the launch sequence's answer.
    bool run(const QVariantMap &launchOptions = {});

    platform::ui::Window *window() const { return m_window.get(); }
    platform::ui::NavigationController *navigationController() const { return m_navigation; }
    ZVRRootViewController *rootViewController() const { return m_root; }
    platform::ui::LifeCycle *lifeCycle() const { return m_lifeCycle.get(); }

    // ---- life cycle ----
    bool didFinishLaunchingWithOptions(const QVariantMap &launchOptions);
    void applicationWillResignActive();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationDidBecomeActive();
    // The program quits (the application is about to quit; main() calls it too once the event
    // loop has ended): everything goes down in the order ZVRShutdown describes, the database
    // closed last. Once; later calls do nothing.
    void applicationWillTerminate();
    bool isTerminated() const { return m_terminated; }

    // ---- push notifications ----
    void didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray &deviceToken);
    void didFailToRegisterForRemoteNotificationsWithError(const QString &error);
    void didReceiveRemoteNotification(const QVariantMap &userInfo);
    // The push token of this run as lower-case hexadecimal text.
    QString ApnsToken() const { return m_apnsToken; }

    // ---- network ----
    // "NetworkReachabilityChangedNotification" from the watch; the object is not used.
    void reachabilityChanged(const platform::Notification &notification);
    // The watch of this run (replaced each time the program becomes active).
    platform::Reachability *hostReach() const { return m_hostReach.get(); }
    // Asks the web service for the latest version; the answer may ask the user to update.
    void checkUpDate();

    // Copies the sample book's archive and cover into book 0's folder when they are missing;
    // true when something was copied.
    static bool copySampleBookIfMissing();

    // ---- hooks of kits this program does not carry yet ----
    // The social-sharing kit: registering the application and connecting the social networks
    // (Sina Weibo, RenRen); the social networks' sign-in pages and the kit's share sheet.
    void registerSharingKit();
    // URLs handed back by social-network applications go to the sharing kit; none is handled.
    bool handleOpenURL(const QUrl &url);
    // The purchase manager: created at launch so it watches store transactions from the start
    // (the store is configured and its payment dialog installed first).
    void startPurchaseManager();
    // The purchase manager's check of stored purchases.
    void verifyOrder();

    // ---- values left here by one part for another (kept in ZVRSharedValues) ----
    qint64 noteFirstIndex() const;
    void setNoteFirstIndex(qint64 value);
    std::shared_ptr<QVariantList> array() const;
    void setArray(const std::shared_ptr<QVariantList> &value);
    QString name0() const;
    void setName0(const QString &value);
    QString name1() const;
    void setName1(const QString &value);
    qint64 sid1() const;
    void setSid1(qint64 value);
    qint64 sid2() const;
    void setSid2(qint64 value);
    int currentNetworkStatus() const;

    // The version check's answer.
    void requestDidSuccess(const std::shared_ptr<ZVRCheckUpDateRequest> &version) override;
    void requestDidFailed(const std::shared_ptr<ZVRCheckUpDateRequest> &version) override;
    // The push token's upload.
    void requestDidSuccess(const std::shared_ptr<ZVRUploadApnsRequest> &upload) override;
    void requestDidFailed(const std::shared_ptr<ZVRUploadApnsRequest> &upload) override;
    // AlertViewDelegate
    void alertViewClickedButtonAtIndex(platform::ui::AlertView *alert, int buttonIndex) override;
    // NavigationControllerDelegate: the title-bar image of the shown screen's bar.
    void navigationControllerDidShowViewController(platform::ui::NavigationController *nav,
                                                   platform::ui::ViewController *vc,
                                                   bool animated) override;

signals:
    // The version check's answer (or failure) has been handled.
    void versionCheckAnswered();

private:
    void loadMainInterface();
    void mobileDataStep();
    void mobileDataAnswered(int buttonIndex);
    void openAppStorePage();

    std::unique_ptr<platform::ui::Window> m_window;
    QPointer<platform::ui::NavigationController> m_navigation;
    QPointer<ZVRRootViewController> m_root;
    std::unique_ptr<platform::ui::LifeCycle> m_lifeCycle;
    std::unique_ptr<platform::Reachability> m_hostReach;
    std::unique_ptr<ZVRCheckUpDateService> m_checkService;
    std::unique_ptr<ZVRUploadApnsService> m_apnsService;
    QString m_apnsToken;
    QString m_uploadingToken;
    // The mobile-data question on screen (its alert id) and the book it asks about.
    quint64 m_mobileDataAlert = 0;
    qint64 m_mobileDataBookId = -1;
    bool m_toldNoWebService = false;
    bool m_terminated = false;
};

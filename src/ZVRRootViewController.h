#pragma once

#include "Logic/Hub/ZVRHubRules.h"
#include "Logic/Hub/ZVRStoreTabProbe.h"
#include "Logic/Hub/ZVRTrialFullCopy.h"
#include "Logic/Reading/ZVRBookOpenerDelegate.h"
#include "Logic/Store/ZVRPurchaseDelivery.h"
#include "Platform/NotificationCenter.h"
#include "Platform/ui/AlertCenter.h"
#include "Platform/ui/TabBarController.h"
#include "Platform/ui/ViewController.h"
#include "Views/Bookshelf/ZVRBookshelfViewController.h"
#include "Views/HomePage/ZVRHomePageViewController.h"
#include "Views/Reading/ZVRReadingViewController.h"
#include "Views/Search/ZVRSearchViewController.h"
#include "Views/Setting/ZVRLogInViewController.h"
#include "Views/Setting/ZVRSettingViewController.h"
#include "Views/Store/SpecialViewController.h"
#include "Views/Store/Tabbar/ALTabBarController.h"
#include "ZVRWelcomeViewController.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class ZVRBookOpener;

namespace platform::ui {
class ProgressHUD;
}

// The navigation hub: the root of the application's navigation controller and the one place
// that switches between the main screens. Screens never push each other across these borders:
// they post named notifications ("goBookshelfView", "exitBookshelf", "updateStore") and the
// hub builds and shows the target. At load it builds the bookshelf and the store's tab
// controller, pushes the store, writes the first-run defaults and posts "goBookshelfView", so
// the bookshelf is the first screen; changes between the bookshelf and the store use the
// 0.5 s cube.
//
// Opening a book is one route: "StartReadingEvent" goes to the book opener (ZVRBookOpener),
// which does the work without widgets; the hub shows what it asks for (the overlays, the
// newer-position question) and pushes a reading screen for each session it makes, replacing the
// one of a reopening after a font change. Main thread only.
class ZVRRootViewController : public platform::ui::ViewController,
                              public ZVRBookOpenerDelegate,
                              public platform::ui::AlertViewDelegate,
                              public platform::ui::TabBarControllerDelegate {
    Q_OBJECT
public:
    explicit ZVRRootViewController(QObject *parent = nullptr);
    ~ZVRRootViewController() override;

    // ---- Screen switching ----
    // "goBookshelfView": user info {"home": "10" or "20"} pops back to the bookshelf without
    // animation; anything else pushes it, animated, above the store.
    void goBookshelfView(const platform::Notification &n);
    // "exitBookshelf": a fresh bookshelf replaces the one leaving; user info {"tab": "10"}
    // goes back to the store at tab 0, anything else pops one screen.
    void tabBarChanged(const platform::Notification &n);
    // "updateStore": the store's tab buttons other than the first need the network.
    void updateUIWithNetWorkState();
    // "goHomeView": a new start menu for the signed-in account (or "0") and the book opened
    // last in this run. "exitHomePage": the bookshelf reloads (the menu pops itself).
    void goHomeView(const platform::Notification &n);
    void exitHomePage(const platform::Notification &n);
    // "goSettingView": a new settings screen, told its opener (the notification's object).
    // "exitSetting": the cube back (the screen pops itself); "fromReading" redraws the reader.
    void goSettingView(const platform::Notification &n);
    void exitSetting(const platform::Notification &n);
    // "ShowLoginViewEvent": a new login screen; the object's "login" value is its type.
    void showLoginView(const platform::Notification &n);
    // "goSearchView": a new store search screen above the bookshelf.
    void goSearchView(const platform::Notification &n);
    // "goBookStoreView": back to the store without animation, at tab 0.
    void goBookStoreView(const platform::Notification &n);
    // "CogradientLoginSuccess": the store at the tab that needs an account (2);
    // "cancelLoginFromCogradientView": the store at tab 0.
    void cogradientLoginSuccess();
    void cancelLoginFromCogradientView();
    // "swipeTabBar": the store tab the swipe selects (ZVRHubRules::swipeTarget). The object is
    // the store screen's swipe recogniser, or its direction as a number.
    void swipeToChangeTabBar(const platform::Notification &n);
    // Selects store tab `index` as a touch of its button does: the bookshelf's index shows the
    // bookshelf once and keeps the current tab; any other index becomes the current tab when
    // the store holds it.
    void selectStoreTab(int index);

    bool tabBarControllerShouldSelectViewController(platform::ui::TabBarController *tbc,
                                                    platform::ui::ViewController *vc) override;
    void tabBarControllerDidSelectViewController(platform::ui::TabBarController *tbc,
                                                 platform::ui::ViewController *vc) override;

    ALTabBarController *storeTabBarController() const { return m_storeTabBarController; }
    ZVRBookshelfViewController *bookshelfViewController() const {
        return m_bookshelfViewController;
    }
    ZVRHomePageViewController *homePageViewController() const { return m_homePageViewController; }
    ZVRSettingViewController *settingViewController() const { return m_settingViewController; }
    ZVRLogInViewController *logInViewController() const { return m_logInViewController; }
    // The search screen "goSearchView" pushed last, and the special-offer tab.
    ZVRSearchViewController *searchViewController() const { return m_searchViewController; }
    SpecialViewController *specialview() const { return m_specialview; }
    // The first-run guide while it is shown.
    ZVRWelcomeViewController *welcomeViewController() const { return m_welcomeViewController; }
    // The last store tab really selected.
    int currentTab() const { return m_currentTab; }
    // The live network status when the hub was built.
    int networkStatusAtLoad() const { return m_networkStatusAtLoad; }
    // The tab index that stands for the bookshelf.
    static constexpr int kBookshelfTabIndex = ZVRHubRules::kBookshelfIndex;
    // The store's special-offer tab "特价" and search tab "搜索" (the bar's fourth and fifth
    // pictures); tab 2 is the account's, 4 stands for the bookshelf.
    static constexpr int kSpecialTab = 3;
    static constexpr int kSearchTab = 5;

    // ---- Book opening ----
    // "StartReadingEvent" with {"bookID": local id as decimal text}.
    void startReadingBook(const platform::Notification &n);
    // The program quits: an open book's reader writes its place and ends its reading-time span
    // (the screens go with the window afterwards).
    void applicationWillTerminate();
    ZVRBookOpener *bookOpener() const { return m_opener; }
    // The reading screen the hub pushed last, while it lives.
    ZVRReadingViewController *readingViewController() const { return m_readingViewController; }

    // ---- The full copy of a trial ----
    // "buyOrDownloadOfficialBook" (object: the trial's local id), handled on the next turn of
    // the event loop: the reader that asked has left by then (it saves its position as it
    // leaves, and the full copy deletes the trial's row and folder).
    void buyOrDownloadOfficialBook(const platform::Notification &n);
    // "IAP_VERIFYPURCHASESUCCESS" and "IAP_PAYSUCCESS_WITHOUTLOGIN": the full copy of a trial
    // on the device whose purchase went through (a reader showing the trial closes first); a
    // book with no copy on the device comes to the shelf unless its detail page takes it on this
    // turn of the event loop.
    void paySucess(const platform::Notification &n);
    ZVRTrialFullCopy *trialFullCopy() const { return m_trialFullCopy; }
    ZVRStoreTabProbe *storeTabProbe() const { return m_storeTabProbe; }
    ZVRPurchaseDelivery *purchaseDelivery() const { return m_purchaseDelivery; }

    void alertViewClickedButtonAtIndex(platform::ui::AlertView *alert, int buttonIndex) override;

    // ZVRBookOpenerDelegate
    void showWaiting() override;
    void showMessage(const QString &message) override;
    void hideWaiting() override;
    void askServerPosition(const QString &message) override;
    void showReading(const std::shared_ptr<ZVRReadingSession> &session) override;

    // The alert tag of the newer-progress question.
    static constexpr int kProgressAlertTag = 2;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    ZVRBookshelfViewController *makeBookshelf();
    void reloadBookshelfList();
    void reloadBookshelfTable();
    void presentWelcome();
    void addSearchAndSpecialTabs();

    QWidget *overlayHost();

    ZVRBookOpener *m_opener = nullptr;
    ZVRTrialFullCopy *m_trialFullCopy = nullptr;
    ZVRStoreTabProbe *m_storeTabProbe = nullptr;
    ZVRPurchaseDelivery *m_purchaseDelivery = nullptr;
    QPointer<ZVRReadingViewController> m_readingViewController;
    QPointer<platform::ui::ProgressHUD> m_hud;

    QPointer<ALTabBarController> m_storeTabBarController;
    QPointer<ZVRBookshelfViewController> m_bookshelfViewController;
    QPointer<ZVRHomePageViewController> m_homePageViewController;
    QPointer<ZVRSettingViewController> m_settingViewController;
    QPointer<ZVRLogInViewController> m_logInViewController;
    QPointer<ZVRSearchViewController> m_searchViewController;
    QPointer<SpecialViewController> m_specialview;
    QPointer<ZVRWelcomeViewController> m_welcomeViewController;
    int m_currentTab = 0;
    int m_networkStatusAtLoad = 0;
};

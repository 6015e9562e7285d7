#pragma once

#include "Platform/NotificationCenter.h"
#include "Platform/ui/AlertCenter.h"
#include "Platform/ui/TabBarController.h"
#include "Platform/ui/ViewController.h"
#include "Utils/ZVRDataDelegate.h"
#include "Views/Bookshelf/ZVRBookshelfViewController.h"
#include "Views/HomePage/ZVRHomePageViewController.h"
#include "Views/Reading/ZVRReadingViewController.h"
#include "Views/Setting/ZVRLogInViewController.h"
#include "Views/Setting/ZVRSettingViewController.h"
#include "Views/Store/Tabbar/ALTabBarController.h"
#include "ZVRWelcomeViewController.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class ZVRAccount;
class ZVRBook;
class ZVRCurrentBookState;
class ZVRData;
class ZVRUpdateBook;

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
// Opening a book: A request ("StartReadingEvent")
// passes a guard against a second opening, makes sure the account has a settings record,
// offers to adopt a newer position kept from the server, unpacks the book's archive, starts
// pagination of the edition of the reading position and, when the start chapter's pages
// arrive, pushes a reading screen; a font change ("FONTSIZECHANGED") reopens the book 0.1 s
// later at the saved position. Main thread only.
class ZVRRootViewController : public platform::ui::ViewController,
                              public ZVRDataDelegate,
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
    // The first-run guide while it is shown.
    ZVRWelcomeViewController *welcomeViewController() const { return m_welcomeViewController; }
    // The last store tab really selected.
    int currentTab() const { return m_currentTab; }
    // The live network status when the hub was built.
    int networkStatusAtLoad() const { return m_networkStatusAtLoad; }
    // The tab index that stands for the bookshelf.
    static constexpr int kBookshelfTabIndex = 4;

    // ---- Book opening ----
    void startReadingBook(const platform::Notification &n);
    void popOutAlertToCover();
    void updateLocalBookStateAndRead();
    void readBookByReadSchedule();
    void startUnZipReadingBook();
    // The edition file names of the unpacked book, in listing order; empty when none.
    QStringList operateBookZipFile(qint64 bookId);
    void openBook(const QList<std::shared_ptr<ZVRPage>> &pages, int languageType) override;
    int shouldJumpToPage() const;
    void addWaitingHud();
    void showAlertPage(const QString &message);
    void exitReadingBook();
    void stopPaging();
    void fontSizeChanged(const platform::Notification &n);

    void alertViewClickedButtonAtIndex(platform::ui::AlertView *alert, int buttonIndex) override;

    // ---- State ----
    bool isReading() const { return m_isReading; }
    qint64 bookID() const { return m_bookID; }
    std::shared_ptr<ZVRAccount> account() const { return m_account; }
    std::shared_ptr<ZVRBook> readingBook() const { return m_readingBook; }
    std::shared_ptr<ZVRCurrentBookState> bookState() const { return m_bookState; }
    int editionNumber() const { return m_editionNumber; }
    ZVRData *dataChinese() const { return m_dataChinese.get(); }
    ZVRData *dataEnglish() const { return m_dataEnglish.get(); }
    ZVRReadingViewController *readingViewController() const { return m_readingViewController; }
    bool isRefreshByFont() const { return m_isRefreshByFont; }
    // The messages shown by showAlertPage (tests).
    QStringList messages() const { return m_messages; }

    // The alert tag of the newer-progress question.
    static constexpr int kProgressAlertTag = 2;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    ZVRBookshelfViewController *makeBookshelf();
    void reloadBookshelfList();
    void reloadBookshelfTable();
    void writeFirstRunDefaults();
    void presentWelcome();

    QWidget *overlayHost();
    void releaseDrivers();

    bool m_isReading = false;
    qint64 m_bookID = 0;
    std::shared_ptr<ZVRAccount> m_account;
    std::shared_ptr<ZVRUpdateBook> m_updateBook;
    std::shared_ptr<ZVRCurrentBookState> m_bookState;
    std::shared_ptr<ZVRBook> m_readingBook;
    QString m_epubPath;
    int m_editionNumber = 0;
    QString m_chEPath, m_enEPath;
    std::unique_ptr<ZVRData> m_dataChinese;
    std::unique_ptr<ZVRData> m_dataEnglish;
    QPointer<ZVRReadingViewController> m_readingViewController;
    bool m_isRefreshByFont = false;
    QPointer<platform::ui::ProgressHUD> m_hud;
    QStringList m_messages;

    QPointer<ALTabBarController> m_storeTabBarController;
    QPointer<ZVRBookshelfViewController> m_bookshelfViewController;
    QPointer<ZVRHomePageViewController> m_homePageViewController;
    QPointer<ZVRSettingViewController> m_settingViewController;
    QPointer<ZVRLogInViewController> m_logInViewController;
    QPointer<ZVRWelcomeViewController> m_welcomeViewController;
    bool m_bookOpenedSinceLaunch = false;
    int m_currentTab = 0;
    int m_networkStatusAtLoad = 0;
};

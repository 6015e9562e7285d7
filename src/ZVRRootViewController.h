#pragma once

#include "Logic/Reading/ZVRBookOpenerDelegate.h"
#include "Platform/NotificationCenter.h"
#include "Platform/ui/AlertCenter.h"
#include "Platform/ui/TabBarController.h"
#include "Platform/ui/ViewController.h"
#include "Views/Bookshelf/ZVRBookshelfViewController.h"
#include "Views/Store/Tabbar/ALTabBarController.h"

#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class ZVRBookOpener;
class ZVRReadingViewController;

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

    bool tabBarControllerShouldSelectViewController(platform::ui::TabBarController *tbc,
                                                    platform::ui::ViewController *vc) override;
    void tabBarControllerDidSelectViewController(platform::ui::TabBarController *tbc,
                                                 platform::ui::ViewController *vc) override;

    ALTabBarController *storeTabBarController() const { return m_storeTabBarController; }
    ZVRBookshelfViewController *bookshelfViewController() const {
        return m_bookshelfViewController;
    }
    // The last store tab really selected.
    int currentTab() const { return m_currentTab; }
    // The live network status when the hub was built.
    int networkStatusAtLoad() const { return m_networkStatusAtLoad; }
    // The tab index that stands for the bookshelf.
    static constexpr int kBookshelfTabIndex = 4;

    // ---- Book opening ----
    // "StartReadingEvent" with {"bookID": local id as decimal text}.
    void startReadingBook(const platform::Notification &n);
    ZVRBookOpener *bookOpener() const { return m_opener; }
    // The reading screen on top, if any.
    ZVRReadingViewController *readingViewController() const;

    void alertViewClickedButtonAtIndex(platform::ui::AlertView *alert, int buttonIndex) override;

    // ZVRBookOpenerDelegate
    void showWaiting() override;
    void showMessage(const QString &message) override;
    void hideWaiting() override;
    void askServerPosition(const QString &message) override;
    void showUnzipError() override;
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
    void writeFirstRunDefaults();

    QWidget *overlayHost();

    ZVRBookOpener *m_opener = nullptr;
    QPointer<platform::ui::ProgressHUD> m_hud;

    QPointer<ALTabBarController> m_storeTabBarController;
    QPointer<ZVRBookshelfViewController> m_bookshelfViewController;
    int m_currentTab = 0;
    int m_networkStatusAtLoad = 0;
};

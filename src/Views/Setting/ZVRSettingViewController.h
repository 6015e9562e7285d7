#pragma once

#include "Logic/Setting/ZVRSettingModel.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/TableView.h"
#include "Platform/ui/ViewController.h"
#include "Views/Setting/ZVRToggleView.h"

#include <QPointer>

// The settings screen ("个人中心"): the account area with its sign-in/out button, and a table
// of three sections ("账号设置", "阅读设置", "其它设置"). The hub pushes it on "goSettingView";
// it pushes its own sub-screens and pops itself, posting "exitSetting", on "书城" or a left
// swipe. Its rules live in `ZVRSettingModel`.
class ZVRSettingViewController : public platform::ui::ViewController,
                                 public platform::ui::TableViewDataSource,
                                 public platform::ui::TableViewDelegate,
                                 public ZVRToggleViewDelegate {
    Q_OBJECT
public:
    static constexpr qreal kRowHeight = 34;
    static constexpr qreal kHeaderHeight = 30;

    explicit ZVRSettingViewController(QObject *parent = nullptr);
    ~ZVRSettingViewController() override;

    ZVRSettingModel &model() { return *m_model; }
    void setFromWhere(const QString &fromWhere) { m_model->setFromWhere(fromWhere); }

    void updateView();
    void rightButtonPressed();
    void Hide();
    // "书城": closes the settings (Hide) and goes to the store also when they were opened from
    // a screen above it (the start menu, a pushed search screen).
    void storeButtonPressed();

    platform::ui::TableView *tableView() const { return m_tableView; }
    platform::ui::Label *loginState() const { return m_loginState; }
    platform::ui::Label *accountName() const { return m_accountName; }
    platform::ui::Button *rightButton() const { return m_rightButton; }
    platform::ui::Button *storeButton() const { return m_storeButton; }
    // The sub-screens it pushed last.
    platform::ui::ViewController *lastPushed() const { return m_lastPushed; }

    int numberOfSectionsInTableView(platform::ui::TableView *tv) override;
    int numberOfRowsInSection(platform::ui::TableView *tv, int section) override;
    platform::ui::TableViewCell *cellForRowAtIndexPath(platform::ui::TableView *tv,
                                                       const platform::ui::IndexPath &ip) override;
    qreal heightForRowAtIndexPath(platform::ui::TableView *tv,
                                  const platform::ui::IndexPath &ip) override;
    qreal heightForHeaderInSection(platform::ui::TableView *tv, int section) override;
    qreal heightForFooterInSection(platform::ui::TableView *tv, int section) override;
    QWidget *viewForHeaderInSection(platform::ui::TableView *tv, int section) override;
    void didSelectRowAtIndexPath(platform::ui::TableView *tv,
                                 const platform::ui::IndexPath &ip) override;

    void selectLeftButton(int tag) override;
    void selectRightButton(int tag) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void openScreen(ZVRSettingModel::Screen screen);
    // Screens built by other parts of the program; none until they exist.
    platform::ui::ViewController *makeBindingScreen();
    platform::ui::ViewController *makePurchasedBooksScreen();
    std::unique_ptr<ZVRSettingModel> m_model;
    QPointer<platform::ui::TableView> m_tableView;
    QPointer<platform::ui::Label> m_loginState, m_accountName;
    QPointer<platform::ui::ImageView> m_loginLogoImage, m_logoutLogoImage, m_logoutArrowImage;
    QPointer<platform::ui::Button> m_rightButton, m_storeButton;
    QPointer<platform::ui::ViewController> m_lastPushed;
    bool m_toStore = false;
};

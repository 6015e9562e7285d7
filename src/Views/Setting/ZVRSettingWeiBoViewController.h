/*
 * Declares the binding screen's controller. It is at once the table's data source and delegate,
 * the action sheet's delegate and the title bar's delegate, so every callback arrives in one
 * object and is forwarded to ZVRSettingWeiBoModel.
 */
#pragma once

#include "Platform/ui/AlertCenter.h"
#include "Platform/ui/TableView.h"
#include "Platform/ui/ViewController.h"
#include "Views/Common/ZVRNavigationBar.h"

#include <QPointer>

// A forward declaration is enough because only a pointer to the model is held here.
class ZVRSettingWeiBoModel;

// The social-network binding screen ("社交账户绑定"): the Sina Weibo account row; a tap binds
// an unbound account or asks "解除关联" / "更换账号" / "取消" for a bound one. Its rules are
// ZVRSettingWeiBoModel's.
class ZVRSettingWeiBoViewController : public platform::ui::ViewController,
                                      public platform::ui::TableViewDataSource,
                                      public platform::ui::TableViewDelegate,
                                      public platform::ui::ActionSheetDelegate,
                                      public ZVRNavigationBarDelegate {
    Q_OBJECT
public:
    explicit ZVRSettingWeiBoViewController(QObject *parent = nullptr);
    ~ZVRSettingWeiBoViewController() override;

    ZVRSettingWeiBoModel *model() const { return m_model; }
    // Null until viewDidLoad has built the table.
    platform::ui::TableView *table() const { return m_table; }
    // Null before any sheet has been shown and after the last one is destroyed.
    platform::ui::ActionSheet *actionSheet() const { return m_sheet; }

    void backButtonPressed();
    // Each call builds and shows a new sheet.
    void addActionSheet();

    // Table
    int numberOfRowsInSection(platform::ui::TableView *tv, int section) override;
    platform::ui::TableViewCell *cellForRowAtIndexPath(platform::ui::TableView *tv,
                                                       const platform::ui::IndexPath &ip) override;
    qreal heightForRowAtIndexPath(platform::ui::TableView *tv,
                                  const platform::ui::IndexPath &ip) override;
    void didSelectRowAtIndexPath(platform::ui::TableView *tv,
                                 const platform::ui::IndexPath &ip) override;
    // Action sheet
    void actionSheetClickedButtonAtIndex(platform::ui::ActionSheet *sheet,
                                         int buttonIndex) override;
    // Title bar
    void back() override { backButtonPressed(); }

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    // Set in the constructor and owned through the Qt parent, so it is never null.
    ZVRSettingWeiBoModel *m_model;
    // A plain pointer that stays null until viewDidLoad; the model's changed handler checks it.
    platform::ui::TableView *m_table = nullptr;
    QPointer<platform::ui::ActionSheet> m_sheet;
};

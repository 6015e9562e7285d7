#pragma once

#include "Logic/Store/ZVRCogradientModel.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/GestureRecognizer.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/TableView.h"
#include "Platform/ui/ViewController.h"
#include "Views/Store/ZVRCogradientBookItem.h"

#include <QMenu>
#include <QPointer>

// The purchased-books screen: the store's account tab (tab 2) and the settings screen's
// "purchased books" row. Signed in it lists the account's purchased books (filter "全部图书",
// "已下载", "未下载" from the title button, more on a drag past the end, "找回已购" to restore
// store purchases into the account); signed out it restores the store's purchases and lists
// them, with "同步已购" to sign in. Without a network a white cover "无法连接网络" replaces the
// table. Its rules are ZVRCogradientModel's.
class ZVRCogradientViewController : public platform::ui::ViewController,
                                    public platform::ui::TableViewDataSource,
                                    public platform::ui::TableViewDelegate,
                                    public ZVRCogradientBookItemDelegate {
    Q_OBJECT
public:
    static inline const QString kRestoreCellIdentifier = QStringLiteral("CogradientRestoreCell");
    static inline const QString kLoginCellIdentifier = QStringLiteral("CogradientLoginCell");
    static inline const QString kProductCellIdentifier = QStringLiteral("CogradientProductCell");

    explicit ZVRCogradientViewController(QObject *parent = nullptr);
    ~ZVRCogradientViewController() override;

    ZVRCogradientModel *model() const { return m_model; }
    platform::ui::TableView *tableView() const { return m_tableView; }
    platform::ui::Button *titleButton() const { return m_titleButton; }
    platform::ui::Button *refreshButton() const { return m_refreshButton; }
    QWidget *noNetworkView() const { return m_noNetworkView; }
    platform::ui::Button *noNetworkBackButton() const { return m_noNetworkBack; }
    // The filter sheet while it is open.
    QMenu *filterSheet() const { return m_filterSheet; }

    // The filter sheet at a point of the screen.
    void showActionSheet(const QPoint &globalPos);
    // The filter sheet under the title button (opened with the keys).
    void showActionSheetUnderTitle();
    void handleSwipeFrom(platform::ui::SwipeGestureRecognizer *recognizer);
    // Leaves the screen: pushed, one level back; as the store's tab, back to the store's home.
    void backview();

    int numberOfRowsInSection(platform::ui::TableView *tv, int section) override;
    platform::ui::TableViewCell *cellForRowAtIndexPath(platform::ui::TableView *tv,
                                                       const platform::ui::IndexPath &ip) override;
    qreal heightForRowAtIndexPath(platform::ui::TableView *tv,
                                  const platform::ui::IndexPath &ip) override;
    void scrollViewDidEndDragging(platform::ui::ScrollView *sv, bool willDecelerate) override;

    void buttonClicked(qint64 bookServerId) override;
    void finishDownload() override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    bool isStoreTab() const;
    void layoutViews();
    void buildNoNetworkView();
    void showOffline(bool offline);
    void updateFooter();
    void redraw();
    platform::ui::TableViewCell *restoreCell(platform::ui::TableView *tv);
    platform::ui::TableViewCell *loginCell(platform::ui::TableView *tv);
    platform::ui::TableViewCell *productCell(platform::ui::TableView *tv, int row);

    ZVRCogradientModel *m_model = nullptr;
    QPointer<platform::ui::TableView> m_tableView;
    QPointer<platform::ui::Button> m_titleButton;
    QPointer<platform::ui::Button> m_refreshButton;
    QPointer<platform::ui::Button> m_backButton;
    QPointer<QWidget> m_titleBar;
    QPointer<QWidget> m_noNetworkView;
    QPointer<platform::ui::Button> m_noNetworkBack;
    QPointer<QMenu> m_filterSheet;
};

#pragma once

#include "Logic/Store/ZVRCatalogModel.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/GestureRecognizer.h"
#include "Platform/ui/ScrollView.h"
#include "Platform/ui/ViewController.h"
#include "Views/Store/Tabbar/ALTabScreen.h"

#include <QList>
#include <QPointer>

#include <memory>

class ZVRCatalog;

// The store's category tab (ZVRCatalogModel): the title bar with "个人中心" and "书架", and the
// children of the first two top-level categories as two groups of buttons in a scrolling page.
// A button opens the category's books (ZVRSubCatalogViewController); no network shows the
// notice "无法连接网络" with "返回", which goes to the bookshelf.
class ZVRCatalogViewController : public platform::ui::ViewController, public ALTabScreen {
    Q_OBJECT
public:
    explicit ZVRCatalogViewController(QObject *parent = nullptr);
    ~ZVRCatalogViewController() override;

    ZVRCatalogModel *model() const { return m_model; }
    platform::ui::ScrollView *scrollView() const { return m_scrollView; }
    QWidget *noNetWorkView() const { return m_noNetWorkView; }
    platform::ui::Button *noNetWorkButton() const { return m_noNetWorkButton; }
    // The category buttons as built, in page order.
    QList<platform::ui::Button *> catalogButtons() const;

    void queryCatalog() { m_model->queryCatalog(); }
    void createFirstView();
    void createSecondView();
    void ClickCataItem(platform::ui::Button *button);
    std::shared_ptr<ZVRCatalog> getCatalogById(int catalogId) const {
        return m_model->getCatalogById(catalogId);
    }
    void touchedCatalog(const std::shared_ptr<ZVRCatalog> &catalog);
    void catalogPressed(const std::shared_ptr<ZVRCatalog> &catalog) { touchedCatalog(catalog); }
    void showLeftView();
    void showRightView();
    void backToMainView();
    void handleSwipeFrom(platform::ui::SwipeGestureRecognizer *recognizer);
    void updateUIWithNetWorkState() { m_model->updateUIWithNetWorkState(); }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void loadWhatIsMissing() override;

private:
    void initNoNetWorkView();
    void showOffline(bool offline);
    void rebuildGroups();
    void buildGroup(const ZVRCatalogModel::Group &group, const QString &name);

    ZVRCatalogModel *m_model = nullptr;
    QPointer<platform::ui::ScrollView> m_scrollView;
    QPointer<QWidget> m_page;
    QPointer<QWidget> m_noNetWorkView;
    QPointer<platform::ui::Button> m_noNetWorkButton;
    QList<QPointer<platform::ui::Button>> m_buttons;
};

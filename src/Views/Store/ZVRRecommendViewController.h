#pragma once

#include "Logic/Store/ZVRRecommendModel.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/ScrollView.h"
#include "Platform/ui/ViewController.h"
#include "Views/Store/Tabbar/ALTabScreen.h"
#include "Views/Store/ZVRBannerViewController.h"
#include "Views/Store/ZVRSubRecommendImageview.h"
#include "Views/Store/ZVRSubSpecialtitleview.h"

#include <QPointer>

#include <memory>

class ZVRBook;

// The store's home screen, tab 0 of the store: the banner carousel, the recommended books in a
// grid of three columns, the strip of topic pictures and the new books in a second grid, in one
// vertically scrolling page, all from one home-page query (ZVRRecommendModel). A tile opens the
// book's detail page, "全部>>" and the buttons below the grids open the section's list.
class ZVRRecommendViewController : public platform::ui::ViewController,
                                   public ZVRBannerViewControllerDelegate,
                                   public recommendbookDelegate,
                                   public SubSpecialtitleviewDelegate,
                                   public ALTabScreen {
    Q_OBJECT
public:
    explicit ZVRRecommendViewController(QObject *parent = nullptr);
    ~ZVRRecommendViewController() override;

    ZVRRecommendModel *model() const { return m_model; }
    platform::ui::ScrollView *scrollview() const { return m_scrollview; }
    ZVRBannerViewController *bannerViewController() const { return m_bannerViewController; }
    // What the page says in place of its sections when no web service is configured.
    platform::ui::Label *noWebServiceLabel() const { return m_noWebServiceLabel; }
    // The tiles of a section (1 or 2) and the topic pictures, as built.
    QList<ZVRSubRecommendImageview *> tiles(int section) const;
    QList<ZVRSubSpecialtitleview *> topicViews() const;

    // Taps.
    void SelectRecommendbook(int index) override;
    void SelectNewBook(int index) override;
    void selectspecialtitle(int index) override;
    void recommendallbook();
    void newallbook();
    void goBookDetail(const std::shared_ptr<ZVRBook> &book, bool isGo) override;
    void goSubjectView(const QString &url) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void loadWhatIsMissing() override;
    void viewWillDisappear(bool animated) override;

private:
    void buildTitleBar();
    void creatBannerView();
    void buildSections();
    QWidget *sectionTitle(int section, const QString &name);
    void openBookDetail(const std::shared_ptr<ZVRBook> &book);
    void openList(const ZVRRecommendModel::ListTarget &target);
    void hideStoreTabBar();

    ZVRRecommendModel *m_model = nullptr;
    QPointer<platform::ui::ScrollView> m_scrollview;
    QPointer<ZVRBannerViewController> m_bannerViewController;
    QPointer<QWidget> m_sections;
    QPointer<platform::ui::Label> m_noWebServiceLabel;
    QList<QPointer<ZVRSubRecommendImageview>> m_tiles1, m_tiles2;
    QList<QPointer<ZVRSubSpecialtitleview>> m_topicViews;
};

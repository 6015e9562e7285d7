#pragma once

#include "Logic/Store/ZVRSpecialModel.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/ScrollView.h"
#include "Platform/ui/ViewController.h"
#include "Views/Store/Tabbar/ALTabScreen.h"
#include "Views/Store/ZVRSubRecommendImageview.h"
#include "Views/Store/ZVRSubSpecialtitleview.h"

#include <QPointer>

// The store's special-offer tab ("特价"): the special-price books, the strip of the topics the home
// screen leaves for it and the free books, in one vertically scrolling page (ZVRSpecialModel). It
// waits for those topics before it asks anything; a tile opens the book's detail page, a topic its
// book list, "全部>>" and the buttons below the grids the whole list.
class SpecialViewController : public platform::ui::ViewController,
                              public recommendbookDelegate,
                              public SubSpecialtitleviewDelegate,
                              public ALTabScreen {
    Q_OBJECT
public:
    explicit SpecialViewController(QObject *parent = nullptr);
    ~SpecialViewController() override;

    ZVRSpecialModel *model() const { return m_model; }
    platform::ui::ScrollView *scrollview() const { return m_scrollview; }
    // The tiles of a section (1 special price, 2 free) and the topic pictures, as built.
    QList<ZVRSubRecommendImageview *> tiles(int section) const;
    QList<ZVRSubSpecialtitleview *> topicViews() const;
    // The notice shown when no topic came (null before).
    platform::ui::Label *noticeLabel() const { return m_notice; }

    void SelectRecommendbook(int index) override;
    void SelectNewBook(int index) override;
    void selectspecialtitle(int index) override;
    void Specialallbook();
    void Freeallbook();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void loadWhatIsMissing() override;
    void viewWillDisappear(bool animated) override;

private:
    void buildTitleBar();
    void addPieces(int from);
    void showNotice();
    void openList(int n);
    void hideStoreTabBar();

    ZVRSpecialModel *m_model = nullptr;
    QPointer<platform::ui::ScrollView> m_scrollview;
    QPointer<platform::ui::ScrollView> m_topicStrip;
    QPointer<platform::ui::Label> m_notice;
    QList<QPointer<ZVRSubRecommendImageview>> m_tiles1, m_tiles2;
    QList<QPointer<ZVRSubSpecialtitleview>> m_topicViews;
};

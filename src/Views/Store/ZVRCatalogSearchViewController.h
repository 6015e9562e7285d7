#pragma once

#include "Logic/Store/ZVRCatalogSearchModel.h"
#include "Platform/WeakDelegate.h"
#include "Platform/ui/TableView.h"
#include "Platform/ui/ViewController.h"
#include "Views/Store/ZVRCatalogGridKeys.h"
#include "Views/Store/ZVRSubCatalogBookItemView.h"

#include <QPointer>

class ZVRCatalogSearchDelegate {
public:
    virtual ~ZVRCatalogSearchDelegate() = default;
    // A reply arrived (its total is in the panel's model).
    virtual void finishedSearch() = 0;
    // A tile of the panel was tapped.
    virtual void goBookDetail(ZVRSubCatalogBookItemView *tile) = 0;
};

// The results panel of a category's search: a plain table of the grid's rows (126 points
// high) over the category's table, showing what ZVRCatalogSearchModel found; pulling past its
// end, or a key going on from its last row (ZVRCatalogGridKeys), loads its next page; a tile goes
// to the delegate's goBookDetail.
class ZVRCatalogSearchViewController : public platform::ui::ViewController,
                                       public platform::ui::TableViewDataSource,
                                       public platform::ui::TableViewDelegate,
                                       public ZVRSubCatalogBookItemDelegate {
    Q_OBJECT
public:
    static constexpr qreal kRowHeight = 126;

    // The panel over `model` (owned elsewhere: the category screen's model).
    explicit ZVRCatalogSearchViewController(ZVRCatalogSearchModel *model,
                                            QObject *parent = nullptr);

    void setDelegate(ZVRCatalogSearchDelegate *d) { m_delegate = d; }
    ZVRCatalogSearchDelegate *delegate() const { return m_delegate.get(); }
    ZVRCatalogSearchModel *model() const { return m_model; }
    platform::ui::TableView *tableView() const { return m_tableView; }
    std::optional<qint64> mTotal() const { return m_model ? m_model->mTotal() : std::nullopt; }

    void doSearch(const QString &text, int catalogId);

    int numberOfRowsInSection(platform::ui::TableView *tv, int section) override;
    platform::ui::TableViewCell *cellForRowAtIndexPath(platform::ui::TableView *tv,
                                                       const platform::ui::IndexPath &ip) override;
    qreal heightForRowAtIndexPath(platform::ui::TableView *tv,
                                  const platform::ui::IndexPath &ip) override;
    void scrollViewDidEndDragging(platform::ui::ScrollView *sv, bool willDecelerate) override;
    void touchedImage(ZVRSubCatalogBookItemView *tile) override;

protected:
    void viewDidLoad() override;

private:
    void updateFooter();

    QPointer<ZVRCatalogSearchModel> m_model;
    QPointer<platform::ui::TableView> m_tableView;
    QPointer<ZVRCatalogGridKeys> m_gridKeys;
    platform::WeakDelegate<ZVRCatalogSearchDelegate> m_delegate;
};

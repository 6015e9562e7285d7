#pragma once

#include "Logic/Store/ZVRSubCatalogModel.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/SearchBar.h"
#include "Platform/ui/TableView.h"
#include "Platform/ui/ViewController.h"
#include "Views/Common/ZVRNavigationBar.h"
#include "Views/Store/ZVRCatalogGridKeys.h"
#include "Views/Store/ZVRCatalogSearchViewController.h"
#include "Views/Store/ZVRSubCatalogBookItemView.h"

#include <QPointer>

#include <memory>

class ZVRCatalog;

// One category's books (ZVRSubCatalogModel): a grid three to a row, nine at a time, with a
// search bar hidden above the first row (a drag down reveals it) for searching inside the
// category, the no-result notice, and the results panel (ZVRCatalogSearchViewController) over
// the grid when the other search type finds books. A tile opens the book's detail page; the
// title bar's back button and a swipe to the right go back. With the keyboard on a tile, Up,
// Down, Page Up, Page Down, Home and End move it through the grid; going on from the last row
// asks for the next page, as a pull past the end does, and the keyboard goes on into it
// (ZVRCatalogGridKeys).
class ZVRSubCatalogViewController : public platform::ui::ViewController,
                                    public platform::ui::TableViewDataSource,
                                    public platform::ui::TableViewDelegate,
                                    public platform::ui::SearchBarDelegate,
                                    public ZVRNavigationBarDelegate,
                                    public ZVRSubCatalogBookItemDelegate,
                                    public ZVRCatalogSearchDelegate {
    Q_OBJECT
public:
    static constexpr qreal kRowHeight = 142;
    static constexpr qreal kHeaderHeight = 40;
    static constexpr qreal kHeaderWithNoticeHeight = 93;

    explicit ZVRSubCatalogViewController(QObject *parent = nullptr);
    ~ZVRSubCatalogViewController() override;

    // Set before the screen is shown.
    void setCurCatalog(const std::shared_ptr<ZVRCatalog> &catalog) {
        m_model->setCurCatalog(catalog);
    }
    std::shared_ptr<ZVRCatalog> curCatalog() const { return m_model->curCatalog(); }

    ZVRSubCatalogModel *model() const { return m_model; }
    platform::ui::TableView *tableView() const { return m_tableView; }
    platform::ui::SearchBar *searchBar() const { return m_searchBar; }
    platform::ui::Button *searchCancelButton() const { return m_cancelButton; }
    QWidget *noResultView() const { return m_noResultView; }
    platform::ui::Label *emptyLabel() const { return m_emptyLabel; }
    QWidget *waitingView() const { return m_waitingView; }
    ZVRNavigationBar *navigationBar() const { return m_navigationBar; }
    ZVRCatalogSearchViewController *searchViewController() const { return m_searchPanel; }

    void tableHeaderShowNoResult(bool show);
    // ZVRNavigationBarDelegate: pops this screen.
    void back() override;

    int numberOfRowsInSection(platform::ui::TableView *tv, int section) override;
    platform::ui::TableViewCell *cellForRowAtIndexPath(platform::ui::TableView *tv,
                                                       const platform::ui::IndexPath &ip) override;
    qreal heightForRowAtIndexPath(platform::ui::TableView *tv,
                                  const platform::ui::IndexPath &ip) override;
    void scrollViewDidEndDragging(platform::ui::ScrollView *sv, bool willDecelerate) override;

    void searchBarTextDidChange(platform::ui::SearchBar *sb, const QString &text) override;
    void searchBarSearchButtonClicked(platform::ui::SearchBar *sb) override;
    void searchBarCancelButtonClicked(platform::ui::SearchBar *sb) override;

    void touchedImage(ZVRSubCatalogBookItemView *tile) override;
    void finishedSearch() override;
    void goBookDetail(ZVRSubCatalogBookItemView *tile) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void initDataAndView();
    void createTableHeader();
    void createWaitingView();
    void showHeader(ZVRSubCatalogModel::Header header);
    void showPanel(bool shown);
    void setTopInset(qreal inset, bool animated);
    void updateFooter();
    void openBookDetail(ZVRSubCatalogBookItemView *tile);

    ZVRSubCatalogModel *m_model = nullptr;
    QPointer<ZVRNavigationBar> m_navigationBar;
    QPointer<platform::ui::TableView> m_tableView;
    QPointer<QWidget> m_header;
    QPointer<platform::ui::SearchBar> m_searchBar;
    QPointer<platform::ui::Button> m_cancelButton;
    QPointer<QWidget> m_noResultView;
    QPointer<platform::ui::Label> m_emptyLabel;
    QPointer<QWidget> m_waitingView;
    QPointer<ZVRCatalogSearchViewController> m_searchPanel;
    bool m_endingDrag = false;
    QPointer<ZVRCatalogGridKeys> m_gridKeys;
};

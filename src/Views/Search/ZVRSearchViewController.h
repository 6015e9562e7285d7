#pragma once

#include "Logic/Store/ZVRSearchModel.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/SearchBar.h"
#include "Platform/ui/TableView.h"
#include "Platform/ui/ViewController.h"
#include "Views/Store/Tabbar/ALTabScreen.h"

#include <QPointer>

// The store's search screen (ZVRSearchModel): the hot keywords first, a typed search's books nine
// to a page below the search bar. A keyword opens the store's book list of that keyword, a result
// the book's detail page. While the keyboard is up the bar moves to the top over a dimmed screen.
class ZVRSearchViewController : public platform::ui::ViewController,
                                public platform::ui::SearchBarDelegate,
                                public platform::ui::TableViewDataSource,
                                public platform::ui::TableViewDelegate,
                                public ALTabScreen {
    Q_OBJECT
public:
    explicit ZVRSearchViewController(QObject *parent = nullptr);
    ~ZVRSearchViewController() override;

    ZVRSearchModel *model() const { return m_model; }
    platform::ui::SearchBar *searchBar() const { return m_searchBar; }
    platform::ui::TableView *tableView() const { return m_tableView; }
    QWidget *dimmingView() const { return m_dimmingView; }
    QWidget *titleBar() const { return m_titleBar; }
    // The no-result label (null until first used).
    platform::ui::Label *noResultLabel() const { return m_noResultLabel; }
    // What the page says under the hot keywords' header when no web service is configured.
    platform::ui::Label *noWebServiceLabel() const { return m_noWebServiceLabel; }
    // The duration of the last keyboard move, in seconds (0 before any).
    double lastKeyboardAnimation() const { return m_lastAnimation; }

    void keyboardWillShow(double seconds);
    void keyboardWillHide(double seconds);

    // SearchBarDelegate
    void searchBarTextDidBeginEditing(platform::ui::SearchBar *sb) override;
    void searchBarTextDidEndEditing(platform::ui::SearchBar *sb) override;
    void searchBarSearchButtonClicked(platform::ui::SearchBar *sb) override;
    void searchBarCancelButtonClicked(platform::ui::SearchBar *sb) override;

    // Table
    int numberOfRowsInSection(platform::ui::TableView *tv, int section) override;
    platform::ui::TableViewCell *cellForRowAtIndexPath(platform::ui::TableView *tv,
                                                       const platform::ui::IndexPath &ip) override;
    qreal heightForRowAtIndexPath(platform::ui::TableView *tv,
                                  const platform::ui::IndexPath &ip) override;
    qreal heightForHeaderInSection(platform::ui::TableView *tv, int section) override;
    QWidget *viewForHeaderInSection(platform::ui::TableView *tv, int section) override;
    void didSelectRowAtIndexPath(platform::ui::TableView *tv,
                                 const platform::ui::IndexPath &ip) override;
    void scrollViewDidEndDragging(platform::ui::ScrollView *sv, bool willDecelerate) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void loadWhatIsMissing() override;

private:
    void buildTitleBar();
    void showNoResult(bool shown);
    void updateFooter();
    void layOut(bool keyboardShown);
    qreal bottomInset() const;
    void openBookDetail(const std::shared_ptr<ZVRBook> &book);

    ZVRSearchModel *m_model = nullptr;
    QPointer<QWidget> m_titleBar;
    QPointer<QWidget> m_dimmingView;
    QPointer<platform::ui::SearchBar> m_searchBar;
    QPointer<platform::ui::TableView> m_tableView;
    QPointer<platform::ui::Label> m_noResultLabel;
    QPointer<platform::ui::Label> m_noWebServiceLabel;
    bool m_keyboardShown = false;
    int m_shownMode = ZVRSearchModel::kKeywords;
    double m_lastAnimation = 0;
};

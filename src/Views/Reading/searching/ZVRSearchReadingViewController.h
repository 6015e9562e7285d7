#pragma once

#include "Platform/WeakDelegate.h"
#include "Platform/ui/ActivityIndicatorView.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/SearchBar.h"
#include "Platform/ui/ViewController.h"

#include <QPointer>

#include <memory>

class ZVRBookEdition;
class ZVRSearchReadingModel;
class ZVRSearchResult;
class ZVRSearchResultsViewController;

class ZVRSearchReadingViewControllerDelegate {
public:
    virtual ~ZVRSearchReadingViewControllerDelegate() = default;
    // A result was chosen: show page `pageIndex` of the edition searched.
    virtual void loadSpine(int chapterIndex, int pageIndex,
                           const std::shared_ptr<ZVRSearchResult> &result) = 0;
};

// The in-book search screen: a search bar, the book's title, the results list and what shows
// around it (the hint before a search, the dimming view with "努力搜寻中…" while it runs, the
// result count or the no-result view after). Its rules live in ZVRSearchReadingModel. The
// reading screen makes it once, presents it over itself at each search and keeps it.
class ZVRSearchReadingViewController : public platform::ui::ViewController,
                                       public platform::ui::SearchBarDelegate {
    Q_OBJECT
public:
    explicit ZVRSearchReadingViewController(QObject *parent = nullptr);
    ~ZVRSearchReadingViewController() override;

    ZVRSearchReadingModel *model() const { return m_model; }
    ZVRSearchResultsViewController *resultsViewController() const { return m_results; }

    void setCurrentBookEdition(const std::shared_ptr<ZVRBookEdition> &edition);
    void setCurrentLang(int lang);
    void setDelegate(ZVRSearchReadingViewControllerDelegate *d) { m_delegate = d; }
    void setReadingVC(platform::ui::ViewController *vc) { m_readingVC = vc; }
    platform::ui::ViewController *readingVC() const { return m_readingVC; }
    // The book's title above the results.
    void setBookTitleText(const QString &title);

    // Shows the text in the search bar; any text but the empty one is searched at once.
    void setSearchText(const QString &text);
    // The search bar gives up the keyboard and the screen is dismissed with animation.
    void hideSearchReadingView();

    // ---- SearchBarDelegate ----
    void searchBarSearchButtonClicked(platform::ui::SearchBar *sb) override;
    void searchBarCancelButtonClicked(platform::ui::SearchBar *sb) override;

    // Outlets.
    platform::ui::SearchBar *mySearchBar() const { return m_searchBar; }
    platform::ui::Label *bookTitle() const { return m_bookTitle; }
    platform::ui::Label *resultTitle() const { return m_resultTitle; }
    platform::ui::ImageView *resultLine() const { return m_resultLine; }
    platform::ui::Label *label() const { return m_hint; }
    platform::ui::View *noResultView() const { return m_noResult; }
    platform::ui::View *dimmingView() const { return m_dimming; }
    platform::ui::ActivityIndicatorView *activityIndicator() const { return m_indicator; }
    platform::ui::Label *waitingLabel() const { return m_waitingLabel; }

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    void redraw();
    // The reading colours of the moment (the screen is kept between showings, and night mode
    // may change in between).
    void applyColors();
    void forwardLoadSpine(int chapterIndex, int pageIndex,
                          const std::shared_ptr<ZVRSearchResult> &result);

    ZVRSearchReadingModel *m_model = nullptr;
    ZVRSearchResultsViewController *m_results = nullptr;
    platform::WeakDelegate<ZVRSearchReadingViewControllerDelegate> m_delegate;
    QPointer<platform::ui::ViewController> m_readingVC;
    QPointer<platform::ui::SearchBar> m_searchBar;
    QPointer<platform::ui::Label> m_bookTitle;
    QPointer<platform::ui::Label> m_resultTitle;
    QPointer<platform::ui::ImageView> m_resultLine;
    QPointer<platform::ui::Label> m_hint;
    QPointer<platform::ui::View> m_noResult;
    QPointer<platform::ui::View> m_dimming;
    QPointer<platform::ui::ActivityIndicatorView> m_indicator;
    QPointer<platform::ui::Label> m_waitingLabel;
};

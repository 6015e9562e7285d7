#pragma once

#include "Platform/NotificationCenter.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/SearchBar.h"
#include "Platform/ui/TableView.h"
#include "Platform/ui/View.h"
#include "Platform/ui/ViewController.h"
#include "Services/ZVRCongradientUserInfoService.h"
#include "Services/ZVRDownloadProgressDelegate.h"
#include "Services/ZVRServiceDelegate.h"
#include "Views/Bookshelf/ZVRBookCoverViewDelegate.h"
#include "Views/Bookshelf/ZVRButtonMenuViewController.h"
#include "Views/Common/PullToRefreshTableView.h"

#include <QHash>
#include <QList>
#include <QPointer>

#include <atomic>
#include <memory>

class ZVRBook;
class ZVRBookshelfItemView;
class ZVRBookshelfTableCell;

// The screen of the books on the device: a head row of recently read books and a grid of all
// local books three to a row, under a title bar "书架（n）". From here the user opens a book,
// pauses or resumes its download, searches the shelf by title, selects and deletes books, and
// leaves for the store ("exitBookshelf") or the start menu ("goHomeView").
//
// The shelf list is read from the local store in pages of 7 (see refreshBookShelf); a pull past
// the end of the table reads the whole shelf on a worker thread. Each time the screen comes into
// view it asks the web service for the account's reading states and keeps those of local books.
class ZVRBookshelfViewController : public platform::ui::ViewController,
                                   public platform::ui::TableViewDataSource,
                                   public platform::ui::TableViewDelegate,
                                   public platform::ui::SearchBarDelegate,
                                   public ZVRBookCoverViewDelegate,
                                   public ZVRButtonMenuViewControllerDelegate,
                                   public ZVRServiceDelegate<ZVRBookStateList>,
                                   public ZVRDownloadProgressDelegate {
    Q_OBJECT
public:
    using BookPtr = std::shared_ptr<ZVRBook>;
    using BookList = QList<BookPtr>;

    static constexpr int kPageSize = 7;
    static constexpr qreal kHeadRowHeight = 150;
    static constexpr qreal kGridRowHeight = 160;
    static constexpr qreal kStoreRowHeight = 45;
    static constexpr double kEditAnimationSeconds = 0.28;

    explicit ZVRBookshelfViewController(QObject *parent = nullptr);
    ~ZVRBookshelfViewController() override;

    // Reloads the whole shelf list from the store.
    void getLocalBooks();
    // Reloads the table and tells the footer whether every book is loaded.
    void updateTableView();
    // Reloads the shelf list by the paging rule (after a download state change or a return
    // from the reader).
    void refreshBookShelf();
    // A book was selected ("YES") or deselected ("NO") in edit mode.
    void updateDeleteButton(const platform::Notification &n);

    // Leaving and modes (the title bar's buttons).
    void backButtonPressed();
    void storeButtonPressed();
    void homeButtonPressed();
    void goToBookStore();
    void editeButtonPressed();
    void cancelButtonPressed();
    void showMenu();
    void hideStoreAndHomeBtn(bool hide);

    // Search by title.
    void beginSearching();
    void endSearching();
    void filterSearch(const QString &text);

    // State for the hub, tests and the end-to-end test.
    const BookList &booksArray() const { return m_booksArray; }
    const BookList &searchArray() const { return m_searchArray; }
    const BookList &deleteArray() const { return m_deleteArray; }
    int totalBook() const { return m_totalBook; }
    int currentPage() const { return m_currentPage; }
    bool hasMore() const { return m_hasMore; }
    bool isEditeState() const { return m_isEditeState; }
    bool isSearching() const { return m_isSearching; }
    int totalDelete() const { return m_totalDelete; }
    bool isLoadingMore() const { return m_loadingMore > 0; }

    PullToRefreshTableView *tableView() const { return m_tableView; }
    platform::ui::SearchBar *searchBar() const { return m_searchBar; }
    platform::ui::View *navView() const { return m_navView; }
    platform::ui::Label *titleLabel() const { return m_titleLabel; }
    platform::ui::Button *backButton() const { return m_backButton; }
    platform::ui::Button *storeButton() const { return m_storeButton; }
    platform::ui::Label *storeLabel() const { return m_storeLabel; }
    platform::ui::Button *homeButton() const { return m_homeButton; }
    platform::ui::Label *homeLabel() const { return m_homeLabel; }
    platform::ui::Button *editButton() const { return m_editButton; }
    platform::ui::Button *cancelButton() const { return m_cancelButton; }
    platform::ui::Button *deleteButton() const { return m_deleteButton; }
    ZVRButtonMenuViewController *menu() const { return m_menu; }
    ZVRCongradientUserInfoService *congradientService() const { return m_congradientService; }
    // The item that shows the book with this local id among the rows on screen, or none.
    ZVRBookshelfItemView *itemViewForBook(qint64 bookId) const;
    // Every row cell on screen.
    QList<ZVRBookshelfTableCell *> visibleShelfCells() const;

    // TableViewDataSource / TableViewDelegate
    int numberOfSectionsInTableView(platform::ui::TableView *tv) override;
    int numberOfRowsInSection(platform::ui::TableView *tv, int section) override;
    platform::ui::TableViewCell *cellForRowAtIndexPath(platform::ui::TableView *tv,
                                                       const platform::ui::IndexPath &ip) override;
    qreal heightForRowAtIndexPath(platform::ui::TableView *tv,
                                  const platform::ui::IndexPath &ip) override;
    void scrollViewDidScroll(platform::ui::ScrollView *sv) override;
    void scrollViewDidEndDragging(platform::ui::ScrollView *sv, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(platform::ui::ScrollView *sv) override;

    // SearchBarDelegate
    void searchBarTextDidBeginEditing(platform::ui::SearchBar *sb) override;
    void searchBarTextDidChange(platform::ui::SearchBar *sb, const QString &text) override;
    void searchBarCancelButtonClicked(platform::ui::SearchBar *sb) override;

    // ZVRBookCoverViewDelegate
    void bookCoverViewWillRemove(const BookPtr &book) override;
    void bookCoverViewWillChangeEditeState(bool editeState) override;
    bool isBookSelectedToDelete(qint64 bookId) override;

    // ZVRButtonMenuViewControllerDelegate
    void buttonMenuViewController(ZVRButtonMenuViewController *menu, unsigned index) override;
    void buttonMenuViewControllerDidCancel(ZVRButtonMenuViewController *menu) override;

    // The account's reading states (ZVRCongradientUserInfoService).
    void requestDidSuccess(const std::shared_ptr<ZVRBookStateList> &list) override;
    void requestDidFailed(const std::shared_ptr<ZVRBookStateList> &list) override;

    // ZVRDownloadProgressDelegate: the report goes to the item on screen that shows the book.
    void setProgress(qint64 bookId, qint64 bytesReceived, qint64 bytesExpected) override;

    // Deletes a book with everything that belongs to it: a running download is stopped first
    // and its partial file removed, then its bookmarks, reading states, record and files go;
    // the next queued book starts when this one was downloading.
    static void removeBookCompletely(const ZVRBook &book);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void buildTitleBar();
    void updateTitle();
    void applyPagingRule(int limit);
    void startLoadMore();
    void finishLoadMore(int total, const BookList &books);
    void queryReadingStates();
    // The search field's cancel button shows and the shelf searches.
    void beginSearchMode(platform::ui::SearchBar *sb);
    const BookList &listInUse() const { return m_isSearching ? m_searchArray : m_booksArray; }
    static int rowsFor(int n) { return (n + 2) / 3; }

    BookList m_booksArray;
    BookList m_searchArray;
    BookList m_deleteArray;
    int m_totalBook = 0;
    int m_currentPage = 0;
    bool m_hasMore = false;
    bool m_isEditeState = false;
    bool m_isSearching = false;
    int m_totalDelete = 0;
    bool m_footerHidden = false;
    std::atomic<int> m_loadingMore{0};

    QPointer<PullToRefreshTableView> m_tableView;
    QPointer<platform::ui::View> m_headerView;
    QPointer<platform::ui::SearchBar> m_searchBar;
    QPointer<platform::ui::ImageView> m_background;
    QPointer<platform::ui::View> m_navView;
    QPointer<platform::ui::Label> m_titleLabel;
    QPointer<platform::ui::Button> m_backButton;
    QPointer<platform::ui::Button> m_storeButton;
    QPointer<platform::ui::Label> m_storeLabel;
    QPointer<platform::ui::Button> m_homeButton;
    QPointer<platform::ui::Label> m_homeLabel;
    QPointer<platform::ui::Button> m_editButton;
    QPointer<platform::ui::Button> m_cancelButton;
    QPointer<platform::ui::Button> m_deleteButton;
    QPointer<platform::ui::Label> m_searchCancelLabel;
    QPointer<ZVRButtonMenuViewController> m_menu;
    QPointer<ZVRCongradientUserInfoService> m_congradientService;
    // The item each book was last given to; checked against the item's book on use.
    QHash<qint64, QPointer<ZVRBookshelfItemView>> m_itemsByBook;
};

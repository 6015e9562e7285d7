/*
 * Runs the bookshelf screen: it builds a title bar and a pull-to-refresh table, and serves as that
 * table's data source and delegate, showing the store's books as a head row plus three-book grid
 * rows. Two flags steer the layout: m_isSearching swaps in filtered results and adds a store row,
 * and m_isEditeState drops the head section and lets books be marked. The section, row, height and
 * cell methods must read these flags the same way. viewDidLoad must run first, since the other
 * methods reach the views it creates.
 */
#include "Views/Bookshelf/ZVRBookshelfViewController.h"

#include "Models/Requests/ZVRBookStateList.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRBookDownload.h"
#include "Platform/Log.h"
#include "Platform/Screen.h"
#include "Platform/ui/Animation.h"
#include "Platform/ui/Font.h"
#include "Platform/ui/GestureRecognizer.h"
#include "Platform/ui/KeyboardFocus.h"
#include "Platform/ui/ProgressHUD.h"
#include "Platform/ui/TabOrder.h"
#include "Services/ZVRCongradientUserInfoService.h"
#include "Services/ZVRDownloadManager.h"
#include "Utils/ZVRCheckNetwork.h"
#include "Utils/ZVRCommon.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVREventManager.h"
#include "Utils/ZVRFileManager.h"
#include "Views/Bookshelf/ZVRBookshelfItemView.h"
#include "Views/Bookshelf/ZVRBookshelfTableCell.h"
#include "Views/Common/PullToRefreshTableView.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

using namespace platform::ui;

namespace {
// Notification names the screen posts or observes, and the reuse identifiers of its two kinds of
// reused cells.
const QString kRefreshBook = QStringLiteral("RefreshBook");
const QString kUpdateDeleteButton = QStringLiteral("updateDeleteButton");
const QString kExitBookshelf = QStringLiteral("exitBookshelf");
const QString kGoHomeView = QStringLiteral("goHomeView");
const QString kGridCellIdentifier = QStringLiteral("bookshelfTableCellIdentifier");
const QString kStoreCellIdentifier = QStringLiteral("goToBookStore");
constexpr int kStateUnpacking = 5;

int screenHeight() {
    return platform::Screen::height();
}

// Shifts a widget's frame by (dx, dy); a null widget is ignored.
void moveBy(QWidget *w, qreal dx, qreal dy) {
    if (w)
        setFrame(w, frame(w).translated(dx, dy));
}
} // namespace

ZVRBookshelfViewController::ZVRBookshelfViewController(QObject *parent) : ViewController(parent) {
    setObjectName(QStringLiteral("ZVRBookshelfViewController"));
}

// Unregisters from both event sources and detaches from the reading-state service it created, so
// that service is left with no delegate.
ZVRBookshelfViewController::~ZVRBookshelfViewController() {
    ZVREventManager::Unregister(this);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (m_congradientService)
        m_congradientService->setDelegate(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Views

void ZVRBookshelfViewController::viewDidLoad() {
    // Tab goes through the screen as a person reads it.
    platform::ui::setTabOrderFollowsLayout(view());
    const int h = screenHeight();
    QWidget *root = view();
    setFrame(root, QRectF(0, 0, platform::Screen::width(), h));

    // The lists, paging state and deletion count start empty each time the view is built.
    m_deleteArray.clear();
    m_searchArray.clear();
    m_booksArray.clear();
    m_currentPage = 0;
    m_hasMore = false;
    m_isEditeState = false;
    m_totalDelete = 0;

    buildTitleBar();
    // With network status 0 the back button is hidden from the start.
    if (ZVRCheckNetwork::curNetworkStatus() == 0)
        setHidden(m_backButton, true);

    auto &nc = platform::NotificationCenter::defaultCenter();
    // Both notifications reload the shelf from the store, so a change of download state redraws
    // the books.
    nc.addObserver(this, kRefreshBook,
                   [this](const platform::Notification &) { refreshBookShelf(); });
    nc.addObserver(this, ZVREventManager::BookDownloadStatusDidChangedNotification,
                   [this](const platform::Notification &) { refreshBookShelf(); });
    nc.addObserver(this, kUpdateDeleteButton,
                   [this](const platform::Notification &n) { updateDeleteButton(n); });

    // The table starts below the 44-point title bar and is 64 points shorter than the screen.
    m_tableView = new PullToRefreshTableView(QRectF(0, 44, 320, h - 64), root);
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    m_tableView->setSeparatorStyle(SeparatorStyle::None);
    m_tableView->setBackgroundColor(Qt::transparent);
    m_tableView->setShowsVerticalScrollIndicator(false);
    m_tableView->setShowsHorizontalScrollIndicator(false);
    m_tableView->setAlwaysBounceVertical(true);
    // The books take their own taps and keys; the rows themselves are never chosen.
    m_tableView->setAllowsSelection(false);
    sendSubviewToBack(m_tableView);

    m_headerView = new View(QRectF(0, 0, 320, 44));
    m_searchBar = new SearchBar(QRectF(20, 0, 280, 44), m_headerView);
    m_searchBar->setObjectName(QStringLiteral("bookshelfSearchBar"));
    m_searchBar->setBackgroundImage(Image::named(QStringLiteral("search.png")));
    m_searchBar->setDelegate(this);
    // A stop for Tab while the bar is in sight (the table takes its header out of the keyboard's
    // road while it is scrolled away); searching starts with a click on the field or the first
    // letter typed, never by Tab passing through it.
    m_searchBar->textField()->setFocusPolicy(Qt::StrongFocus);
    m_tableView->setTableHeaderView(m_headerView);
    // An offset of 44 scrolls past the 44-high header, so the search bar stays out of sight until
    // the user pulls the list down.
    m_tableView->setContentOffset(QPointF(0, 44));

    m_background = new ImageView(Image::named(QStringLiteral("bookDetailBg.png")), root);
    m_background->setFrame(QRectF(0, 0, 320, h));
    // It is sent to the back after the table, so the background ends up behind the table.
    sendSubviewToBack(m_background);

    // A right swipe anywhere on the screen acts as the back button.
    new SwipeGestureRecognizer(
        root, [this](GestureRecognizer *) { backButtonPressed(); }, SwipeGestureRecognizer::Right);
}

void ZVRBookshelfViewController::buildTitleBar() {
    QWidget *root = view();
    m_navView = new View(QRectF(0, 0, 320, 44), root);
    m_navView->setObjectName(QStringLiteral("navView"));
    auto *bar = new ImageView(Image::named(QStringLiteral("titleBar.png")), m_navView);
    bar->setFrame(QRectF(0, 0, 320, 44));

    const QColor brown = rgb(72, 44, 11);
    // Both helpers capture m_navView, so they must be called only after it is created.
    auto smallLabel = [&](const QRectF &f, const QString &text) {
        auto *l = new Label(f, m_navView);
        l->setText(text);
        l->setFont(Font::systemFont(10));
        l->setTextColor(brown);
        l->setTextAlignment(Qt::AlignHCenter);
        return l;
    };
    auto navButton = [&](const QRectF &f, const QString &name, const QString &image,
                         const QString &title) {
        auto *b = new Button(f, m_navView);
        b->setObjectName(name);
        b->setBackgroundImage(Image::named(image));
        if (!title.isEmpty()) {
            b->setTitle(title);
            b->setTitleFont(Font::boldSystemFont(13));
            b->setTitleColor(Qt::white);
            b->setTitleColor(grey(0.8), StateDisabled);
        }
        return b;
    };

    // The store and home buttons sit at x 8 and 284. hideStoreAndHomeBtn slides them by 25 points
    // and reads the store button's x to tell where they are.
    m_storeButton = navButton(QRectF(8, 3, 28, 26), QStringLiteral("storeButton"),
                              QStringLiteral("bookshelf_store.png"), QString());
    m_storeLabel = smallLabel(QRectF(4, 29, 36, 13), QStringLiteral("书城"));
    m_backButton = navButton(QRectF(44, 8, 46, 28), QStringLiteral("backButton"),
                             QStringLiteral("backtobookshelf.png"), QString());
    // The tag says where it goes, as the title bars' back buttons do (its point is left blank).
    m_backButton->setTitle(QStringLiteral("返回"));
    m_backButton->setTitleFont(Font::boldSystemFont(12));
    m_backButton->setTitleColor(rgb(26, 26, 26));
    m_backButton->setTitleEdgeInsets(QMarginsF(6, 0, 0, 0));
    m_titleLabel = new Label(QRectF(90, 0, 140, 44), m_navView);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setFont(Font::boldSystemFont(18));
    m_titleLabel->setTextColor(brown);
    m_titleLabel->setTextAlignment(Qt::AlignHCenter);
    m_titleLabel->setText(QStringLiteral("书架（0）"));
    m_editButton = navButton(QRectF(236, 8, 42, 28), QStringLiteral("editButton"),
                             QStringLiteral("bookshelf_navBtn.png"), QStringLiteral("编辑"));
    m_homeButton = navButton(QRectF(284, 3, 28, 26), QStringLiteral("homeButton"),
                             QStringLiteral("bookshelf_home.png"), QString());
    m_homeLabel = smallLabel(QRectF(280, 29, 36, 13), QStringLiteral("首页"));
    // Cancel and delete take the place of the back button and the title in edit mode, and stay
    // hidden until then.
    m_cancelButton = navButton(QRectF(100, 8, 55, 28), QStringLiteral("cancelButton"),
                               QStringLiteral("bookshelf_navBtn.png"), QStringLiteral("取消"));
    m_deleteButton = navButton(QRectF(165, 8, 55, 28), QStringLiteral("deleteButton"),
                               QStringLiteral("bookshelf_deleteBtn.png"), QStringLiteral("删除"));
    setHidden(m_cancelButton, true);
    setHidden(m_deleteButton, true);

    connect(m_backButton, &Button::touchUpInside, this, [this]() { backButtonPressed(); });
    connect(m_storeButton, &Button::touchUpInside, this, [this]() { storeButtonPressed(); });
    connect(m_homeButton, &Button::touchUpInside, this, [this]() { homeButtonPressed(); });
    connect(m_editButton, &Button::touchUpInside, this, [this]() { editeButtonPressed(); });
    connect(m_cancelButton, &Button::touchUpInside, this, [this]() { cancelButtonPressed(); });
    // The delete button only opens the confirmation menu; the books are removed in
    // buttonMenuViewController.
    connect(m_deleteButton, &Button::touchUpInside, this, [this]() { showMenu(); });
}

void ZVRBookshelfViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // On every appearance the covers are updated and the table reloaded. Then reading states are
    // requested and the screen becomes the download manager's progress receiver.
    ZVRCommon::updateBookCoverForDownloadBook();
    m_tableView->reloadData();
    queryReadingStates();
    ZVRDownloadManager::share().resetProgressDelegate(this);
    setHidden(m_searchBar, false);
    // The frame is restored because beginSearching makes the table full height and endSearching
    // leaves it 44 points short.
    m_tableView->setFrame(QRectF(0, 44, 320, screenHeight() - 64));
}

void ZVRBookshelfViewController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    // The screen stops receiving progress while hidden. A search in progress ends here without a
    // reload of the table.
    ZVRDownloadManager::share().resetProgressDelegate(nullptr);
    if (m_isSearching) {
        m_searchBar->setShowsCancelButton(false);
        m_searchBar->resignFirstResponder();
    }
    m_isSearching = false;
    setHidden(m_navView, false);
    if (m_congradientService)
        m_congradientService->setDelegate(nullptr);
}

void ZVRBookshelfViewController::updateTitle() {
    // Example: a total of 12 puts 12 inside the title's brackets.
    m_titleLabel->setText(QStringLiteral("书架（%1）").arg(m_totalBook));
}

// ---------------------------------------------------------------------------------------------
// The shelf list

void ZVRBookshelfViewController::applyPagingRule(int limit) {
    // A list that filled the whole limit may have more books behind it, so the page grows and the
    // next limit is one page larger. Example with page size P on page 0: P books for a limit of P
    // set m_hasMore and page 1, making the next limit 2P. Fewer books leave the page as it is.
    if (m_booksArray.size() >= limit) {
        m_hasMore = true;
        ++m_currentPage;
    } else {
        m_hasMore = false;
    }
}

void ZVRBookshelfViewController::refreshBookShelf() {
    auto &db = ZVRDBAction::sharedDBAction();
    // The limit covers every page loaded so far plus one more.
    const int limit = kPageSize * m_currentPage + kPageSize;
    m_booksArray = db.queryBooks(0, limit);
    applyPagingRule(limit);
    // With no arguments queryBooks gives the count of stored books, not a list.
    m_totalBook = db.queryBooks();
    // Notifications can call this before the view is built, so the views are touched only once it
    // exists.
    if (isViewLoaded()) {
        updateTitle();
        // The footer tells whether a pull-up can still bring more books.
        updateTableView();
    }
}

void ZVRBookshelfViewController::getLocalBooks() {
    auto &db = ZVRDBAction::sharedDBAction();
    // Calling view() builds the view if needed, so the title label exists before updateTitle runs.
    view(); // the title lives in the view
    m_totalBook = db.queryBooks();
    updateTitle();
    // Unlike refreshBookShelf, this loads every stored book rather than the paged limit; the
    // paging rule still runs against the limit.
    m_booksArray = db.queryBooks(0, m_totalBook);
    applyPagingRule(kPageSize * m_currentPage + kPageSize);
}

void ZVRBookshelfViewController::updateTableView() {
    // The flag passed is whether every stored book is already in the list.
    m_tableView->reloadData(m_booksArray.size() >= m_totalBook);
}

void ZVRBookshelfViewController::startLoadMore() {
    // Counts loads in flight; finishLoadMore takes one off the count.
    ++m_loadingMore;
    // The worker only reads the store (which serialises its own statements); everything the
    // screen shows changes on the main thread. A screen that went in the meantime hears nothing.
    QPointer<ZVRBookshelfViewController> guard(this);
    // The global pool waits for its tasks when the program ends, so no read outlives the store.
    QThreadPool::globalInstance()->start([guard]() {
        auto &db = ZVRDBAction::sharedDBAction();
        const int total = db.queryBooks();
        // The whole shelf is read, so a load replaces the list rather than appending a page.
        const BookList books = db.queryBooks(0, total);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, total, books]() {
                if (guard)
                    guard->finishLoadMore(total, books);
            },
            Qt::QueuedConnection);
    });
}

void ZVRBookshelfViewController::finishLoadMore(int total, const BookList &books) {
    // The count and list from the worker replace the screen's own. The title, paging rule and
    // footer then follow the new list.
    --m_loadingMore;
    m_totalBook = total;
    m_booksArray = books;
    updateTitle();
    applyPagingRule(kPageSize * m_currentPage + kPageSize);
    updateTableView();
}

// ---------------------------------------------------------------------------------------------
// Table

int ZVRBookshelfViewController::numberOfSectionsInTableView(TableView *) {
    // Outside search and edit mode, section 0 is the head row and section 1 the grid. In either
    // mode only the grid section remains.
    return (m_isSearching || m_isEditeState) ? 1 : 2;
}

int ZVRBookshelfViewController::numberOfRowsInSection(TableView *, int section) {
    const int n = int(listInUse().size());
    if (n <= 6 && !m_footerHidden && m_tableView) {
        // A short shelf has nothing more to load; the footer stays away while the screen lives.
        m_footerHidden = true;
        setHidden(m_tableView->footerView(), true);
    }
    // An empty list still gets the store row while searching, so the user can go and find books.
    if (n == 0)
        return m_isSearching ? 1 : 0;
    // In the normal layout section 0 holds only the head row.
    if (section == 0 && !m_isEditeState && !m_isSearching)
        return 1;
    // The grid rows, plus the store row after them while searching.
    return rowsFor(n) + (m_isSearching ? 1 : 0);
}

qreal ZVRBookshelfViewController::heightForRowAtIndexPath(TableView *, const IndexPath &ip) {
    // The store row is the one right after the grid rows of the search results.
    if (m_isSearching && ip.row == rowsFor(int(m_searchArray.size())))
        return kStoreRowHeight;
    if (ip.section == 0 && !m_isEditeState && !m_isSearching)
        return kHeadRowHeight;
    return kGridRowHeight;
}

TableViewCell *ZVRBookshelfViewController::cellForRowAtIndexPath(TableView *tv,
                                                                 const IndexPath &ip) {
    const qreal width = frame(tv).width();
    // The head cell is made new each time rather than reused, so fillHeadRow always builds it from
    // the current shelf list.
    if (ip.section == 0 && !m_isEditeState && !m_isSearching) {
        auto *cell = new ZVRBookshelfTableCell();
        cell->setFrame(QRectF(0, 0, width, kHeadRowHeight));
        cell->setSelectionStyle(CellSelectionStyle::None);
        cell->setBookshelfViewController(this);
        cell->setIsEditeState(m_isEditeState);
        cell->setIsSearching(m_isSearching);
        cell->initTableViewCellContextWithBooks(m_booksArray, ip);
        auto *bg = new ImageView(Image::named(QStringLiteral("bookshelf_headBg.png")));
        bg->setFrame(QRectF(0, 0, platform::Screen::width(), kHeadRowHeight));
        // The background image goes in at index 0, behind the head view the cell has just added;
        // the step strip lies at y 140.
        insertSubviewAtIndex(cell, bg, 0);
        auto *step = new ImageView(Image::named(QStringLiteral("bookshelf_step.png")), cell);
        step->setFrame(QRectF(0, 140, 320, 10));
        return cell;
    }
    if (m_isSearching && ip.row == rowsFor(int(m_searchArray.size()))) {
        // The store cell's button is added only when the cell is created; a reused cell keeps the
        // button and its connection.
        TableViewCell *cell = tv->dequeueReusableCellWithIdentifier(kStoreCellIdentifier);
        if (!cell) {
            cell = new TableViewCell(kStoreCellIdentifier);
            cell->setBackgroundColor(Qt::transparent);
            cell->setSelectionStyle(CellSelectionStyle::None);
            auto *b = new Button(QRectF(120, 5, 80, 35), cell->contentView());
            b->setObjectName(QStringLiteral("goToBookStoreButton"));
            b->setTitle(QStringLiteral("去书城找书"));
            b->setTitleColor(Qt::blue);
            b->setTitleFont(Font::systemFont(14));
            connect(b, &Button::touchUpInside, this, [this]() { goToBookStore(); });
        }
        return cell;
    }
    // A row already on screen is refilled in its own cell, so its items stay in place. Otherwise a
    // reused grid cell or a new one is used.
    auto *cell = qobject_cast<ZVRBookshelfTableCell *>(tv->cellForRowAtIndexPath(ip));
    if (!cell)
        cell = qobject_cast<ZVRBookshelfTableCell *>(
            tv->dequeueReusableCellWithIdentifier(kGridCellIdentifier));
    if (!cell) {
        cell = new ZVRBookshelfTableCell(kGridCellIdentifier);
        // The divider is added once per new cell, at y 155 of the 165-high row.
        auto *line = new ImageView(Image::named(QStringLiteral("recommendLine.png")), cell);
        line->setFrame(QRectF(0, 155, 320, 3));
    }
    cell->setBackgroundColor(Qt::transparent);
    // The frame is set before the fill because the item frames are computed from it.
    cell->setFrame(QRectF(0, 0, width, 165));
    cell->setSelectionStyle(CellSelectionStyle::None);
    cell->setBookshelfViewController(this);
    cell->setIsEditeState(m_isEditeState);
    cell->setIsSearching(m_isSearching);
    cell->initTableViewCellContextWithBooks(listInUse(), ip);
    // Each item that shows a book is recorded under that book's id for setProgress. A later cell
    // for the same book replaces the entry; stale entries are checked in setProgress.
    for (ZVRBookshelfItemView *item : cell->itemViews())
        if (item->bookInfo())
            m_itemsByBook.insert(item->bookId(), item);
    return cell;
}

// Only shelf cells are kept; the store row's cell is skipped.
QList<ZVRBookshelfTableCell *> ZVRBookshelfViewController::visibleShelfCells() const {
    QList<ZVRBookshelfTableCell *> cells;
    if (!m_tableView)
        return cells;
    for (auto *c : m_tableView->visibleCells())
        if (auto *cell = qobject_cast<ZVRBookshelfTableCell *>(c))
            cells.append(cell);
    return cells;
}

ZVRBookshelfItemView *ZVRBookshelfViewController::itemViewForBook(qint64 bookId) const {
    // Returns the first visible item that shows the book, or null when none is on screen.
    for (auto *cell : visibleShelfCells())
        for (auto *item : cell->itemViews())
            if (item->bookId() == bookId)
                return item;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Scrolling: pull-up loading and the title bar's side buttons

void ZVRBookshelfViewController::scrollViewDidScroll(ScrollView *sv) {
    if (!sv->isDragging() && !sv->isDecelerating())
        return; // offsets set by the screen itself are no scrolling by the user
    // Dragging is passed on so the pull-to-refresh control can follow the pull.
    if (sv->isDragging())
        m_tableView->tableViewDidDragging();
    // The side buttons slide out of the way while the list moves.
    hideStoreAndHomeBtn(true);
}

void ZVRBookshelfViewController::scrollViewDidEndDragging(ScrollView *, bool willDecelerate) {
    // A pull that ends in the loading state starts a background load.
    if (m_tableView->tableViewDidEndDragging() == StateView::Loading)
        startLoadMore();
    // Without deceleration the scroll is already over, so the side buttons come back now;
    // otherwise scrollViewDidEndDecelerating brings them back.
    if (!willDecelerate)
        hideStoreAndHomeBtn(false);
}

void ZVRBookshelfViewController::scrollViewDidEndDecelerating(ScrollView *) {
    hideStoreAndHomeBtn(false);
}

void ZVRBookshelfViewController::hideStoreAndHomeBtn(bool hide) {
    // The store button's x gives the current position, and a value below 0 means hidden. Example:
    // hiding moves the store button from 8 to -17 and the home button from 284 to 309. The check
    // then stops later scroll events from moving them again.
    const qreal x = frame(m_storeButton).x();
    if (hide ? x < 0 : x >= 0)
        return;
    const qreal d = hide ? -25 : 25;
    Animation::animate(0.2, [&]() {
        moveBy(m_storeButton, d, 0);
        moveBy(m_storeLabel, d, 0);
        moveBy(m_homeButton, -d, 0);
        moveBy(m_homeLabel, -d, 0);
    });
}

// ---------------------------------------------------------------------------------------------
// Search

void ZVRBookshelfViewController::searchBarTextDidBeginEditing(SearchBar *sb) {
    const Qt::FocusReason reason = sb->textField()->editingReason();
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
        return; // the search begins when a letter is typed
    beginSearchMode(sb);
}

void ZVRBookshelfViewController::beginSearchMode(SearchBar *sb) {
    // The cancel button is restyled on each call. Its label is made once and refitted to the
    // button's bounds each time.
    sb->setShowsCancelButton(true);
    Button *cancel = sb->cancelButton();
    if (cancel) {
        cancel->setBackgroundImage(Image::named(QStringLiteral("cancelBtn.png")));
        cancel->setTitle(QString());
        if (!m_searchCancelLabel) {
            m_searchCancelLabel = new Label(cancel);
            m_searchCancelLabel->setObjectName(QStringLiteral("searchCancelLabel"));
            m_searchCancelLabel->setText(QStringLiteral("取消"));
            m_searchCancelLabel->setFont(Font::systemFont(12));
            m_searchCancelLabel->setTextColor(rgb(77, 77, 77));
            m_searchCancelLabel->setTextAlignment(Qt::AlignHCenter);
            m_searchCancelLabel->setBackgroundColor(Qt::transparent);
        }
        m_searchCancelLabel->setFrame(bounds(cancel));
    }
    // A second begin, such as a click after typing has already started the search, keeps the
    // current results.
    if (!m_isSearching)
        beginSearching();
}

void ZVRBookshelfViewController::searchBarTextDidChange(SearchBar *sb, const QString &text) {
    // Here a Tab-focused field starts the search, on the first text typed while the field has
    // keyboard focus.
    if (!m_isSearching && !text.isEmpty() && KeyboardFocus::hasKeyboard(sb->textField()))
        beginSearchMode(sb);
    if (m_isSearching)
        filterSearch(text);
}

void ZVRBookshelfViewController::searchBarCancelButtonClicked(SearchBar *sb) {
    // The text is cleared before endSearching, so the bar is empty for the next search.
    sb->setText(QString());
    sb->setShowsCancelButton(false);
    sb->resignFirstResponder();
    endSearching();
}

void ZVRBookshelfViewController::beginSearching() {
    m_isSearching = true;
    // The search starts with the whole shelf list as its results, before any text filters it.
    m_searchArray = m_booksArray;
    m_tableView->reloadData();
    setHidden(m_navView, true);
    // The title bar is hidden and the table takes the full screen from y 0.
    m_tableView->setFrame(QRectF(0, 0, 320, screenHeight()));
    // The search bar comes into sight at the top while the user searches.
    m_tableView->setContentOffset(QPointF(0, 0));
}

void ZVRBookshelfViewController::filterSearch(const QString &text) {
    // Matching is a lower-cased substring test on either title. Empty text matches every book,
    // since every string contains the empty string.
    const QString wanted = text.toLower();
    m_searchArray.clear();
    for (const auto &book : std::as_const(m_booksArray)) {
        if (!book)
            continue;
        if (book->bookChineseTitle.toLower().contains(wanted) ||
            book->bookEnglishTitle.toLower().contains(wanted))
            m_searchArray.append(book);
    }
    m_tableView->reloadData();
}

void ZVRBookshelfViewController::endSearching() {
    m_isSearching = false;
    m_tableView->reloadData();
    setHidden(m_navView, false);
    // The table comes back below the title bar, 44 points shorter than the screen.
    m_tableView->setFrame(QRectF(0, 44, 320, screenHeight() - 44));
}

// ---------------------------------------------------------------------------------------------
// Edit mode and deletion

void ZVRBookshelfViewController::editeButtonPressed() {
    // Delete stays disabled until a book is marked. Store, home and back are out of reach while
    // editing.
    m_deleteButton->setEnabled(false);
    setHidden(m_titleLabel, true);
    m_storeButton->setEnabled(false);
    m_homeButton->setEnabled(false);
    setHidden(m_backButton, true);
    m_isEditeState = true;
    setHidden(m_cancelButton, false);
    setHidden(m_deleteButton, false);
    QPointer<ZVRBookshelfViewController> guard(this);
    // The table first slides up 150 points. The completion then moves it down 106, a net 44, from
    // y 44 to y 0.
    Animation::animate(
        kEditAnimationSeconds, [this]() { moveBy(m_tableView, 0, -150); },
        [guard](bool) {
            // The completion can run after the screen is gone, so it checks the guard and the
            // table first.
            if (!guard || !guard->m_tableView)
                return;
            moveBy(guard->m_tableView, 0, 106);
            // The bar goes but its place stays, so the grid starts below the title bar.
            setHidden(guard->m_searchBar, true);
            guard->m_tableView->setContentOffset(QPointF(0, 0));
            guard->m_tableView->reloadData();
        });
}

void ZVRBookshelfViewController::cancelButtonPressed() {
    setHidden(m_titleLabel, false);
    m_storeButton->setEnabled(true);
    m_homeButton->setEnabled(true);
    setHidden(m_backButton, false);
    m_isEditeState = false;
    m_totalDelete = 0;
    m_deleteArray.clear();
    setHidden(m_cancelButton, true);
    setHidden(m_deleteButton, true);
    // The table is reloaded in the normal layout first. It then jumps up 150 and slides down 194,
    // a net 44, from y 0 back to y 44.
    m_tableView->reloadData();
    moveBy(m_tableView, 0, -150);
    Animation::animate(kEditAnimationSeconds, [this]() {
        moveBy(m_tableView, 0, 194);
        setHidden(m_searchBar, false);
        m_tableView->setContentOffset(QPointF(0, 44));
    });
}

void ZVRBookshelfViewController::updateDeleteButton(const platform::Notification &n) {
    // The notification carries a map. Its "string" entry is "YES" when a book is marked and
    // anything else when it is unmarked; "bookId" names the book.
    const QVariantMap info = n.object.toMap();
    const bool select = info.value(QStringLiteral("string")).toString() == QLatin1String("YES");
    const qint64 bookId = info.value(QStringLiteral("bookId")).toLongLong();
    if (select) {
        // Marking raises the count and adds the shelf's record once. Unmarking drops every record
        // with that id and lowers the count, but never below 0.
        ++m_totalDelete;
        for (const auto &book : std::as_const(m_booksArray))
            if (book && book->bookId == bookId && !m_deleteArray.contains(book))
                m_deleteArray.append(book);
    } else {
        m_deleteArray.removeIf([bookId](const BookPtr &b) { return b && b->bookId == bookId; });
        m_totalDelete = qMax(0, m_totalDelete - 1);
    }
    m_deleteButton->setEnabled(m_totalDelete >= 1);
}

bool ZVRBookshelfViewController::isBookSelectedToDelete(qint64 bookId) {
    // Books are matched by id, so a reloaded record of a marked book still counts as marked.
    for (const auto &book : std::as_const(m_deleteArray))
        if (book && book->bookId == bookId)
            return true;
    return false;
}

void ZVRBookshelfViewController::bookCoverViewWillChangeEditeState(bool editeState) {
    // Only the flag changes here, and the event bus tells the items; the title bar and the table
    // layout are left as they are.
    m_isEditeState = editeState;
    ZVREventManager::FireEvent(editeState ? ZVREventManager::BookShelfEnteryEditeStateEvent
                                          : ZVREventManager::BookShelfExitEditeStateEvent);
}

void ZVRBookshelfViewController::showMenu() {
    // The menu is made once and reused.
    if (!m_menu) {
        m_menu = new ZVRButtonMenuViewController(
            {QStringLiteral("删除所选图书"), QStringLiteral("取消")}, this);
        m_menu->setDelegate(this);
    }
    m_menu->showInView(view());
}

void ZVRBookshelfViewController::removeBookCompletely(const ZVRBook &book) {
    const qint64 bookId = book.bookId;
    auto &manager = ZVRDownloadManager::share();
    // The stored state counts: the shelf's copy of the record may be older.
    int state = book.bookDownload ? book.bookDownload->downloadState : 0;
    // Example: if the shelf's copy holds an older state but the stored record says downloading,
    // the download is stopped.
    if (auto stored = ZVRDBAction::sharedDBAction().queryBookByID(bookId);
        stored && stored->bookDownload)
        state = stored->bookDownload->downloadState;
    // A book counts as downloading when its state says so or when it is the manager's current
    // download.
    const bool downloading =
        state == ZVRDownloadManager::kStateDownloading || manager.downloadingBookID() == bookId;
    // Work on the book stops before its files are removed. For an unpacking book, every unpacking
    // task stops.
    if (downloading)
        manager.stopDownloadingBook(bookId);
    else if (state == kStateUnpacking)
        manager.stopAllUnzipingBook();
    ZVRFileManager::removeBookTempPartFile(bookId);
    // Bookmarks, reading states, the record, server states of books gone, and the book's folder.
    if (!ZVRCommon::deleteBookData(bookId))
        ZVRLOG(QStringLiteral("book %1 was not deleted completely").arg(bookId));
    // The queue that was stopped starts again afterwards, so the other books carry on.
    if (downloading)
        manager.startDownloadTopTask();
    else if (state == kStateUnpacking)
        manager.startUnzipTask();
}

void ZVRBookshelfViewController::bookCoverViewWillRemove(const BookPtr &book) {
    if (!book)
        return;
    const qint64 bookId = book->bookId;
    removeBookCompletely(*book);
    // Only the first shelf entry with this id is removed.
    for (int i = 0; i < m_booksArray.size(); ++i) {
        if (m_booksArray[i] && m_booksArray[i]->bookId == bookId) {
            m_booksArray.removeAt(i);
            break;
        }
    }
    // A deleted book can no longer be selected.
    const qsizetype before = m_deleteArray.size();
    m_deleteArray.removeIf([bookId](const BookPtr &b) { return b && b->bookId == bookId; });
    // The count is reset to the selection's size only when the deleted book was selected.
    if (m_deleteArray.size() != before) {
        m_totalDelete = int(m_deleteArray.size());
        m_deleteButton->setEnabled(m_totalDelete >= 1);
    }
    // The total is read back from the store after the removal.
    m_totalBook = ZVRDBAction::sharedDBAction().queryBooks();
    updateTitle();
    m_tableView->reloadData();
}

void ZVRBookshelfViewController::buttonMenuViewController(ZVRButtonMenuViewController *menu,
                                                          unsigned index) {
    if (menu)
        menu->hide();
    // Index 1 deletes the selection; any other index clears it.
    if (index == 1) {
        // The selection is copied, since the loop and the notifications it sets off change the
        // screen's lists.
        const BookList selected = m_deleteArray;
        for (const auto &chosen : selected) {
            if (!chosen)
                continue;
            BookPtr onShelf;
            for (int i = 0; i < m_booksArray.size(); ++i) {
                if (m_booksArray[i] && m_booksArray[i]->bookId == chosen->bookId) {
                    // The book is taken off the list before it is removed, so a book listed twice
                    // in the selection is handled once.
                    onShelf = m_booksArray.takeAt(i);
                    break;
                }
            }
            if (!onShelf)
                continue; // no longer on the shelf
            removeBookCompletely(*onShelf);
            // Stopping a download redraws the shelf from the store; the book goes from it too.
            m_booksArray.removeIf(
                [id = onShelf->bookId](const BookPtr &b) { return b && b->bookId == id; });
        }
        // Afterwards the count, the selection and the delete button are reset, and the whole shelf
        // is reloaded from the store.
        m_totalBook = ZVRDBAction::sharedDBAction().queryBooks();
        updateTitle();
        m_deleteArray.clear();
        m_totalDelete = 0;
        m_deleteButton->setEnabled(false);
        getLocalBooks();
        m_tableView->reloadData();
        return;
    }
    m_deleteArray.clear();
    m_totalDelete = 0;
    m_deleteButton->setEnabled(false);
    // The items drop their marks, so what they show matches the empty selection.
    m_tableView->reloadData();
}

// A cancelled menu keeps the selection as it is.
void ZVRBookshelfViewController::buttonMenuViewControllerDidCancel(
    ZVRButtonMenuViewController *menu) {
    if (menu)
        menu->hide();
}

// ---------------------------------------------------------------------------------------------
// Leaving

void ZVRBookshelfViewController::backButtonPressed() {
    // Leaving is left to the observers of exitBookshelf; the store button posts the same name with
    // a tab entry of 10.
    platform::NotificationCenter::defaultCenter().post(kExitBookshelf);
}

void ZVRBookshelfViewController::storeButtonPressed() {
    platform::NotificationCenter::defaultCenter().post(
        kExitBookshelf, QVariant(), QVariantMap{{QStringLiteral("tab"), QString::number(10)}});
}

void ZVRBookshelfViewController::homeButtonPressed() {
    platform::NotificationCenter::defaultCenter().post(kGoHomeView);
}

// The store row's button acts as the title bar's store button.
void ZVRBookshelfViewController::goToBookStore() {
    storeButtonPressed();
}

// ---------------------------------------------------------------------------------------------
// Download progress and the account's reading states

void ZVRBookshelfViewController::setProgress(qint64 bookId, qint64 bytesReceived,
                                             qint64 bytesExpected) {
    if (m_booksArray.isEmpty() || !m_tableView)
        return;
    // The item last given this book, while it still shows it in a row on screen (a cell out of
    // sight waits hidden for reuse, and its item may show another book by now).
    ZVRBookshelfItemView *item = m_itemsByBook.value(bookId);
    if (!item || item->bookId() != bookId || !item->isVisibleTo(m_tableView))
        return;
    item->setProgress(bytesReceived, bytesExpected);
}

void ZVRBookshelfViewController::queryReadingStates() {
    if (ZVRCheckNetwork::curNetworkStatus() == 0)
        return;
    // The service is made once and owned by the screen. It gets the screen as delegate again on
    // each call, since viewWillDisappear clears it.
    if (!m_congradientService)
        m_congradientService = new ZVRCongradientUserInfoService(this);
    m_congradientService->setDelegate(this);
    m_congradientService->getCongradientByStartNumber(1, 0);
}

void ZVRBookshelfViewController::requestDidSuccess(const std::shared_ptr<ZVRBookStateList> &list) {
    // Any progress HUD on the view is removed, whatever the answer holds.
    ProgressHUD::hideAllHUDsForView(view());
    if (!list)
        return;
    auto &db = ZVRDBAction::sharedDBAction();
    for (const auto &entry : list->bookStateList) {
        if (!entry || !entry->book)
            continue;
        // Only states of books already in the store are saved, matched by server id.
        if (db.queryBookByServerID(entry->book->bookServerId))
            db.saveServerBookState(*entry);
    }
    // The table is reloaded so the rows are rebuilt from the updated store.
    m_tableView->reloadData();
}

void ZVRBookshelfViewController::requestDidFailed(const std::shared_ptr<ZVRBookStateList> &) {
    // A failure only removes the HUD; the store keeps the states it has.
    ProgressHUD::hideAllHUDsForView(view());
}

/*
 * Runs one category screen as a view over ZVRSubCatalogModel. The constructor wires the model's
 * signals to view updates. viewDidLoad builds the bar, the table, the header with its search bar
 * and notice, the waiting overlay and the keyboard grid helper, and only then starts the model.
 * Books flow from the model into rows through cellForRowAtIndexPath. Search input, drags, cancel
 * and tile taps go back to the model, which answers with signals such as headerChanged,
 * topInsetChanged and panelShownChanged. Views are held through QPointer, so a signal after
 * deletion finds null, and most handlers return early before the view is built.
 */
#include "Views/Store/ZVRSubCatalogViewController.h"

#include "Models/ZVRBook.h"
#include "Platform/ui/ActivityIndicatorView.h"
#include "Platform/ui/Animation.h"
#include "Platform/ui/Font.h"
#include "Platform/ui/GestureRecognizer.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/TabOrder.h"
#include "Views/Store/Tabbar/ALTabBarController.h"
#include "Views/Store/ZVRBookDetailViewController.h"
#include "Views/Store/ZVRCatalogFooter.h"
#include "Views/Store/ZVRCatalogGridKeys.h"
#include "Views/Store/ZVRSubCatalogBookItemCell.h"

using namespace platform::ui;

ZVRSubCatalogViewController::ZVRSubCatalogViewController(QObject *parent)
    : ViewController(parent), m_model(new ZVRSubCatalogModel(this)) {
    setObjectName(QStringLiteral("ZVRSubCatalogViewController"));
    connect(m_model, &ZVRSubCatalogModel::waitingChanged, this, [this](bool waiting) {
        // The signal can come before viewDidLoad has made the overlay; createWaitingView reads
        // isWaiting later to catch up.
        if (!m_waitingView)
            return;
        setHidden(m_waitingView, !waiting);
        if (waiting)
            bringSubviewToFront(m_waitingView);
    });
    connect(m_model, &ZVRSubCatalogModel::booksChanged, this, [this] {
        if (m_tableView)
            m_tableView->reloadData();
    });
    connect(m_model, &ZVRSubCatalogModel::headerChanged, this,
            &ZVRSubCatalogViewController::showHeader);
    connect(m_model, &ZVRSubCatalogModel::loadingMoreChanged, this, [this](bool loading) {
        updateFooter();
        // When a page load ends, the grid keys helper is told, so keyboard movement waiting on the
        // next page can go on.
        if (!loading && m_gridKeys)
            m_gridKeys->pageEnded();
    });
    // At the end of a drag the new inset applies at once, so that the table's own bounce
    // settles against it (and reveals the search bar); otherwise it moves in 0.2 s.
    connect(m_model, &ZVRSubCatalogModel::topInsetChanged, this, [this](qreal inset) {
        if (m_endingDrag) {
            // m_endingDrag is true only inside scrollViewDidEndDragging, so this branch runs only
            // for a change the model makes synchronously while handling the drag.
            QMarginsF m = m_tableView->contentInset();
            m.setTop(inset);
            m_tableView->setContentInset(m);
        } else {
            setTopInset(inset, true);
        }
    });
    connect(m_model, &ZVRSubCatalogModel::panelShownChanged, this,
            &ZVRSubCatalogViewController::showPanel);
    connect(m_model, &ZVRSubCatalogModel::searchBarReset, this, [this](bool emptied) {
        if (!m_searchBar)
            return;
        // emptied decides whether the text is cleared too; the bar gives up keyboard focus in both
        // cases.
        if (emptied)
            m_searchBar->setText(QString());
        m_searchBar->resignFirstResponder();
    });
}

ZVRSubCatalogViewController::~ZVRSubCatalogViewController() {
    // Runs while the panel may still exist, so the panel keeps no delegate pointer to a controller
    // being destroyed.
    if (m_searchPanel)
        m_searchPanel->setDelegate(nullptr);
}

void ZVRSubCatalogViewController::viewDidLoad() {
    // Tab goes through the screen as a person reads it.
    platform::ui::setTabOrderFollowsLayout(view());
    // Everything is built only once the view exists, since each builder reads the view's bounds.
    initDataAndView();
}

void ZVRSubCatalogViewController::initDataAndView() {
    QWidget *v = view();
    const QRectF b = bounds(v);
    // The bar is a fixed 44 high at the top; the table starts at y = 44, and the resize handler
    // keeps that split.
    m_navigationBar = new ZVRNavigationBar(QRectF(0, 0, b.width(), 44), v);
    m_navigationBar->titleLabel()->setText(m_model->title());
    m_navigationBar->titleLabel()->setAdjustsFontSizeToFitWidth(true);
    // A long category title shrinks to half its font size before it is cut.
    m_navigationBar->titleLabel()->setMinimumScaleFactor(0.5);
    m_navigationBar->setDelegate(this);

    m_tableView = new TableView(QRectF(0, 44, b.width(), b.height() - 44), v);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    auto *background = new ImageView(Image::named(QStringLiteral("recommendBg.png")));
    m_tableView->setBackgroundView(background);
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    m_tableView->setRowHeight(kRowHeight);
    m_tableView->setSeparatorStyle(SeparatorStyle::None);
    m_tableView->setShowsVerticalScrollIndicator(false);
    // Rows are not selectable; each tile handles its own taps.
    m_tableView->setAllowsSelection(false);
    // The helper reads the book count and asks for more pages through these callbacks, so it sees
    // the model's current list rather than a copy.
    m_gridKeys = new ZVRCatalogGridKeys(
        m_tableView, kRowHeight, [this] { return m_model->books().size(); },
        [this] { return m_model->loadMoreByKeys(); }, this);
    // On each resize the table, the overlay and a shown panel are fitted again; showPanel(true)
    // recomputes the panel's top from the header's current place.
    onResize(v, this, [this, v] {
        const QRectF r = bounds(v);
        if (m_tableView)
            setFrame(m_tableView, QRectF(0, 44, r.width(), r.height() - 44));
        if (m_waitingView)
            setFrame(m_waitingView, r);
        if (m_searchPanel && m_model->isPanelShown())
            showPanel(true);
    });

    createTableHeader();
    // Starts in the short form: the search bar alone, 40 high, without the notice.
    tableHeaderShowNoResult(false);
    // The search bar waits above the first row until a drag reveals it.
    setTopInset(m_model->topInset(), false);
    // Made after the table, so as a later sibling it lies above it.
    createWaitingView();

    // A rightward swipe anywhere on the view goes back, as the bar's back button does.
    new SwipeGestureRecognizer(
        v, [this](GestureRecognizer *) { back(); }, SwipeGestureRecognizer::Right);
    // The model starts last, after every view its signals touch exists.
    m_model->initDataAndView();
}

void ZVRSubCatalogViewController::createTableHeader() {
    const qreal w = bounds(view()).width();
    // Made at full height with the notice; tableHeaderShowNoResult shrinks it to 40 when the
    // notice is hidden.
    auto *header = new View(QRectF(0, 0, w, kHeaderWithNoticeHeight));
    header->setObjectName(QStringLiteral("tableHeader"));
    header->setBackgroundColor(Qt::transparent);

    // The bar fills the top 40 points, matching kHeaderHeight.
    m_searchBar = new SearchBar(QRectF(0, 0, w, 40), header);
    m_searchBar->setObjectName(QStringLiteral("searchBar"));
    m_searchBar->setDelegate(this);
    m_searchBar->setBackgroundImage(Image::named(QStringLiteral("searchboxbg.png")));
    setShadow(m_searchBar, Qt::black, QPointF(0, 1), 2, 0.2);
    m_searchBar->textField()->setFont(Font::systemFont(12));
    m_searchBar->textField()->setTextColor(rgb(102, 102, 102));
    // The bar keeps room for its cancel button, whose place our own button takes.
    m_searchBar->setShowsCancelButton(true);
    m_searchBar->cancelButton()->hide();
    const QSizeF cancelSize = m_searchBar->cancelButton()->size();
    // The replacement takes the hidden button's size; its x of 263 is fixed, not derived from the
    // bar's width.
    m_cancelButton = new Button(QRectF(QPointF(263, 5), cancelSize), m_searchBar);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setBackgroundImage(Image::named(QStringLiteral("cancelBtn.png")));
    auto *cancelLabel = new Label(QRectF(QPointF(0, 0), cancelSize), m_cancelButton);
    cancelLabel->setText(QStringLiteral("取消"));
    cancelLabel->setTextColor(rgb(77, 77, 77));
    cancelLabel->setFont(Font::systemFont(12));
    cancelLabel->setTextAlignment(Qt::AlignHCenter);
    // The label lets clicks through, so they land on the button beneath it.
    cancelLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Goes through the SearchBarDelegate method, so the model sees the same cancel from either
    // button.
    connect(m_cancelButton, &Button::touchUpInside, this,
            [this] { searchBarCancelButtonClicked(m_searchBar); });
    m_cancelButton->raise();

    // The notice takes the 53 points under the bar: 40 + 53 = 93, which is
    // kHeaderWithNoticeHeight.
    m_noResultView = new View(QRectF(0, 40, w, 53), header);
    m_noResultView->setObjectName(QStringLiteral("noResultView"));
    const auto noticeLine = [this, w](qreal y, const QString &text, const QString &name) {
        auto *l = new Label(QRectF(20, y, w - 40, 20), m_noResultView);
        l->setObjectName(name);
        l->setText(text);
        l->setTextAlignment(Qt::AlignHCenter);
        l->setTextColor(rgb(128, 128, 128));
        l->setFont(Font::systemFont(10));
    };
    noticeLine(10, QStringLiteral("非常抱歉..."), QStringLiteral("noResultTitle"));
    // The second line's text is read from the model once, when the header is built.
    noticeLine(25, m_model->noResultText(), QStringLiteral("noResultText"));
    auto *rule = new ImageView(Image::named(QStringLiteral("bookDetailLine.png")), m_noResultView);
    // A one-point rule at y = 50, near the notice's bottom edge.
    rule->setFrame(QRectF(0, 50, w, 1));
    setHidden(m_noResultView, true);
    // Stored last; while m_header is null, tableHeaderShowNoResult reads it as a header still to
    // be built.
    m_header = header;
}

void ZVRSubCatalogViewController::tableHeaderShowNoResult(bool show) {
    // The header is set on the table, so before viewDidLoad this does nothing.
    if (!m_tableView)
        return;
    // Rebuilds the header once the QPointer has gone null.
    if (!m_header)
        createTableHeader();
    // Switching back to a search header removes the empty-category label that the None case added.
    if (m_emptyLabel) {
        removeFromSuperview(m_emptyLabel);
        m_emptyLabel = nullptr;
    }
    // Example: with the notice the header is 93 high; without it, 40, the search bar alone.
    setFrame(m_header, QRectF(0, 0, bounds(m_tableView).width(),
                              show ? kHeaderWithNoticeHeight : kHeaderHeight));
    setHidden(m_noResultView, !show);
    // Assigned again after the frame change so the table picks up the new height.
    m_tableView->setTableHeaderView(m_header);
}

void ZVRSubCatalogViewController::showHeader(ZVRSubCatalogModel::Header header) {
    if (!m_tableView)
        return;
    switch (header) {
    case ZVRSubCatalogModel::Header::SearchBar:
        tableHeaderShowNoResult(false);
        break;
    case ZVRSubCatalogModel::Header::SearchBarNoResult:
        tableHeaderShowNoResult(true);
        break;
    case ZVRSubCatalogModel::Header::None: {
        m_tableView->setTableHeaderView(nullptr); // the header goes with its search bar
        // Made once; a repeated None keeps the same label.
        if (!m_emptyLabel) {
            // Placed inside the table at y = 60, not in the header, so it still shows with no
            // header set.
            m_emptyLabel = new Label(QRectF(0, 60, bounds(m_tableView).width(), 40), m_tableView);
            m_emptyLabel->setObjectName(QStringLiteral("emptyLabel"));
            m_emptyLabel->setText(QStringLiteral("该分类下没有数据。"));
            m_emptyLabel->setTextColor(rgb(26, 26, 26));
            m_emptyLabel->setFont(Font::fontWithName(QStringLiteral("Helvetica"), 12));
            m_emptyLabel->setTextAlignment(Qt::AlignHCenter);
            m_emptyLabel->setAdjustsFontSizeToFitWidth(true);
            m_emptyLabel->show();
            m_emptyLabel->raise();
        }
        // With no search bar there is nothing to hide above the first row, so the inset drops to 0
        // and the table scrolls to its top.
        setTopInset(0, false);
        break;
    }
    }
}

void ZVRSubCatalogViewController::createWaitingView() {
    auto *waiting = new View(bounds(view()), view());
    waiting->setObjectName(QStringLiteral("waitingView"));
    waiting->setBackgroundColor(QColor(128, 128, 128, 128));
    auto *spinner = new ActivityIndicatorView(ActivityIndicatorView::Style::WhiteLarge, waiting);
    spinner->setObjectName(QStringLiteral("waitingIndicator"));
    const QRectF b = bounds(view());
    // A 37-point spinner, centred by subtracting about half its side; on a 320 × 480 view it sits
    // at (142, 222).
    setFrame(spinner, QRectF(b.width() / 2 - 18, b.height() / 2 - 18, 37, 37));
    spinner->startAnimating();
    // Recentres the spinner when the overlay is resized along with the view.
    onResize(waiting, spinner, [waiting, spinner] {
        const QRectF r = bounds(waiting);
        setFrame(spinner, QRectF(r.width() / 2 - 18, r.height() / 2 - 18, 37, 37));
    });
    m_waitingView = waiting;
    // Catches up with any waiting state the model set before the overlay existed.
    setHidden(waiting, !m_model->isWaiting());
}

void ZVRSubCatalogViewController::setTopInset(qreal inset, bool animated) {
    if (!m_tableView)
        return;
    // The lambda checks a QPointer, so it skips a table deleted before it runs.
    QPointer<TableView> table = m_tableView;
    const auto apply = [table, inset] {
        if (!table)
            return;
        QMarginsF m = table->contentInset();
        // Only the top inset changes; the other margins keep their values.
        m.setTop(inset);
        table->setContentInset(m);
    };
    if (animated) {
        Animation::animate(0.2, apply);
    } else {
        apply();
        // An instant change also scrolls to the minimum offset, so the new inset shows at once at
        // the top.
        m_tableView->setContentOffset(m_tableView->minimumOffset());
    }
}

void ZVRSubCatalogViewController::updateFooter() {
    // The footer shows whether a page is loading and whether more pages remain.
    ZVRCatalogFooter::update(m_tableView, m_model->isLoadingMore(), m_model->hasMore());
}

void ZVRSubCatalogViewController::showPanel(bool shown) {
    if (!m_tableView)
        return;
    // While the panel shows, the table neither scrolls nor bounces, so the rows under the panel
    // stay still.
    m_tableView->setBounces(!shown);
    m_tableView->setScrollEnabled(!shown);
    if (!shown) {
        // Hiding never creates the panel or loads its view.
        if (m_searchPanel && m_searchPanel->isViewLoaded())
            setHidden(m_searchPanel->view(), true);
        return;
    }
    if (!m_searchPanel) {
        // Built on first show and kept; later shows reuse it.
        m_searchPanel = new ZVRCatalogSearchViewController(m_model->searchPanel(), this);
        addChildViewController(m_searchPanel);
    }
    m_searchPanel->setDelegate(this);
    // The panel lies over the rows, right below the header with its notice.
    QWidget *v = view();
    qreal top = 44 + kHeaderWithNoticeHeight;
    if (m_header)
        top = convertRect(bounds(m_header), m_header, v).bottom();
    // The panel never goes above the navigation bar, even when the header is scrolled out of
    // sight.
    top = qMax<qreal>(44, top);
    QWidget *panel = m_searchPanel->view();
    if (panel->parentWidget() != v)
        addSubview(v, panel);
    setFrame(panel, QRectF(0, top, bounds(v).width(), bounds(v).height() - top));
    setHidden(panel, false);
    panel->raise();
    // The waiting overlay stays above the panel while a load runs.
    if (m_waitingView && m_model->isWaiting())
        m_waitingView->raise();
}

void ZVRSubCatalogViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // This screen draws its own navigation bar, so the stack's bar is hidden each time it appears.
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(true);
}

void ZVRSubCatalogViewController::back() {
    // Pops only when this screen is on top, so a swipe or back press after another screen was
    // pushed does nothing.
    if (auto *nav = navigationController(); nav && nav->topViewController() == this)
        nav->popViewController(true);
}

int ZVRSubCatalogViewController::numberOfRowsInSection(TableView *, int) {
    return ZVRCatalogGrid::rowCount(m_model->books().size());
}

TableViewCell *ZVRSubCatalogViewController::cellForRowAtIndexPath(TableView *tv,
                                                                  const IndexPath &ip) {
    // The dequeued cell may be null or of another type; qobject_cast turns both cases into
    // building a new cell.
    auto *cell = qobject_cast<ZVRSubCatalogBookItemCell *>(
        tv->dequeueReusableCellWithIdentifier(ZVRSubCatalogBookItemCell::kReuseIdentifier));
    if (!cell)
        cell = new ZVRSubCatalogBookItemCell();
    // Sized before filling, since the tiles are placed inside the cell's frame.
    setFrame(cell, QRectF(0, 0, bounds(tv).width(), kRowHeight));
    // Passes the whole list; the cell itself picks books 3 × row to 3 × row + 2.
    cell->initTableViewCellContextWithBooks(m_model->books(), ip.row, this);
    return cell;
}

qreal ZVRSubCatalogViewController::heightForRowAtIndexPath(TableView *, const IndexPath &) {
    return kRowHeight;
}

void ZVRSubCatalogViewController::scrollViewDidEndDragging(ScrollView *sv, bool) {
    // Flags the drag so that a topInsetChanged emitted during the model call sets the inset
    // without animation.
    m_endingDrag = sv == m_tableView;
    // The model gets the offset, the content height and the visible height, and decides from them
    // what the drag means.
    m_model->scrollViewDidEndDragging(sv->contentOffset().y(), sv->contentSize().height(),
                                      sv->height());
    // Cleared right after, so later inset changes animate again.
    m_endingDrag = false;
}

void ZVRSubCatalogViewController::searchBarTextDidChange(SearchBar *, const QString &text) {
    m_model->setSearchText(text);
}

void ZVRSubCatalogViewController::searchBarSearchButtonClicked(SearchBar *sb) {
    // A null bar searches with empty text.
    m_model->searchBarSearchButtonClicked(sb ? sb->text() : QString());
}

void ZVRSubCatalogViewController::searchBarCancelButtonClicked(SearchBar *) {
    m_model->searchBarCancelButtonClicked();
}

void ZVRSubCatalogViewController::openBookDetail(ZVRSubCatalogBookItemView *tile) {
    auto *nav = navigationController();
    // Nothing opens for an empty tile or when this screen is outside a navigation stack.
    if (!tile || !tile->book() || !nav)
        return;
    // Hides the bottom bar for the pushed screen, and also hides the store's own tab bar when the
    // tab controller is ALTabBarController.
    setHidesBottomBarWhenPushed(true);
    if (auto *store = qobject_cast<ALTabBarController *>(tabBarController()))
        store->setTabBarHidden(true);
    auto *detail = new ZVRBookDetailViewController();
    detail->setBook(tile->book());
    nav->pushViewController(detail, true);
}

void ZVRSubCatalogViewController::touchedImage(ZVRSubCatalogBookItemView *tile) {
    openBookDetail(tile);
}

void ZVRSubCatalogViewController::finishedSearch() {
    // The model decides whether the panel shows (panelShownChanged).
}

void ZVRSubCatalogViewController::goBookDetail(ZVRSubCatalogBookItemView *tile) {
    // Tiles in the search panel open a book's detail page the same way grid tiles do.
    openBookDetail(tile);
}

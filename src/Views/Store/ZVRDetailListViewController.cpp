/*
 * Shows one list of store books held by a ZVRBookListModel and keeps the table in step with it
 * through the model's signals. The constructor connects loading to the progress HUD, book changes
 * to a table reload, loading-more changes to the footer and offline changes to the notice.
 * viewDidLoad builds the view and starts the model only after every view the signal handlers touch
 * exists. Rows are read from the model by index, and each finished drag passes the scroll geometry
 * to the model, which decides whether another page is fetched.
 */
#include "Views/Store/ZVRDetailListViewController.h"

#include "Models/ZVRBook.h"
#include "Platform/ui/ActivityIndicatorView.h"
#include "Platform/ui/Font.h"
#include "Platform/ui/GestureRecognizer.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/ProgressHUD.h"
#include "Platform/ui/TabOrder.h"
#include "Views/Common/ZVRNetworkNotice.h"
#include "Views/Store/Tabbar/ALTabBarController.h"
#include "Views/Store/ZVRBookDetailViewController.h"
#include "Views/Store/ZVRDetailListCell.h"

using namespace platform::ui;

ZVRDetailListViewController::ZVRDetailListViewController(QObject *parent)
    : ViewController(parent), m_model(new ZVRBookListModel(this)) {
    setObjectName(QStringLiteral("ZVRDetailListViewController"));
    connect(m_model, &ZVRBookListModel::offlineChanged, this,
            &ZVRDetailListViewController::showOffline);
    // The model can report before the view exists; the guard keeps the handler from creating the
    // view just to show a HUD on it.
    connect(m_model, &ZVRBookListModel::firstPageLoadingChanged, this, [this](bool loading) {
        if (!isViewLoaded())
            return;
        if (loading) {
            // The table is raised over its sibling views before the HUD is added to the
            // controller's view.
            bringSubviewToFront(m_tableview);
            ProgressHUD::showHUDAddedTo(view());
        } else {
            ProgressHUD::hideAllHUDsForView(view());
        }
    });
    // m_tableview stays null until viewDidLoad, so changes reported before then are dropped here;
    // the new table reads the model's rows itself.
    connect(m_model, &ZVRBookListModel::booksChanged, this, [this] {
        if (m_tableview)
            m_tableview->reloadData();
    });
    connect(m_model, &ZVRBookListModel::loadingMoreChanged, this,
            &ZVRDetailListViewController::updateFooter);
}

ZVRDetailListViewController::~ZVRDetailListViewController() = default;

void ZVRDetailListViewController::viewDidLoad() {
    // Tab goes through the screen as a person reads it.
    platform::ui::setTabOrderFollowsLayout(view());
    QWidget *v = view();
    const QRectF b = bounds(v);

    // Siblings stack in creation order: the background is lowest, then the table, the title bar
    // and the notice. The background starts at y 41 so that it runs under the 44-point title bar.
    auto *background = new ImageView(Image::named(QStringLiteral("recommendBg.png")), v);
    background->setFrame(QRectF(0, 41, 320, b.height()));

    // The table sits below the 44-point title bar and fills the rest of the view. For example, a
    // view 480 high gives a table 436 high.
    m_tableview = new TableView(QRectF(0, 44, 320, b.height() - 44), v);
    m_tableview->setObjectName(QStringLiteral("tableview"));
    m_tableview->setDataSource(this);
    m_tableview->setDelegate(this);
    // This is the same constant that heightForRowAtIndexPath returns, so both give every row the
    // same height.
    m_tableview->setRowHeight(ZVRDetailListCell::kHeight);
    m_tableview->setBackgroundColor(Qt::transparent);
    m_tableview->setSeparatorStyle(SeparatorStyle::None);
    m_tableview->setShowsVerticalScrollIndicator(false);
    m_tableview->setAllowsSelection(true);

    auto *bar = new ImageView(Image::named(QStringLiteral("titleBar.png")), v);
    bar->setObjectName(QStringLiteral("titleBar"));
    bar->setFrame(QRectF(0, 0, 320, 44));
    bar->setUserInteractionEnabled(true);
    m_titleLabel = new Label(QRectF(100, 13, 120, 20), bar);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    // The title is read once, when the view loads, so the model's setters have to be called before
    // this point.
    m_titleLabel->setText(m_model->title());
    m_titleLabel->setFont(Font::boldSystemFont(18));
    m_titleLabel->setTextColor(Qt::black);
    m_titleLabel->setTextAlignment(Qt::AlignHCenter);
    auto *back = new Button(QRectF(10, 9, 46, 28), bar);
    back->setObjectName(QStringLiteral("backButton"));
    back->setTitle(QStringLiteral("  返回"));
    back->setBackgroundImage(Image::named(QStringLiteral("settingBack.png")));
    back->setTitleFont(Font::boldSystemFont(12));
    back->setTitleColor(rgb(26, 26, 26));
    connect(back, &Button::touchUpInside, this, &ZVRDetailListViewController::backToMainView);

    // A right swipe does the same thing as the back button.
    new SwipeGestureRecognizer(
        v, [this](GestureRecognizer *) { backToMainView(); }, SwipeGestureRecognizer::Right);
    // The notice is built before the model starts, so an offline report from start() already finds
    // m_blackView in place.
    buildNotice();
    m_model->start();
}

void ZVRDetailListViewController::buildNotice() {
    QWidget *v = view();
    const QRectF b = bounds(v);
    // The notice is white, covers the whole view and stays hidden until showOffline(true) is
    // called. It is created last, so it lies above the other views.
    auto *notice = new View(QRectF(0, 0, b.width(), b.height()), v);
    notice->setObjectName(QStringLiteral("blackView"));
    notice->setBackgroundColor(Qt::white);
    ZVRNetworkNotice::mark(notice);
    ZVRNetworkNotice::makeLabel(QRectF(20, 110, b.width() - 40, 60), notice);
    m_backButton = new Button(QRectF((b.width() - 80) / 2, 250, 80, 40), notice);
    m_backButton->setObjectName(QStringLiteral("noticeBackButton"));
    m_backButton->setTitle(QStringLiteral("返回"));
    m_backButton->setBackgroundImage(Image::named(QStringLiteral("logout.png")));
    m_backButton->setTitleColor(Qt::black);
    connect(m_backButton, &Button::touchUpInside, this,
            &ZVRDetailListViewController::backToMainView);
    m_blackView = notice;
    notice->setHidden(true);
}

// Offline shows the notice and hides the table; back online reverses this. The HUD is dropped in
// both cases, so an interrupted load does not leave a spinner behind.
void ZVRDetailListViewController::showOffline(bool offline) {
    if (!isViewLoaded())
        return;
    ProgressHUD::hideAllHUDsForView(view());
    setHidden(m_blackView, !offline);
    setHidden(m_tableview, offline);
    if (offline)
        bringSubviewToFront(m_blackView);
}

void ZVRDetailListViewController::updateFooter() {
    if (!m_tableview)
        return;
    // While the next page loads, the footer is reused or a 40-point one is made, and a grey
    // spinner is put in it.
    if (m_model->isLoadingMore()) {
        auto *footer = m_tableview->tableFooterView();
        if (!footer) {
            footer = new View(QRectF(0, 0, bounds(view()).width(), 40));
            m_tableview->setTableFooterView(footer);
        }
        auto *spinner = new ActivityIndicatorView(ActivityIndicatorView::Style::Gray, footer);
        spinner->setObjectName(QStringLiteral("loadMoreIndicator"));
        setFrame(spinner, QRectF(75, 10, 20, 20));
        spinner->startAnimating();
        return;
    }
    // Otherwise the footer is removed, and it is replaced by the label asking to pull up only when
    // the model says more pages exist. On the last page the list therefore ends with no footer.
    m_tableview->setTableFooterView(nullptr);
    if (!m_model->hasMore())
        return;
    auto *footer = new View(QRectF(0, 0, bounds(view()).width(), 40));
    footer->setObjectName(QStringLiteral("moreFooter"));
    auto *label = new Label(QRectF(0, 0, bounds(view()).width(), 40), footer);
    label->setObjectName(QStringLiteral("moreLabel"));
    label->setText(QStringLiteral("上拉显示更多"));
    label->setFont(Font::fontWithName(QStringLiteral("HelveticaNeue"), 12));
    label->setTextAlignment(Qt::AlignHCenter);
    m_tableview->setTableFooterView(footer);
}

void ZVRDetailListViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // The screen draws its own title bar, so the navigation bar is hidden, and the store's tab bar
    // is shown again.
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(true);
    if (auto *store = qobject_cast<ALTabBarController *>(tabBarController()))
        store->setTabBarHidden(false);
}

void ZVRDetailListViewController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    // The flag is reset so that it only applies to the push during which it was set.
    setHidesBottomBarWhenPushed(false);
}

void ZVRDetailListViewController::backToMainView() {
    // The view is popped only when this screen is on top. A second trigger (a swipe, the bar
    // button or the notice button) after another screen was pushed or after the pop therefore does
    // nothing.
    if (auto *nav = navigationController(); nav && nav->topViewController() == this)
        nav->popViewController(true);
}

int ZVRDetailListViewController::numberOfRowsInSection(TableView *, int) {
    // The row count is the number of books the model has loaded so far, so it grows page by page.
    return int(m_model->booksArray().size());
}

TableViewCell *ZVRDetailListViewController::cellForRowAtIndexPath(TableView *tv,
                                                                  const IndexPath &ip) {
    // A reused cell is refilled in full by setBook; a new cell is made only when the table has
    // none to hand back.
    auto *cell = qobject_cast<ZVRDetailListCell *>(
        tv->dequeueReusableCellWithIdentifier(ZVRDetailListCell::kReuseIdentifier));
    if (!cell)
        cell = new ZVRDetailListCell();
    cell->setBook(m_model->bookAt(ip.row));
    return cell;
}

qreal ZVRDetailListViewController::heightForRowAtIndexPath(TableView *, const IndexPath &) {
    return ZVRDetailListCell::kHeight;
}

void ZVRDetailListViewController::didSelectRowAtIndexPath(TableView *tv, const IndexPath &ip) {
    // The row is deselected first so that it does not stay highlighted after the user returns.
    // When the model gives no book, or no navigation controller exists, nothing opens.
    tv->deselectRowAtIndexPath(ip);
    const auto book = m_model->bookAt(ip.row);
    auto *nav = navigationController();
    if (!book || !nav)
        return;
    auto *detail = new ZVRBookDetailViewController();
    detail->setBook(book);
    nav->pushViewController(detail, true);
}

void ZVRDetailListViewController::scrollViewDidEndDragging(ScrollView *sv, bool) {
    // The offset, content height and visible height go to the model, which compares them to decide
    // whether the drag went past the end.
    m_model->scrollViewDidEndDragging(sv->contentOffset().y(), sv->contentSize().height(),
                                      sv->height());
}

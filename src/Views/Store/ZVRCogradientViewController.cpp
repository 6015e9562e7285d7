/*
 * Drives the purchased-books screen; the model holds the data and rules, and this controller
 * builds the views and sends presses to it. The model's changed, offlineChanged and footerChanged
 * signals lead to redraw, showOffline and updateFooter. viewDidLoad builds the background, table,
 * title bar and swipes, then calls the model last. viewWillAppear builds the hidden no-network
 * cover, lays out and redraws. Signed in, the table lists one book cell per shown entry plus a
 * restore row; signed out, one product row per restored product, then a restore row and a login
 * row.
 */
#include "Views/Store/ZVRCogradientViewController.h"

#include "Models/Requests/ZVRBookState.h"
#include "Platform/NotificationCenter.h"
#include "Platform/ui/ActivityIndicatorView.h"
#include "Platform/ui/Font.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/KeyboardFocus.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/TabOrder.h"
#include "Views/Common/ZVRNetworkNotice.h"
#include "Views/Store/Tabbar/ALTabBarController.h"
#include "Views/Store/ZVRCogradientBookTableCell.h"

#include <QCursor>
#include <QMenu>

using namespace platform::ui;

namespace {

// Height of the title bar. The table starts right below it, and layoutViews subtracts it from the
// height left for the table.
constexpr qreal kTitleBarHeight = 44;

// A title-bar button with a background image and a dark bold 12-point title; the caller connects
// its press.
Button *barButton(const QRectF &frame, const QString &title, const QString &name,
                  const QString &image, QWidget *parent) {
    auto *b = new Button(frame, parent);
    b->setObjectName(name);
    b->setTitle(title);
    b->setBackgroundImage(Image::named(image));
    b->setTitleFont(Font::boldSystemFont(12));
    b->setTitleColor(rgb(26, 26, 26));
    return b;
}

// A centred grey label for the restore and login rows. lines caps the wrapping: 2 for the restore
// prompt, 1 for the login prompt.
Label *cogradientLabel(const QRectF &frame, const QString &text, int lines, QWidget *parent) {
    auto *l = new Label(frame, parent);
    l->setObjectName(QStringLiteral("rowLabel"));
    l->setText(text);
    l->setFont(Font::systemFont(14));
    l->setNumberOfLines(lines);
    l->setTextAlignment(Qt::AlignCenter);
    l->setTextColor(rgb(128, 128, 128));
    return l;
}

// The wide white-titled action button of the restore and login rows, all with the same background
// image.
Button *rowButton(const QRectF &frame, const QString &title, const QString &name, QWidget *parent) {
    auto *b = new Button(frame, parent);
    b->setObjectName(name);
    b->setTitle(title);
    b->setBackgroundImage(Image::named(QStringLiteral("findBackBg.png")));
    b->setTitleColor(Qt::white);
    b->setTitleFont(Font::boldSystemFont(15));
    return b;
}

// A plain, non-selectable, transparent cell; its object name is set to the reuse identifier as
// well.
TableViewCell *cogradientCell(const QString &identifier) {
    auto *cell = new TableViewCell(identifier);
    cell->setObjectName(identifier);
    cell->setSelectionStyle(CellSelectionStyle::None);
    cell->setBackgroundColor(Qt::transparent);
    return cell;
}

} // namespace

// The model is made here, parented to the controller, so it exists before the view loads and lives
// as long as the controller.
ZVRCogradientViewController::ZVRCogradientViewController(QObject *parent)
    : ViewController(parent), m_model(new ZVRCogradientModel(this)) {
    setObjectName(QStringLiteral("ZVRCogradientViewController"));
    connect(m_model, &ZVRCogradientModel::changed, this, &ZVRCogradientViewController::redraw);
    connect(m_model, &ZVRCogradientModel::offlineChanged, this,
            &ZVRCogradientViewController::showOffline);
    connect(m_model, &ZVRCogradientModel::footerChanged, this,
            &ZVRCogradientViewController::updateFooter);
}

// Because m_filterSheet is a QPointer, a menu that is already destroyed is not deleted again.
ZVRCogradientViewController::~ZVRCogradientViewController() {
    if (m_filterSheet)
        delete m_filterSheet;
}

// The screen is the store's tab exactly when its tab bar controller is an ALTabBarController. This
// decides the back button, the bottom inset, and where swipes and back presses go.
bool ZVRCogradientViewController::isStoreTab() const {
    return qobject_cast<ALTabBarController *>(tabBarController()) != nullptr;
}

void ZVRCogradientViewController::viewDidLoad() {
    QWidget *v = view();
    // The model gets the view as its host before anything else is built. model->viewDidLoad runs
    // only at the end, after the table exists.
    m_model->setHost(v);
    // Tab goes through the screen as a person reads it: the title bar, then the list.
    platform::ui::setTabOrderFollowsLayout(v);

    auto *background = new ImageView(Image::named(QStringLiteral("bookshelfBg.png")), v);
    background->setObjectName(QStringLiteral("background"));
    background->setContentMode(ContentMode::ScaleToFill);
    background->setFrame(bounds(v));
    // Keeps the background filling the view on every resize, not only at load.
    onResize(v, background, [v, background] { background->setFrame(bounds(v)); });

    // layoutViews at the end of this method replaces this frame with the full space below the
    // title bar.
    m_tableView = new TableView(QRectF(0, kTitleBarHeight, 320, 100), v);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    m_tableView->setBackgroundColor(Qt::transparent);
    m_tableView->setSeparatorStyle(SeparatorStyle::None);
    m_tableView->setShowsVerticalScrollIndicator(false);
    // Rows never select; they act only through the buttons inside the cells.
    m_tableView->setAllowsSelection(false);

    auto *bar = new ImageView(Image::named(QStringLiteral("titleBar.png")), v);
    bar->setObjectName(QStringLiteral("titleBar"));
    bar->setFrame(QRectF(0, 0, 320, kTitleBarHeight));
    // Lets the buttons placed on the image bar receive presses.
    bar->setUserInteractionEnabled(true);
    m_titleBar = bar;
    // Centred on the 320-point bar: (320 − 140) / 2 = 90.
    m_titleButton = new Button(QRectF(90, 7, 140, 30), bar);
    m_titleButton->setObjectName(QStringLiteral("titleButton"));
    m_titleButton->setTitleFont(Font::boldSystemFont(18));
    m_titleButton->setTitleColor(Qt::black);
    connect(m_titleButton, &Button::touchUpInside, this, [this] {
        // Pressed with the keys, the sheet opens under the button; touched, at the touch.
        if (KeyboardFocus::keyboardMode() && KeyboardFocus::hasKeyboard(m_titleButton))
            showActionSheetUnderTitle();
        else
            showActionSheet(QCursor::pos());
    });
    m_refreshButton = barButton(QRectF(265, 9, 46, 28), QStringLiteral("刷新"),
                                QStringLiteral("refreshButton"), QStringLiteral("logout.png"), bar);
    // Refresh goes straight to the model; viewWillAppear sets whether it is enabled.
    connect(m_refreshButton, &Button::touchUpInside, m_model, &ZVRCogradientModel::updateView);
    m_backButton = barButton(QRectF(10, 9, 46, 28), QStringLiteral("  返回"),
                             QStringLiteral("backButton"), QStringLiteral("settingBack.png"), bar);
    connect(m_backButton, &Button::touchUpInside, this, &ZVRCogradientViewController::backview);

    // One recognizer per direction. Each passes itself to handleSwipeFrom, which decides by the
    // recognized direction and by whether the screen is the store's tab.
    for (int dir : {SwipeGestureRecognizer::Left, SwipeGestureRecognizer::Right}) {
        auto *swipe = new SwipeGestureRecognizer(
            v,
            [this](GestureRecognizer *g) {
                handleSwipeFrom(static_cast<SwipeGestureRecognizer *>(g));
            },
            dir);
        swipe->setObjectName(dir == SwipeGestureRecognizer::Left ? QStringLiteral("swipeLeft")
                                                                 : QStringLiteral("swipeRight"));
    }
    // Layout runs on every resize and once right away.
    onResize(v, this, [this] { layoutViews(); });
    layoutViews();
    m_model->viewDidLoad();
}

void ZVRCogradientViewController::layoutViews() {
    // Returns early until viewDidLoad has made the table.
    if (!m_tableView)
        return;
    const QRectF b = bounds(view());
    const qreal bottom = isStoreTab() ? ALTabBarView::kHeight : 0;
    // The table gets the full width and the height left after the title bar and, as the store's
    // tab, the tab bar. The height is clamped at 0, so it never goes negative. Example: pushed, a
    // view 480 high gives the frame (0, 44, width, 436).
    setFrame(m_tableView, QRectF(0, kTitleBarHeight, b.width(),
                                 std::max<qreal>(0, b.height() - kTitleBarHeight - bottom)));
    // The cover spans the whole view above the tab bar, title bar included.
    if (m_noNetworkView)
        setFrame(m_noNetworkView, QRectF(0, 0, b.width(), b.height() - bottom));
}

void ZVRCogradientViewController::buildNoNetworkView() {
    // The cover is built only once, at the first appearance or the first offline signal. It starts
    // hidden, and showOffline decides when it shows.
    if (m_noNetworkView)
        return;
    QWidget *v = view();
    const QRectF b = bounds(v);
    auto *cover = new View(QRectF(0, 0, b.width(), b.height()), v);
    cover->setObjectName(QStringLiteral("noNetworkView"));
    cover->setBackgroundColor(Qt::white);
    ZVRNetworkNotice::mark(cover);
    auto *text = ZVRNetworkNotice::makeLabel(QRectF(20, 110, b.width() - 40, 60), cover);
    text->setObjectName(QStringLiteral("noNetworkLabel"));
    text->setFont(Font::systemFont(16));
    // The back button is centred: for width 320, x = (320 − 80) / 2 = 120.
    m_noNetworkBack = new Button(QRectF((b.width() - 80) / 2, 250, 80, 40), cover);
    m_noNetworkBack->setObjectName(QStringLiteral("noNetworkBackButton"));
    m_noNetworkBack->setTitle(QStringLiteral("返回"));
    m_noNetworkBack->setBackgroundImage(Image::named(QStringLiteral("cancelBtn.png")));
    m_noNetworkBack->setTitleColor(Qt::black);
    connect(m_noNetworkBack, &Button::touchUpInside, this, &ZVRCogradientViewController::backview);
    m_noNetworkView = cover;
    cover->setHidden(true);
    // Lays the cover out at once, so it gets the height above the tab bar rather than the full
    // bounds it was built with.
    layoutViews();
}

void ZVRCogradientViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // The screen draws its own title bar, so the navigation bar is hidden on each appearance.
    // Inside the store, the tab bar is shown.
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(true);
    if (auto *store = qobject_cast<ALTabBarController *>(tabBarController()))
        store->setTabBarHidden(false);
    // The back button only where there is somewhere to go back to: a pushed screen.
    setHidden(m_backButton, isStoreTab());
    buildNoNetworkView();
    layoutViews();
    // The model handles the appearance first; then the refresh button reads isRefreshEnabled and
    // redraw reads the model.
    m_model->viewWillAppear();
    if (m_refreshButton)
        m_refreshButton->setEnabled(m_model->isRefreshEnabled());
    redraw();
}

void ZVRCogradientViewController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    // Closes an open filter sheet when the screen goes away.
    if (m_filterSheet)
        m_filterSheet->close();
    m_model->viewWillDisappear();
}

void ZVRCogradientViewController::showOffline(bool offline) {
    // Does nothing until the view exists. Otherwise it swaps the cover and the table: offline
    // shows the cover and its back button and hides the table, online does the reverse. raise puts
    // the cover above the view's other children.
    if (!isViewLoaded())
        return;
    buildNoNetworkView();
    setHidden(m_noNetworkView, !offline);
    setHidden(m_noNetworkBack, !offline);
    setHidden(m_tableView, offline);
    if (offline)
        m_noNetworkView->raise();
}

void ZVRCogradientViewController::redraw() {
    // The title is the model's title text plus a ▾ mark. Both null checks let redraw run safely
    // before viewDidLoad.
    if (m_titleButton)
        m_titleButton->setTitle(m_model->titleText() + QStringLiteral(" ▾"));
    if (m_tableView)
        m_tableView->reloadData();
}

void ZVRCogradientViewController::updateFooter() {
    if (!m_tableView)
        return;
    const qreal w = bounds(view()).width();
    // Three cases in order. While loading more, the footer is a spinning indicator. Otherwise
    // there is no footer unless the model shows the more footer, in which case it is a hint label.
    // A new footer view is built on each call.
    if (m_model->isLoadingMore()) {
        auto *footer = new View(QRectF(0, 0, w, 40));
        footer->setObjectName(QStringLiteral("loadingFooter"));
        auto *spinner = new ActivityIndicatorView(ActivityIndicatorView::Style::Gray, footer);
        spinner->setObjectName(QStringLiteral("loadMoreIndicator"));
        setFrame(spinner, QRectF(75, 10, 20, 20));
        spinner->startAnimating();
        m_tableView->setTableFooterView(footer);
        return;
    }
    if (!m_model->isMoreFooterShown()) {
        m_tableView->setTableFooterView(nullptr);
        return;
    }
    auto *footer = new View(QRectF(0, 0, w, 40));
    footer->setObjectName(QStringLiteral("moreFooter"));
    auto *label = new Label(QRectF(0, 0, w, 40), footer);
    label->setObjectName(QStringLiteral("moreLabel"));
    label->setText(QStringLiteral("上拉显示更多"));
    label->setFont(Font::systemFont(12));
    label->setTextAlignment(Qt::AlignCenter);
    m_tableView->setTableFooterView(footer);
}

void ZVRCogradientViewController::showActionSheetUnderTitle() {
    // Opens the sheet at the button's bottom-left corner, then moves it sideways.
    if (!m_titleButton)
        return;
    showActionSheet(m_titleButton->mapToGlobal(QPoint(0, m_titleButton->height())));
    if (!m_filterSheet)
        return;
    // Centred under the button, within the window.
    const QRect window(m_titleButton->window()->mapToGlobal(QPoint(0, 0)),
                       m_titleButton->window()->size());
    const QSize size = m_filterSheet->sizeHint();
    const int centre = m_titleButton->mapToGlobal(m_titleButton->rect().center()).x();
    // Centres the sheet under the button, clamped inside the window. Example: window 0–319, sheet
    // 200 wide: a centre of 160 gives 60, which lies within [0, 120]; a centre of 300 gives 200,
    // clamped to 120. qMax keeps the upper bound at least the window's left when the sheet is
    // wider than the window.
    const int left = qBound(window.left(), centre - size.width() / 2,
                            qMax(window.left(), window.right() + 1 - size.width()));
    m_filterSheet->move(left, m_filterSheet->y());
}

void ZVRCogradientViewController::showActionSheet(const QPoint &globalPos) {
    // The model re-finds the download book before the menu is built.
    m_model->findTheDownloadBook();
    // An open sheet is closed first, so only one sheet is open at a time.
    if (m_filterSheet)
        m_filterSheet->close();
    auto *sheet = new QMenu(view());
    sheet->setObjectName(QStringLiteral("filterSheet"));
    // A closed sheet deletes itself, which leaves the QPointer null.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setStyleSheet(
        QStringLiteral("QMenu::item { padding: 8px 40px; color: #33210c; }"
                       "QMenu::item:selected { background: #e8dcc8; color: #33210c; }"));
    sheet->setFont(Font::systemFont(15));
    // One checkable action for each filter type 0–2. The model's current showType is checked and
    // highlighted, and choosing an action passes its type to chooseFilter.
    for (int type = 0; type < 3; ++type) {
        QAction *action = sheet->addAction(ZVRCogradientModel::filterName(type));
        action->setCheckable(true);
        action->setChecked(type == m_model->showType());
        connect(action, &QAction::triggered, this, [this, type] { m_model->chooseFilter(type); });
        if (type == m_model->showType())
            sheet->setActiveAction(action);
    }
    m_filterSheet = sheet;
    sheet->popup(globalPos);
}

void ZVRCogradientViewController::handleSwipeFrom(SwipeGestureRecognizer *recognizer) {
    // As the store's tab, every swipe is posted as swipeTabBar with its recognizer. Pushed, only a
    // right swipe goes back, and a left swipe does nothing.
    if (isStoreTab()) {
        platform::NotificationCenter::defaultCenter().post(
            QStringLiteral("swipeTabBar"), QVariant::fromValue<QObject *>(recognizer));
        return;
    }
    if (recognizer && recognizer->recognizedDirection() == SwipeGestureRecognizer::Right)
        backview();
}

void ZVRCogradientViewController::backview() {
    // As the store's tab, back posts goBookStoreView.
    if (isStoreTab()) {
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("goBookStoreView"));
        return;
    }
    // Pops only when this controller is the top of its navigation stack, so a press after another
    // screen was pushed does nothing.
    if (auto *nav = navigationController(); nav && nav->topViewController() == this)
        nav->popViewController(true);
}

// ---------------------------------------------------------------------------------------------
// The table

int ZVRCogradientViewController::numberOfRowsInSection(TableView *, int) {
    // Signed in: one row per shown entry plus the restore row. Signed out: one row per product,
    // then the restore and login rows. For example, 3 products give 5 rows, with row 3 the restore
    // row and row 4 the login row.
    if (m_model->isSignedIn())
        return int(m_model->shownEntries().size()) + 1;
    return int(m_model->unLoginProducts().size()) + 2;
}

qreal ZVRCogradientViewController::heightForRowAtIndexPath(TableView *, const IndexPath &ip) {
    // Only signed-out product rows use the product height. Book, restore and login rows use
    // kRowHeight.
    if (!m_model->isSignedIn() && ip.row < m_model->unLoginProducts().size())
        return ZVRCogradientModel::kProductRowHeight;
    return ZVRCogradientModel::kRowHeight;
}

TableViewCell *ZVRCogradientViewController::cellForRowAtIndexPath(TableView *tv,
                                                                  const IndexPath &ip) {
    if (m_model->isSignedIn()) {
        const auto entry = m_model->shownEntry(ip.row);
        // A row the model has no entry for, such as the extra last row, becomes the restore row.
        if (!entry)
            return restoreCell(tv);
        auto *cell = qobject_cast<ZVRCogradientBookTableCell *>(
            tv->dequeueReusableCellWithIdentifier(ZVRCogradientBookTableCell::kReuseIdentifier));
        if (!cell)
            cell = new ZVRCogradientBookTableCell();
        // The delegate and model are set on every use, because the cell may be new or recycled.
        cell->setDelegate(this);
        cell->item()->setModel(m_model);
        cell->item()->updateViewContext(entry);
        return cell;
    }
    const int products = int(m_model->unLoginProducts().size());
    if (ip.row < products)
        return productCell(tv, ip.row);
    return ip.row == products ? restoreCell(tv) : loginCell(tv);
}

TableViewCell *ZVRCogradientViewController::restoreCell(TableView *tv) {
    // A reused cell is returned untouched. Its text and its connection to findback never change,
    // so each one is built and connected only once.
    if (auto *cell = tv->dequeueReusableCellWithIdentifier(kRestoreCellIdentifier))
        return cell;
    TableViewCell *cell = cogradientCell(kRestoreCellIdentifier);
    QWidget *c = cell->contentView();
    cogradientLabel(QRectF(50, 3, 220, 60),
                    QStringLiteral("找回使用AppStore账号在Zevrin购买的图书:"), 2, c);
    auto *button = rowButton(QRectF(60, 63, 200, 40), QStringLiteral("找回已购"),
                             QStringLiteral("findBack"), c);
    connect(button, &Button::touchUpInside, m_model, &ZVRCogradientModel::findback);
    return cell;
}

TableViewCell *ZVRCogradientViewController::loginCell(TableView *tv) {
    // As with restoreCell, the cell is built and connected once and reused as it is; its press
    // starts loginToZVR.
    if (auto *cell = tv->dequeueReusableCellWithIdentifier(kLoginCellIdentifier))
        return cell;
    TableViewCell *cell = cogradientCell(kLoginCellIdentifier);
    QWidget *c = cell->contentView();
    cogradientLabel(QRectF(50, 33, 220, 30), QStringLiteral("同步网站购买的图书:"), 1, c);
    auto *button = rowButton(QRectF(60, 63, 200, 40), QStringLiteral("同步已购"),
                             QStringLiteral("syncBought"), c);
    connect(button, &Button::touchUpInside, m_model, &ZVRCogradientModel::loginToZVR);
    return cell;
}

TableViewCell *ZVRCogradientViewController::productCell(TableView *tv, int row) {
    TableViewCell *cell = tv->dequeueReusableCellWithIdentifier(kProductCellIdentifier);
    // The cell's structure is built once, when it is new; the per-row fields below are filled on
    // every use.
    if (!cell) {
        cell = cogradientCell(kProductCellIdentifier);
        QWidget *c = cell->contentView();
        auto *title = new Label(QRectF(10, 5, 230, 35), c);
        title->setObjectName(QStringLiteral("productTitle"));
        title->setFont(Font::systemFont(16));
        title->setTextColor(rgb(51, 33, 12));
        title->setLineBreakMode(LineBreakMode::TruncateTail);
        auto *button = new Button(QRectF(250, 10, 50, 25), c);
        button->setObjectName(QStringLiteral("productButton"));
        button->setBackgroundImage(Image::named(QStringLiteral("logout.png")));
        button->setTitleColor(rgb(51, 33, 12));
        // The press reads the button's tag, and the tag is reset to the current row on every use.
        // So a recycled cell reports the row it shows now, not the row it was built for.
        connect(button, &Button::touchUpInside, this,
                [this, button] { m_model->restoredRowPressed(button->tag()); });
        // A separator on the product row's last point, drawn on the cell itself.
        auto *line = new ImageView(Image::named(QStringLiteral("line.png")), cell);
        line->setFrame(QRectF(0, ZVRCogradientModel::kProductRowHeight - 1, 320, 1));
    }
    const ZVRRestoredRow r = m_model->restoredRow(row);
    if (auto *title = cell->findChild<Label *>(QStringLiteral("productTitle")))
        title->setText(r.title);
    if (auto *button = cell->findChild<Button *>(QStringLiteral("productButton"))) {
        button->setTag(row);
        button->setTitle(r.buttonText);
        // A button that opens the reader gets a 12-point font and width 60; any other button gets
        // 14 points and width 50.
        button->setTitleFont(Font::systemFont(r.opensReader ? 12 : 14));
        setFrame(button, QRectF(250, 10, r.opensReader ? 60 : 50, 25));
    }
    return cell;
}

void ZVRCogradientViewController::scrollViewDidEndDragging(ScrollView *sv, bool) {
    // Passes the model the offset, content height and visible height at the end of a drag. The
    // model uses them to judge whether the list was dragged past its end.
    m_model->scrollViewDidEndDragging(sv->contentOffset().y(), sv->contentSize().height(),
                                      sv->height());
}

void ZVRCogradientViewController::buttonClicked(qint64) {
    // Any item press or finished download makes the model re-find the download book and the table
    // reload. The book id is not used.
    m_model->findTheDownloadBook();
    redraw();
}

void ZVRCogradientViewController::finishDownload() {
    m_model->findTheDownloadBook();
    redraw();
}

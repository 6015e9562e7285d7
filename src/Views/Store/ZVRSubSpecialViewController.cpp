/*
 * Builds the screen for one store topic and ties it to a ZVRSubSpecialModel. The constructor
 * connects the model's first-page loading, book list and load-more signals. viewDidLoad lays out
 * the title bar, the table and the picture-and-text header, then asks the model to load. The
 * table's data-source and delegate callbacks read rows straight from the model. Paging runs
 * through the scroll callbacks: the model picks the top inset while scrolling and decides at the
 * end of a drag, and its loadingMoreChanged signal rebuilds the footer. name, url and describe are
 * read once in viewDidLoad, so the setters must run before the view loads.
 */
#include "Views/Store/ZVRSubSpecialViewController.h"

#include "Models/ZVRBook.h"
#include "Platform/NotificationCenter.h"
#include "Platform/ui/ActivityIndicatorView.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Font.h"
#include "Platform/ui/GestureRecognizer.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/ProgressHUD.h"
#include "Platform/ui/TabOrder.h"
#include "Utils/ZVREventManager.h"
#include "Views/Store/Tabbar/ALTabBarController.h"
#include "Views/Store/ZVRBookDetailViewController.h"
#include "Views/Store/ZVRDetailListCell.h"

using namespace platform::ui;

ZVRSubSpecialViewController::ZVRSubSpecialViewController(QObject *parent)
    : ViewController(parent), m_model(new ZVRSubSpecialModel(this)) {
    setObjectName(QStringLiteral("ZVRSubSpecialViewController"));
    // Ignored until the view exists, so no HUD is attached to a view that has not been built; the
    // first page is only requested at the end of viewDidLoad.
    connect(m_model, &ZVRSubSpecialModel::firstPageLoadingChanged, this, [this](bool loading) {
        if (!isViewLoaded())
            return;
        if (loading)
            ProgressHUD::showHUDAddedTo(view());
        else
            ProgressHUD::hideAllHUDsForView(view());
    });
    connect(m_model, &ZVRSubSpecialModel::booksChanged, this, [this] {
        // m_tableview is a QPointer: it is null before viewDidLoad and after the table is
        // destroyed, and then the reload is skipped.
        if (m_tableview)
            m_tableview->reloadData();
    });
    // The footer is rebuilt every time the load-more state flips, in either direction.
    connect(m_model, &ZVRSubSpecialModel::loadingMoreChanged, this,
            &ZVRSubSpecialViewController::updateFooter);
}

ZVRSubSpecialViewController::~ZVRSubSpecialViewController() {
    // Drops any event and notification registrations keyed on this object, so none of them reach
    // it once it is destroyed.
    ZVREventManager::Unregister(this);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void ZVRSubSpecialViewController::viewDidLoad() {
    // Tab goes through the screen as a person reads it.
    platform::ui::setTabOrderFollowsLayout(view());
    QWidget *v = view();
    const QRectF b = bounds(v);
    if (auto *pv = qobject_cast<View *>(v))
        pv->setBackgroundPattern(Image::named(QStringLiteral("recommendBg.png")));

    auto *bar = new ImageView(Image::named(QStringLiteral("titleBar.png")), v);
    bar->setObjectName(QStringLiteral("titleBar"));
    // The layout is a fixed 320 wide. The bar is 44 high, which the table's y offset of 44 and its
    // height of bounds minus 44 both rely on.
    bar->setFrame(QRectF(0, 0, 320, 44));
    // The back button is a child of this image view, so the bar has to accept touches for the
    // button to be pressed.
    bar->setUserInteractionEnabled(true);
    m_titleLabel = new Label(QRectF(65, 13, 200, 20), bar);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setText(m_model->name());
    m_titleLabel->setFont(Font::boldSystemFont(18));
    m_titleLabel->setTextColor(Qt::black);
    m_titleLabel->setTextAlignment(Qt::AlignHCenter);
    m_titleLabel->setLineBreakMode(LineBreakMode::TruncateTail);
    auto *back = new Button(QRectF(10, 9, 46, 28), bar);
    back->setObjectName(QStringLiteral("backButton"));
    back->setTitle(QStringLiteral("  返回"));
    back->setBackgroundImage(Image::named(QStringLiteral("settingBack.png")));
    back->setTitleFont(Font::boldSystemFont(12));
    back->setTitleColor(rgb(26, 26, 26));
    connect(back, &Button::touchUpInside, this, &ZVRSubSpecialViewController::backToMainView);

    // The table fills the area under the bar; for example, a view 480 high gives a table 436 high
    // at y 44.
    m_tableview = new TableView(QRectF(0, 44, 320, b.height() - 44), v);
    m_tableview->setObjectName(QStringLiteral("tableview"));
    m_tableview->setDataSource(this);
    m_tableview->setDelegate(this);
    m_tableview->setRowHeight(ZVRDetailListCell::kHeight);
    m_tableview->setBackgroundColor(Qt::transparent);
    m_tableview->setAllowsSelection(true);
    // Captures a copy of the QPointer, so after the table is destroyed a resize does nothing
    // instead of touching a dead widget.
    onResize(v, this, [v, table = m_tableview] {
        if (table)
            setFrame(table, QRectF(0, 44, 320, v->height() - 44));
    });
    // Must come after the table is created, because buildHeader installs its result as the table's
    // header view.
    buildHeader();

    // A right swipe anywhere on the view does the same as the back button.
    new SwipeGestureRecognizer(
        v, [this](GestureRecognizer *) { backToMainView(); }, SwipeGestureRecognizer::Right);

    // Loading starts only after the table has its data source and delegate, so booksChanged always
    // finds a table to reload.
    m_model->initDataAndView();
    m_tableview->setShowsVerticalScrollIndicator(false);
    m_tableview->setSeparatorStyle(SeparatorStyle::None);
}

void ZVRSubSpecialViewController::buildHeader() {
    // The header is the 150-high picture, a 5-pixel gap, then the description; the height of 155
    // is corrected once the text has been measured.
    auto *header = new View(QRectF(0, 0, 320, 155));
    header->setObjectName(QStringLiteral("topicHeader"));
    auto *picture = new ImageView(header);
    picture->setObjectName(QStringLiteral("topicPicture"));
    picture->setFrame(QRectF(0, 0, 320, 150));
    picture->setImageWithURL(QUrl(m_model->url()), Image::named(QStringLiteral("banner.png")));
    m_describeLabel = new Label(QRectF(5, 155, 315, 0), header);
    m_describeLabel->setObjectName(QStringLiteral("describeLabel"));
    m_describeLabel->setNumberOfLines(0);
    m_describeLabel->setLineBreakMode(LineBreakMode::WordWrap);
    m_describeLabel->setFont(Font::systemFont(12));
    m_describeLabel->setText(m_model->describe());
    // Text is measured at the label's width of 315, with 2000 as the height limit. For example,
    // text measuring 48 high makes the label 48 high at y 155 and the header 203 high.
    const QSizeF text = m_describeLabel->sizeThatFits(QSizeF(315, 2000));
    m_describeLabel->setFrame(QRectF(5, 155, 315, text.height()));
    header->setFrame(QRectF(0, 0, 320, 155 + text.height()));
    // Set after the final frame is known, so the rows start below the whole description.
    m_tableview->setTableHeaderView(header);
}

void ZVRSubSpecialViewController::updateFooter() {
    if (!m_tableview)
        return;
    const qreal w = bounds(view()).width();
    // While more books load, the footer shows a spinner; an existing footer is reused rather than
    // replaced.
    if (m_model->isLoadingMore()) {
        auto *footer = m_tableview->tableFooterView();
        if (!footer) {
            footer = new View(QRectF(0, 0, w, 40));
            m_tableview->setTableFooterView(footer);
        }
        auto *spinner = new ActivityIndicatorView(ActivityIndicatorView::Style::Gray, footer);
        spinner->setObjectName(QStringLiteral("loadMoreIndicator"));
        setFrame(spinner, QRectF(75, 10, 20, 20));
        spinner->show();
        spinner->startAnimating();
        return;
    }
    // The footer is cleared in every case that is not loading. When the model has no more pages,
    // the table ends with no footer at all.
    m_tableview->setTableFooterView(nullptr);
    if (!m_model->hasMore())
        return;
    // When more pages remain, the footer holds the pull-up hint the user drags past to load the
    // next batch.
    auto *footer = new View(QRectF(0, 0, w, 40));
    footer->setObjectName(QStringLiteral("moreFooter"));
    auto *label = new Label(QRectF(0, 0, w, 40), footer);
    label->setObjectName(QStringLiteral("moreLabel"));
    label->setText(QStringLiteral("上拉显示更多"));
    label->setFont(Font::fontWithName(QStringLiteral("HelveticaNeue"), 12));
    label->setTextAlignment(Qt::AlignHCenter);
    m_tableview->setTableFooterView(footer);
}

void ZVRSubSpecialViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // The screen draws its own title bar, so the navigation bar is hidden and the store's tab bar
    // is shown again.
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(true);
    if (auto *store = qobject_cast<ALTabBarController *>(tabBarController()))
        store->setTabBarHidden(false);
}

void ZVRSubSpecialViewController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    setHidesBottomBarWhenPushed(false);
}

void ZVRSubSpecialViewController::backToMainView() {
    // Pops only when this screen is on top, so a back tap and a swipe arriving together cannot pop
    // the screen beneath it.
    if (auto *nav = navigationController(); nav && nav->topViewController() == this)
        nav->popViewController(true);
}

int ZVRSubSpecialViewController::numberOfRowsInSection(TableView *, int) {
    // One row per book currently held by the model.
    return int(m_model->booksArray().size());
}

TableViewCell *ZVRSubSpecialViewController::cellForRowAtIndexPath(TableView *tv,
                                                                  const IndexPath &ip) {
    // Reuses a cell when the table has one free and creates one otherwise.
    auto *cell = qobject_cast<ZVRDetailListCell *>(
        tv->dequeueReusableCellWithIdentifier(ZVRDetailListCell::kReuseIdentifier));
    if (!cell)
        cell = new ZVRDetailListCell();
    cell->setBook(m_model->bookAt(ip.row));
    return cell;
}

// Matches the fixed row height set in viewDidLoad.
qreal ZVRSubSpecialViewController::heightForRowAtIndexPath(TableView *, const IndexPath &) {
    return ZVRDetailListCell::kHeight;
}

void ZVRSubSpecialViewController::didSelectRowAtIndexPath(TableView *tv, const IndexPath &ip) {
    // Deselected first, so the row is not left highlighted when the user comes back.
    tv->deselectRowAtIndexPath(ip);
    const auto book = m_model->bookAt(ip.row);
    auto *nav = navigationController();
    // A row with no book, or a screen with no navigation controller, does nothing.
    if (!book || !nav)
        return;
    auto *detail = new ZVRBookDetailViewController();
    detail->setBook(book);
    nav->pushViewController(detail, true);
}

void ZVRSubSpecialViewController::scrollViewDidScroll(ScrollView *sv) {
    QMarginsF inset = sv->contentInset();
    // The model works out the top inset from the vertical offset and the current inset. The inset
    // is written back only when it changes, so ordinary scroll events leave it alone.
    const qreal top = ZVRSubSpecialModel::topInsetForOffset(sv->contentOffset().y(), inset.top());
    if (top != inset.top()) {
        inset.setTop(top);
        sv->setContentInset(inset);
    }
}

void ZVRSubSpecialViewController::scrollViewDidEndDragging(ScrollView *sv, bool) {
    // Passes the offset, the content height and the visible height, which is all the model has to
    // judge whether the drag went past the end and the next batch should load.
    m_model->scrollViewDidEndDragging(sv->contentOffset().y(), sv->contentSize().height(),
                                      sv->height());
}

/*
 * The store's book search screen: a title bar, a search bar and one table that shows either the
 * hot keywords or a search's results, depending on the model's mode n(). ZVRSearchModel holds both
 * lists and their rules. The controller follows its reloaded, noResultChanged and
 * loadingMoreChanged signals to redraw the table, the no-result label and the footer. Keyboard
 * notifications move the search bar and the table through layOut and show a dimming view over the
 * rest. Choosing a keyword pushes a list for that keyword, and choosing a result pushes the book's
 * detail screen.
 */
#include "Views/Search/ZVRSearchViewController.h"

#include "Models/ZVRBook.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Screen.h"
#include "Platform/ui/ActivityIndicatorView.h"
#include "Platform/ui/Animation.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Font.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/KeyboardFocus.h"
#include "Platform/ui/NavigationController.h"
#include "Views/Common/ZVRNetworkNotice.h"
#include "Views/Store/Tabbar/ALTabBarController.h"
#include "Views/Store/ZVRBookDetailViewController.h"
#include "Views/Store/ZVRDetailListCell.h"
#include "Views/Store/ZVRDetailListViewController.h"

using namespace platform::ui;

namespace {
// Reuse identifier for keyword rows only; result rows use ZVRDetailListCell's own identifier.
const QString kKeywordCell = QStringLiteral("cell");

// A hot keyword's row: the keyword on the picture "search.png".
class KeywordCell : public TableViewCell {
public:
    KeywordCell() : TableViewCell(kKeywordCell) {
        setObjectName(QStringLiteral("keywordCell"));
        setSelectionStyle(CellSelectionStyle::None);
        setBackgroundColor(Qt::transparent);
        auto *bg = new ImageView(Image::named(QStringLiteral("search.png")), contentView());
        bg->setFrame(QRectF(0, 0, 320, ZVRSearchModel::kKeywordRowHeight));
        // The label is inset 20 points on each side of the 320-wide row (20 + 280 + 20) and is as
        // tall as the row, so its text sits on the row's picture.
        label = new Label(QRectF(20, 0, 280, ZVRSearchModel::kKeywordRowHeight), contentView());
        label->setObjectName(QStringLiteral("keywordLabel"));
        label->setFont(Font::systemFont(14));
        label->setTextColor(rgb(51, 33, 12));
        label->setLineBreakMode(LineBreakMode::TruncateTail);
    }
    // Kept as a member so cellForRowAtIndexPath can set the keyword without a tag lookup.
    Label *label = nullptr;
};
} // namespace

ZVRSearchViewController::ZVRSearchViewController(QObject *parent)
    : ViewController(parent), m_model(new ZVRSearchModel(this)) {
    setObjectName(QStringLiteral("ZVRSearchViewController"));
    connect(m_model, &ZVRSearchModel::reloaded, this, [this] {
        if (!m_tableView)
            return;
        m_tableView->reloadData();
        // Another list than the one shown (the keywords again, a new search) starts at its top;
        // a next page keeps the place.
        if (m_model->n() != m_shownMode || !m_model->isMoreData())
            m_tableView->setContentOffset(QPointF(0, 0));
        m_shownMode = m_model->n();
    });
    connect(m_model, &ZVRSearchModel::noResultChanged, this,
            &ZVRSearchViewController::showNoResult);
    connect(m_model, &ZVRSearchModel::loadingMoreChanged, this,
            &ZVRSearchViewController::updateFooter);
}

ZVRSearchViewController::~ZVRSearchViewController() {
    // The keyboard observers added in viewDidLoad capture this; removing them here stops them from
    // being called on a destroyed controller.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

qreal ZVRSearchViewController::bottomInset() const {
    // Inside the store the tab bar takes the foot of the screen.
    return qobject_cast<ALTabBarController *>(tabBarController()) ? ALTabBarView::kHeight : 0;
}

void ZVRSearchViewController::viewDidLoad() {
    QWidget *v = view();
    if (auto *pv = qobject_cast<View *>(v))
        pv->setBackgroundPattern(Image::named(QStringLiteral("recommendBg.png")));
    const QRectF b = bounds(v);

    // The first frame assumes the keyboard is hidden; layOut recomputes it on every appearance,
    // resize and keyboard change.
    m_tableView = new TableView(ZVRSearchModel::tableFrame(false, b.height(), bottomInset()), v);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    m_tableView->setBackgroundColor(Qt::transparent);
    m_tableView->setSeparatorStyle(SeparatorStyle::None);
    m_tableView->setShowsVerticalScrollIndicator(false);
    m_tableView->setAllowsSelection(true);

    // Covers from y 40 down for a full screen height. It stays hidden until the keyboard shows.
    auto *dim = new View(QRectF(0, 40, 320, platform::Screen::height()), v);
    dim->setObjectName(QStringLiteral("dimmingView"));
    dim->setBackgroundColor(Qt::black);
    setAlpha(dim, 0.6);
    dim->setHidden(true);
    m_dimmingView = dim;

    // Built after the table and the dimming view, so as a later sibling it lies above them.
    buildTitleBar();

    m_searchBar = new SearchBar(ZVRSearchModel::searchBarFrame(false), v);
    m_searchBar->setObjectName(QStringLiteral("searchBar"));
    m_searchBar->setBackgroundImage(Image::named(QStringLiteral("searchboxbg.png")));
    m_searchBar->textField()->setTextColor(Qt::gray);
    m_searchBar->textField()->setFont(Font::systemFont(12));
    m_searchBar->setDelegate(this);
    // The field is reached by a click and by Tab.
    m_searchBar->textField()->setFocusPolicy(Qt::StrongFocus);

    auto &center = platform::NotificationCenter::defaultCenter();
    const auto seconds = [](const platform::Notification &n) {
        return n.userInfo.value(QStringLiteral("UIKeyboardAnimationDurationUserInfoKey"))
            .toDouble();
    };
    center.addObserver(this, QStringLiteral("UIKeyboardWillShowNotification"),
                       [this, seconds](const platform::Notification &n) {
                           // Only the visible screen reacts, so this screen does not rearrange
                           // itself for a keyboard raised elsewhere.
                           if (isViewLoaded() && view()->isVisible())
                               keyboardWillShow(seconds(n));
                       });
    center.addObserver(this, QStringLiteral("UIKeyboardWillHideNotification"),
                       [this, seconds](const platform::Notification &n) {
                           // A hide is handled only after this screen handled the show, which
                           // keeps m_keyboardShown and the dimming view in step.
                           if (isViewLoaded() && m_keyboardShown)
                               keyboardWillHide(seconds(n));
                       });
    // A resize keeps the current keyboard layout instead of resetting to the hidden one.
    onResize(v, this, [this] { layOut(m_keyboardShown); });

    // The navigation bar stays hidden; the hot keywords are asked.
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(true);
    m_model->start();
    if (ZVRSearchModel::noWebService()) {
        // Under the header, where the keywords would be: why there are none.
        m_noWebServiceLabel = ZVRNetworkNotice::makeLabel(
            QRectF(20, ZVRSearchModel::kHeaderHeight + 10, 280, 80), m_tableView);
        m_noWebServiceLabel->setObjectName(QStringLiteral("noWebServiceLabel"));
        m_noWebServiceLabel->setTextColor(rgb(72, 44, 11));
        m_noWebServiceLabel->show();
        // Raised so that rows added later by a reload do not cover it.
        m_noWebServiceLabel->raise();
    }
}

void ZVRSearchViewController::buildTitleBar() {
    QWidget *v = view();
    auto *bar = new ImageView(Image::named(QStringLiteral("titleBar.png")), v);
    bar->setObjectName(QStringLiteral("titleBar"));
    bar->setFrame(QRectF(0, 0, 320, 44));
    // Without this the image view would not pass touches on to the two buttons inside it.
    bar->setUserInteractionEnabled(true);
    auto *title = new Label(QRectF(127, 13, 80, 20), bar);
    title->setObjectName(QStringLiteral("titleLabel"));
    title->setText(QStringLiteral("搜索图书"));
    title->setFont(Font::boldSystemFont(18));
    title->setTextColor(Qt::black);
    title->setTextAlignment(Qt::AlignHCenter);
    auto *left = ALTabBarController::titleBarButton(
        QRectF(10, 9, 55, 28), QStringLiteral("个人中心"), QStringLiteral("settingButton"), bar);
    // The buttons only post notifications, and navigation is left to whoever observes them; the
    // left one passes "fromHome" as the second argument.
    connect(left, &Button::touchUpInside, this, [] {
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("goSettingView"),
                                                           QStringLiteral("fromHome"));
    });
    auto *right = ALTabBarController::titleBarButton(QRectF(265, 9, 46, 28), QStringLiteral("书架"),
                                                     QStringLiteral("bookshelfButton"), bar);
    connect(right, &Button::touchUpInside, this, [] {
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("goBookshelfView"));
    });
    m_titleBar = bar;
}

void ZVRSearchViewController::viewWillAppear(bool animated) {
    // Done at each appearance and not only at load, so returning here after a pushed screen
    // restores the hidden navigation bar, the store's tab bar and the layout for the current
    // keyboard state.
    ViewController::viewWillAppear(animated);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(true);
    if (auto *store = qobject_cast<ALTabBarController *>(tabBarController()))
        store->setTabBarHidden(false);
    layOut(m_keyboardShown);
    loadWhatIsMissing();
}

void ZVRSearchViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    // Opened with the keys, the field takes them at once (as the in-book search's does); opened
    // with the mouse, the keywords stay clear until the field is clicked.
    if (m_searchBar && KeyboardFocus::keyboardMode())
        m_searchBar->becomeFirstResponder();
}

void ZVRSearchViewController::loadWhatIsMissing() {
    m_model->reloadKeywordsIfMissing();
}

void ZVRSearchViewController::layOut(bool keyboardShown) {
    if (!m_tableView)
        return;
    const qreal h = bounds(view()).height();
    setFrame(m_searchBar, ZVRSearchModel::searchBarFrame(keyboardShown));
    setFrame(m_tableView, ZVRSearchModel::tableFrame(keyboardShown, h, bottomInset()));
}

void ZVRSearchViewController::keyboardWillShow(double seconds) {
    // The state is set before the animation starts, so a resize during it already lays out for the
    // keyboard.
    m_keyboardShown = true;
    m_lastAnimation = seconds;
    // The dimming view is shown at once and raised, then the search bar is raised above it, so the
    // dim covers the table and the title bar but never the field.
    m_dimmingView->setHidden(false);
    m_dimmingView->raise();
    m_searchBar->raise();
    Animation::animate(seconds, [this] {
        layOut(true);
        m_titleBar->setHidden(true);
    });
}

void ZVRSearchViewController::keyboardWillHide(double seconds) {
    m_keyboardShown = false;
    m_lastAnimation = seconds;
    // The reverse of keyboardWillShow: the layout, the title bar and the dimming view go back
    // inside one animated change.
    Animation::animate(seconds, [this] {
        layOut(false);
        m_titleBar->setHidden(false);
        m_dimmingView->setHidden(true);
    });
}

void ZVRSearchViewController::searchBarTextDidBeginEditing(SearchBar *sb) {
    // Shown and restyled each time editing begins, so the cancel button always carries this
    // screen's picture and title.
    sb->setShowsCancelButton(true, true);
    Button *cancel = sb->cancelButton();
    cancel->setBackgroundImage(Image::named(QStringLiteral("cancelBtn.png")));
    cancel->setTitle(QStringLiteral("取消"));
    cancel->setTitleFont(Font::systemFont(12));
    cancel->setTitleColor(Qt::gray);
}

void ZVRSearchViewController::searchBarTextDidEndEditing(SearchBar *sb) {
    sb->setShowsCancelButton(false, true);
}

void ZVRSearchViewController::searchBarSearchButtonClicked(SearchBar *sb) {
    // The model runs the search with the bar's text, and then the field gives up focus.
    m_model->search(sb->text());
    sb->resignFirstResponder();
}

void ZVRSearchViewController::searchBarCancelButtonClicked(SearchBar *sb) {
    // What cancelling does to the list is the model's decision; the field gives up focus in either
    // case.
    m_model->cancel();
    sb->resignFirstResponder();
}

void ZVRSearchViewController::showNoResult(bool shown) {
    if (!m_tableView)
        return;
    if (!m_noResultLabel) {
        // The label is made only when it is first needed, so a hide before any show has nothing to
        // act on.
        if (!shown)
            return;
        m_noResultLabel = new Label(QRectF(0, 50, 320, 40), m_tableView);
        m_noResultLabel->setObjectName(QStringLiteral("noResultLabel"));
        m_noResultLabel->setText(QStringLiteral("非常抱歉，没有搜索到相关数据。"));
        m_noResultLabel->setTextAlignment(Qt::AlignHCenter);
        m_noResultLabel->setFont(Font::fontWithName(QStringLiteral("Helvetica"), 12));
        m_noResultLabel->setTextColor(Qt::darkGray);
        // Fits the long message into the 320-point width by shrinking the font when needed.
        m_noResultLabel->setAdjustsFontSizeToFitWidth(true);
    }
    m_noResultLabel->setHidden(!shown);
    if (shown)
        m_noResultLabel->raise();
}

void ZVRSearchViewController::updateFooter() {
    if (!m_tableView)
        return;
    const qreal w = bounds(view()).width();
    // In results mode with no footer, loading more makes a 40-point footer with a spinner at x 75.
    // In keywords mode a spinner is added only if a footer already exists; otherwise nothing is
    // drawn.
    if (m_model->isLoadingMore()) {
        // A search's next page spins in a footer of its own; the hot keywords asked again spin
        // only in a footer that is there.
        auto *footer = m_tableView->tableFooterView();
        if (!footer) {
            if (m_model->n() != ZVRSearchModel::kResults)
                return;
            footer = new View(QRectF(0, 0, w, 40));
            m_tableView->setTableFooterView(footer);
        }
        auto *spinner = new ActivityIndicatorView(ActivityIndicatorView::Style::Gray, footer);
        spinner->setObjectName(QStringLiteral("loadMoreIndicator"));
        setFrame(spinner, QRectF(75, 10, 20, 20));
        spinner->show();
        spinner->startAnimating();
        return;
    }
    // When no load is running the footer is removed, and the "pull up for more" footer is put back
    // only while the model has more to fetch.
    m_tableView->setTableFooterView(nullptr);
    if (!m_model->hasMore())
        return;
    auto *footer = new View(QRectF(0, 0, w, 40));
    footer->setObjectName(QStringLiteral("moreFooter"));
    auto *label = new Label(QRectF(0, 0, w, 40), footer);
    label->setObjectName(QStringLiteral("moreLabel"));
    label->setText(QStringLiteral("上拉显示更多"));
    label->setFont(Font::fontWithName(QStringLiteral("HelveticaNeue"), 12));
    label->setTextAlignment(Qt::AlignHCenter);
    m_tableView->setTableFooterView(footer);
}

int ZVRSearchViewController::numberOfRowsInSection(TableView *, int) {
    return m_model->rowCount();
}

TableViewCell *ZVRSearchViewController::cellForRowAtIndexPath(TableView *tv, const IndexPath &ip) {
    if (m_model->n() == ZVRSearchModel::kKeywords) {
        // dynamic_cast rather than qobject_cast, because KeywordCell declares no Q_OBJECT.
        auto *cell =
            dynamic_cast<KeywordCell *>(tv->dequeueReusableCellWithIdentifier(kKeywordCell));
        if (!cell)
            cell = new KeywordCell();
        cell->label->setText(m_model->keywordAt(ip.row));
        return cell;
    }
    auto *cell = qobject_cast<ZVRDetailListCell *>(
        tv->dequeueReusableCellWithIdentifier(ZVRDetailListCell::kReuseIdentifier));
    if (!cell)
        cell = new ZVRDetailListCell();
    cell->setBook(m_model->bookAt(ip.row));
    return cell;
}

qreal ZVRSearchViewController::heightForRowAtIndexPath(TableView *, const IndexPath &) {
    // Row height follows the mode, just as the cell type does.
    return m_model->n() == ZVRSearchModel::kKeywords ? ZVRSearchModel::kKeywordRowHeight
                                                     : ZVRSearchModel::kResultRowHeight;
}

qreal ZVRSearchViewController::heightForHeaderInSection(TableView *, int) {
    return ZVRSearchModel::kHeaderHeight;
}

QWidget *ZVRSearchViewController::viewForHeaderInSection(TableView *, int) {
    auto *header = new View(QRectF(0, 0, 320, ZVRSearchModel::kHeaderHeight));
    header->setObjectName(QStringLiteral("tableHeader"));
    header->setBackgroundColor(Qt::transparent);
    // In results mode the header is an empty transparent spacer of the same height, so rows start
    // at the same place in both modes.
    if (m_model->n() != ZVRSearchModel::kKeywords)
        return header;
    auto *bg = new ImageView(Image::named(QStringLiteral("search.png")), header);
    bg->setFrame(QRectF(0, 0, 320, ZVRSearchModel::kHeaderHeight));
    auto *text = new Label(QRectF(10, 0, 300, ZVRSearchModel::kHeaderHeight), header);
    text->setObjectName(QStringLiteral("hotTitle"));
    text->setText(QStringLiteral("热门搜索图书:"));
    text->setFont(Font::boldSystemFont(16));
    text->setTextColor(rgb(72, 44, 11));
    return header;
}

void ZVRSearchViewController::openBookDetail(const std::shared_ptr<ZVRBook> &book) {
    auto *nav = navigationController();
    // Nothing is pushed for a missing book or when the screen is outside a navigation controller.
    if (!book || !nav)
        return;
    auto *detail = new ZVRBookDetailViewController();
    detail->setBook(book);
    nav->pushViewController(detail, true);
}

void ZVRSearchViewController::didSelectRowAtIndexPath(TableView *tv, const IndexPath &ip) {
    tv->deselectRowAtIndexPath(ip);
    auto *nav = navigationController();
    if (!nav)
        return;
    if (m_model->n() == ZVRSearchModel::kKeywords) {
        const QString keyword = m_model->keywordAt(ip.row);
        // A null keyword from keywordAt for this row opens nothing.
        if (keyword.isNull())
            return;
        auto *list = new ZVRDetailListViewController();
        list->setSearchwords(keyword);
        list->setN(5);
        nav->pushViewController(list, true);
        return;
    }
    openBookDetail(m_model->bookAt(ip.row));
}

void ZVRSearchViewController::scrollViewDidEndDragging(ScrollView *sv, bool) {
    // The model gets the offset, the content height and the visible height; what a drag leads to,
    // such as loading another page, is decided there.
    m_model->scrollViewDidEndDragging(sv->contentOffset().y(), sv->contentSize().height(),
                                      sv->height());
}

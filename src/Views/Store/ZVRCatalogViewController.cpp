/*
 * Builds the store's category tab: a fixed title bar, a scrolling page of category buttons, and a
 * white no-network notice over the screen while offline. The controller creates and owns its
 * ZVRCatalogModel and starts it in viewDidLoad. The model's loading, offline and catalogsChanged
 * signals drive the HUD, the notice and the rebuilding of the page. A tapped button's tag is
 * turned by the model into a category, which is pushed as a ZVRSubCatalogViewController with the
 * tab bar hidden. viewWillAppear shows the bar again and asks the model to reload a tree that
 * never came.
 */
#include "Views/Store/ZVRCatalogViewController.h"

#include "Models/ZVRCatalog.h"
#include "Platform/NotificationCenter.h"
#include "Platform/ui/Font.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/ProgressHUD.h"
#include "Platform/ui/TabOrder.h"
#include "Views/Common/ZVRNetworkNotice.h"
#include "Views/Store/Tabbar/ALTabBarController.h"
#include "Views/Store/ZVRSubCatalogViewController.h"

using namespace platform::ui;

ZVRCatalogViewController::ZVRCatalogViewController(QObject *parent)
    : ViewController(parent), m_model(new ZVRCatalogModel(this)) {
    setObjectName(QStringLiteral("ZVRCatalogViewController"));
    connect(m_model, &ZVRCatalogModel::offlineChanged, this,
            &ZVRCatalogViewController::showOffline);
    connect(m_model, &ZVRCatalogModel::loadingChanged, this, [this](bool loading) {
        // The model can report loading before the view exists. The HUD belongs to a loaded view,
        // and viewDidLoad shows it then if loading is still going on.
        if (!isViewLoaded())
            return;
        // Every HUD is hidden first, so repeated loading signals never stack spinners.
        ProgressHUD::hideAllHUDsForView(view());
        if (loading)
            ProgressHUD::showHUDAddedTo(view());
    });
    connect(m_model, &ZVRCatalogModel::catalogsChanged, this,
            &ZVRCatalogViewController::rebuildGroups);
}

ZVRCatalogViewController::~ZVRCatalogViewController() = default;

void ZVRCatalogViewController::viewDidLoad() {
    // Tab goes through the screen as a person reads it.
    platform::ui::setTabOrderFollowsLayout(view());
    QWidget *v = view();
    const QRectF b = bounds(v);
    auto *bar = new ImageView(Image::named(QStringLiteral("titleBar.png")), v);
    bar->setObjectName(QStringLiteral("titleBar"));
    // The title bar is fixed at 320 points wide, while the scroll view below follows the view's
    // width.
    bar->setFrame(QRectF(0, 0, 320, 44));
    bar->setUserInteractionEnabled(true);
    auto *title = new Label(QRectF(127, 13, 80, 20), bar);
    title->setObjectName(QStringLiteral("titleLabel"));
    title->setText(QStringLiteral("分类图书"));
    title->setFont(Font::boldSystemFont(18));
    title->setTextColor(Qt::black);
    title->setTextAlignment(Qt::AlignHCenter);
    auto *left = ALTabBarController::titleBarButton(
        QRectF(10, 9, 55, 28), QStringLiteral("个人中心"), QStringLiteral("settingButton"), bar);
    connect(left, &Button::touchUpInside, this, &ZVRCatalogViewController::showLeftView);
    auto *right = ALTabBarController::titleBarButton(QRectF(265, 9, 46, 28), QStringLiteral("书架"),
                                                     QStringLiteral("bookshelfButton"), bar);
    connect(right, &Button::touchUpInside, this, &ZVRCatalogViewController::showRightView);

    // The scroll view starts under the 44-point bar and takes the rest of the height; the resize
    // handler keeps that split.
    m_scrollView = new ScrollView(QRectF(0, 44, b.width(), b.height() - 44), v);
    m_scrollView->setObjectName(QStringLiteral("scrollView"));
    m_scrollView->setShowsHorizontalScrollIndicator(false);
    m_scrollView->setBackgroundPattern(Image::named(QStringLiteral("recommendBg.png")));
    onResize(v, this, [this, v] {
        const QRectF r = bounds(v);
        if (m_scrollView)
            setFrame(m_scrollView, QRectF(0, 44, r.width(), r.height() - 44));
        if (m_noNetWorkView)
            setFrame(m_noNetWorkView, r);
    });
    // The notice is built before the model starts, so an offline signal sent during start already
    // finds it.
    initNoNetWorkView();
    m_model->start();
    showOffline(m_model->isOffline());
    // This covers a load already running whose loadingChanged came while the view was not yet
    // loaded and was therefore ignored.
    if (m_model->isLoading())
        ProgressHUD::showHUDAddedTo(v);
}

void ZVRCatalogViewController::initNoNetWorkView() {
    // The notice is built once; later calls keep the existing one.
    if (m_noNetWorkView)
        return;
    QWidget *v = view();
    const QRectF b = bounds(v);
    auto *notice = new View(b, v);
    notice->setObjectName(QStringLiteral("noNetWorkView"));
    notice->setBackgroundColor(Qt::white);
    ZVRNetworkNotice::mark(notice);
    ZVRNetworkNotice::makeLabel(QRectF(20, 110, b.width() - 40, 60), notice);
    // The button is centered across the width: for a width of 320, x = (320 - 80) / 2 = 120.
    m_noNetWorkButton = new Button(QRectF((b.width() - 80) / 2, 250, 80, 40), notice);
    m_noNetWorkButton->setObjectName(QStringLiteral("noNetWorkButton"));
    m_noNetWorkButton->setTitle(QStringLiteral("返回"));
    m_noNetWorkButton->setBackgroundImage(Image::named(QStringLiteral("cancelBtn.png")));
    m_noNetWorkButton->setTitleColor(Qt::black);
    connect(m_noNetWorkButton, &Button::touchUpInside, this,
            &ZVRCatalogViewController::backToMainView);
    m_noNetWorkView = notice;
    // The notice starts hidden and only showOffline reveals it.
    setHidden(notice, true);
}

void ZVRCatalogViewController::showOffline(bool offline) {
    // Offline changes before the view loads are dropped; viewDidLoad applies the current state
    // itself.
    if (!isViewLoaded() || !m_noNetWorkView)
        return;
    setHidden(m_noNetWorkView, !offline);
    // The notice is raised over any sibling views, so it covers the whole tab while offline.
    if (offline)
        bringSubviewToFront(m_noNetWorkView);
}

QList<Button *> ZVRCatalogViewController::catalogButtons() const {
    QList<Button *> out;
    // Buttons already destroyed have null guarded pointers and are left out.
    for (const auto &b : m_buttons)
        if (b)
            out.append(b);
    return out;
}

void ZVRCatalogViewController::rebuildGroups() {
    // Nothing is built until viewDidLoad has made the scroll view.
    if (!m_scrollView)
        return;
    // The old page and its button list are dropped before the new page is built, so catalogButtons
    // lists only the current page.
    if (m_page)
        removeFromSuperview(m_page);
    m_buttons.clear();
    const qreal height = m_model->contentHeight();
    // The page is 320 wide and as tall as the model says both groups need. The content size
    // matches, so the whole page can scroll into view.
    m_page = new View(QRectF(0, 0, 320, height));
    m_page->setObjectName(QStringLiteral("catalogPage"));
    m_scrollView->addContentSubview(m_page);
    createFirstView();
    createSecondView();
    m_scrollView->setContentSize(QSizeF(320, height));
    // Each rebuild scrolls back to the top.
    m_scrollView->setContentOffset(m_scrollView->minimumOffset());
}

void ZVRCatalogViewController::buildGroup(const ZVRCatalogModel::Group &group,
                                          const QString &name) {
    // The frames and texts come from the model; this method only draws them.
    auto *title = new Label(group.titleFrame, m_page);
    title->setObjectName(name);
    title->setText(group.title);
    title->setFont(Font::boldSystemFont(18));
    title->setTextColor(rgb(72, 44, 11));
    title->show();
    for (const auto &button : group.buttons) {
        auto *b = new Button(button.frame, m_page);
        // The object name carries the tag: a tag of 12 gives "catalog12".
        b->setObjectName(QStringLiteral("catalog%1").arg(button.tag));
        b->setTitle(button.title);
        b->setBackgroundImage(Image::named(button.image));
        b->setTitleFont(Font::systemFont(14));
        b->setTitleColor(Qt::black);
        b->setTag(button.tag);
        // The button is captured, so ClickCataItem reads its tag at tap time.
        connect(b, &Button::touchUpInside, this, [this, b] { ClickCataItem(b); });
        b->show();
        m_buttons.append(b);
    }
}

void ZVRCatalogViewController::createFirstView() {
    // If the model has no first group, nothing is built.
    if (const auto group = m_model->firstGroup(); group && m_page)
        buildGroup(*group, QStringLiteral("firstGroupTitle"));
}

void ZVRCatalogViewController::createSecondView() {
    if (const auto group = m_model->secondGroup(); group && m_page)
        buildGroup(*group, QStringLiteral("secondGroupTitle"));
}

void ZVRCatalogViewController::ClickCataItem(Button *button) {
    if (!button)
        return;
    // The model maps the tag to a category; a tag with no category returns nothing and the tap is
    // ignored.
    if (const auto catalog = m_model->ClickCataItem(button->tag()))
        touchedCatalog(catalog);
}

void ZVRCatalogViewController::touchedCatalog(const std::shared_ptr<ZVRCatalog> &catalog) {
    auto *nav = navigationController();
    if (!catalog || !nav)
        return;
    // The pushed screen takes the whole height: the store's bar goes for the push.
    setHidesBottomBarWhenPushed(true);
    if (auto *store = qobject_cast<ALTabBarController *>(tabBarController()))
        store->setTabBarHidden(true);
    auto *books = new ZVRSubCatalogViewController();
    books->setCurCatalog(catalog);
    nav->pushViewController(books, true);
}

void ZVRCatalogViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // Undoes the push's setting so that the store's bar shows while this tab is on top.
    setHidesBottomBarWhenPushed(false);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(true);
    if (auto *store = qobject_cast<ALTabBarController *>(tabBarController()))
        store->setTabBarHidden(false);
    loadWhatIsMissing();
}

void ZVRCatalogViewController::loadWhatIsMissing() {
    // A tree that never came is asked again.
    m_model->reloadIfMissing();
}

void ZVRCatalogViewController::showLeftView() {
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("goSettingView"));
}

void ZVRCatalogViewController::showRightView() {
    // The bookshelf button and the notice's "返回" post the same "goBookshelfView" notification.
    backToMainView();
}

void ZVRCatalogViewController::backToMainView() {
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("goBookshelfView"));
}

void ZVRCatalogViewController::handleSwipeFrom(SwipeGestureRecognizer *recognizer) {
    // The recognizer travels as a QObject in the notification's payload.
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("swipeTabBar"),
                                                       QVariant::fromValue<QObject *>(recognizer));
}

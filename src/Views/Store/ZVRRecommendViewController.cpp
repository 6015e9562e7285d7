/*
 * Builds the store's home page inside one scroll view: the title bar, then the banner's child
 * controller, then, once the model reports sectionsReady, the topic strip, section titles, both
 * tile grids and their buttons. Every frame comes from ZVRRecommendModel's static geometry, and
 * buildSections sizes the scroll content from what it built. Taps come back through the delegate
 * methods, which look the item up in the model by index and push a detail, list, topic or subject
 * screen onto the navigation controller. Only the detail and subject pushes hide the store's tab
 * bar first, through hideStoreTabBar.
 */
#include "Views/Store/ZVRRecommendViewController.h"

#include "Logic/Store/ZVRBannerModel.h"
#include "Models/ZVRBook.h"
#include "Platform/NotificationCenter.h"
#include "Platform/ui/Font.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/ProgressHUD.h"
#include "Views/Common/ZVRNetworkNotice.h"
#include "Views/Store/Tabbar/ALTabBarController.h"
#include "Views/Store/ZVRBookDetailViewController.h"
#include "Views/Store/ZVRDetailListViewController.h"
#include "Views/Store/ZVRSubSpecialViewController.h"
#include "Views/Store/ZVRSubjectViewController.h"

#include <QEvent>

using namespace platform::ui;

namespace {
// The one brown used for section names, the "全部>>" buttons and the no-service label.
const QColor kSectionColor = rgb(72, 44, 11);

} // namespace

ZVRRecommendViewController::ZVRRecommendViewController(QObject *parent)
    : ViewController(parent), m_model(new ZVRRecommendModel(this)) {
    setObjectName(QStringLiteral("ZVRRecommendViewController"));
    // Loading toggles the HUD only once the view exists, and the start of each load also retries
    // the banners.
    connect(m_model, &ZVRRecommendModel::loadingChanged, this, [this](bool loading) {
        if (!isViewLoaded())
            return;
        if (loading)
            ProgressHUD::showHUDAddedTo(view());
        else
            ProgressHUD::hideAllHUDsForView(view());
        // The page is asked again (shown again, or the network came back): so are the banners
        // when they never came.
        if (loading && m_bannerViewController)
            m_bannerViewController->model()->reloadIfMissing();
    });
    connect(m_model, &ZVRRecommendModel::sectionsReady, this,
            &ZVRRecommendViewController::buildSections);
}

// The banner controller is a child QObject, so it outlives this destructor's body. Clearing its
// delegate first keeps it from calling back into a half-destroyed object.
ZVRRecommendViewController::~ZVRRecommendViewController() {
    if (m_bannerViewController)
        m_bannerViewController->setDelegate(nullptr);
    // Observers registered for this object are removed so that no notification reaches it after
    // destruction.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void ZVRRecommendViewController::viewDidLoad() {
    QWidget *v = view();
    const QRectF b = bounds(v);
    // The page scrolls between the title bar and the store's tab bar.
    m_scrollview =
        new ScrollView(QRectF(0, 44, b.width(), b.height() - 44 - ALTabBarView::kHeight), v);
    m_scrollview->setObjectName(QStringLiteral("scrollview"));
    m_scrollview->setShowsHorizontalScrollIndicator(false);
    m_scrollview->setBackgroundPattern(Image::named(QStringLiteral("recommendBg.png")));
    // The page keeps its place at the top and the bottom when the window's height changes.
    struct Keeper : QObject {
        QPointer<ScrollView> sv;
        bool eventFilter(QObject *o, QEvent *e) override {
            if (e->type() == QEvent::Resize && sv) {
                const QRectF r = bounds(static_cast<QWidget *>(o));
                setFrame(sv, QRectF(0, 44, r.width(), r.height() - 44 - ALTabBarView::kHeight));
            }
            return false;
        }
    };
    // The keeper is parented to the controller so that it is deleted with it. Its QPointer turns
    // the refit into a no-op once the scroll view is gone.
    auto *keeper = new Keeper;
    keeper->setParent(this);
    keeper->sv = m_scrollview;
    v->installEventFilter(keeper);

    // The order matters here: the banner goes into m_scrollview, and start() may emit
    // sectionsReady, whose handler adds to the scroll view. Both therefore come after the scroll
    // view is created.
    buildTitleBar();
    creatBannerView();
    m_model->start();
    // The label sits 30 points below the banner, and the content height is the banner plus 30 + 80
    // + 20, so the label and a margin can be scrolled to.
    if (ZVRRecommendModel::noWebService()) {
        // Below the banner, where the sections would be: why there are none.
        m_noWebServiceLabel = ZVRNetworkNotice::makeLabel(
            QRectF(20, ZVRRecommendModel::kBannerHeight + 30, 280, 80), nullptr);
        m_noWebServiceLabel->setObjectName(QStringLiteral("noWebServiceLabel"));
        m_noWebServiceLabel->setTextColor(kSectionColor);
        m_scrollview->addContentSubview(m_noWebServiceLabel);
        m_scrollview->setContentSize(QSizeF(320, ZVRRecommendModel::kBannerHeight + 30 + 80 + 20));
    }
}

// The title bar's buttons do not navigate themselves. They post "goSettingView" (with "fromHome")
// and "goBookshelfView" for whoever observes those names.
void ZVRRecommendViewController::buildTitleBar() {
    QWidget *v = view();
    auto *bar = new ImageView(Image::named(QStringLiteral("titleBar.png")), v);
    bar->setObjectName(QStringLiteral("titleBar"));
    bar->setFrame(QRectF(0, 0, 320, 44));
    bar->setUserInteractionEnabled(true);
    auto *title = new Label(QRectF(127, 12, 80, 20), bar);
    title->setObjectName(QStringLiteral("titleLabel"));
    title->setText(QStringLiteral("推荐图书"));
    title->setFont(Font::boldSystemFont(18));
    title->setTextColor(Qt::black);
    title->setTextAlignment(Qt::AlignHCenter);
    auto *left = ALTabBarController::titleBarButton(
        QRectF(10, 9, 55, 28), QStringLiteral("个人中心"), QStringLiteral("settingButton"), bar);
    connect(left, &Button::touchUpInside, this, [] {
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("goSettingView"),
                                                           QStringLiteral("fromHome"));
    });
    auto *right = ALTabBarController::titleBarButton(QRectF(265, 9, 46, 28), QStringLiteral("书架"),
                                                     QStringLiteral("bookshelfButton"), bar);
    connect(right, &Button::touchUpInside, this, [] {
        platform::NotificationCenter::defaultCenter().post(QStringLiteral("goBookshelfView"));
    });
}

void ZVRRecommendViewController::creatBannerView() {
    // The guard keeps the method from making a second banner controller.
    if (m_bannerViewController)
        return;
    m_bannerViewController = new ZVRBannerViewController(this);
    m_bannerViewController->setDelegate(this);
    addChildViewController(m_bannerViewController);
    auto *container =
        new View(QRectF(0, 0, bounds(view()).width(), ZVRRecommendModel::kBannerHeight));
    container->setObjectName(QStringLiteral("bannerContainer"));
    QWidget *bannerView = m_bannerViewController->view();
    // The banner's view is moved into a container at the top of the scroll content. The content
    // height is the banner's height until buildSections enlarges it.
    bannerView->setParent(container);
    setFrame(bannerView, QRectF(0, 0, bounds(view()).width(), ZVRRecommendModel::kBannerHeight));
    bannerView->show();
    m_scrollview->addContentSubview(container);
    m_scrollview->setContentSize(QSizeF(320, ZVRRecommendModel::kBannerHeight));
}

// The strip's frame comes from the model. Section 1 gets the name "sectionTitle0" and any other
// section gets "sectionTitle2"; "全部>>" opens that section's full list.
QWidget *ZVRRecommendViewController::sectionTitle(int section, const QString &name) {
    auto *strip = new View(ZVRRecommendModel::titleStripFrame(section), m_sections);
    strip->setObjectName(section == 1 ? QStringLiteral("sectionTitle0")
                                      : QStringLiteral("sectionTitle2"));
    auto *label = new Label(QRectF(12, 5, 100, 30), strip);
    label->setObjectName(QStringLiteral("sectionName"));
    label->setText(name);
    label->setFont(Font::boldSystemFont(16));
    label->setTextColor(kSectionColor);
    auto *all = new Button(QRectF(265, 5, 50, 30), strip);
    all->setObjectName(QStringLiteral("allButton"));
    all->setTitle(QStringLiteral("全部>>"));
    all->setTitleFont(Font::boldSystemFont(12));
    all->setTitleColor(kSectionColor);
    connect(all, &Button::touchUpInside, this,
            section == 1 ? &ZVRRecommendViewController::recommendallbook
                         : &ZVRRecommendViewController::newallbook);
    return strip;
}

void ZVRRecommendViewController::buildSections() {
    // The sections are built only once; a later sectionsReady changes nothing on the page.
    if (m_sections)
        return;
    m_sections = new View(QRectF(0, 0, 320, ZVRRecommendModel::kContentHeight));
    m_sections->setObjectName(QStringLiteral("sections"));
    m_scrollview->addContentSubview(m_sections);
    // m_sections starts at y 0 and so overlaps the banner area. Lowering it keeps the banner
    // container and the no-service label above it.
    m_sections->lower();

    // The topic strip.
    const QVariantList shown = m_model->shownTopics();
    auto *strip = new ScrollView(ZVRRecommendModel::topicStripFrame(), m_sections);
    strip->setObjectName(QStringLiteral("topicStrip"));
    strip->setShowsHorizontalScrollIndicator(false);
    strip->setShowsVerticalScrollIndicator(false);
    strip->setAlwaysBounceVertical(false);
    // Each topic view carries its index, so a tap reaches selectspecialtitle with the position in
    // shownTopics.
    for (int j = 0; j < shown.size(); ++j) {
        auto *topic = new ZVRSubSpecialtitleview(ZVRRecommendModel::topicFrame(j));
        topic->setIndex(j);
        topic->setDelegate(this);
        topic->setPictureURL(shown.at(j).toMap().value(QStringLiteral("url")).toString());
        strip->addContentSubview(topic);
        m_topicViews.append(topic);
    }
    strip->setContentSize(
        QSizeF(ZVRRecommendModel::topicStripContentWidth(int(m_model->secondArray().size())), 90));

    // The separator lines are drawn full width at the y positions the model lists.
    for (qreal y : ZVRRecommendModel::separatorLines()) {
        auto *line = new ImageView(Image::named(QStringLiteral("line.png")), m_sections);
        line->setFrame(QRectF(0, y, 320, 1));
    }
    sectionTitle(1, m_model->name0());
    sectionTitle(2, m_model->name1());

    // Each tile knows its section and index. Taps come back as SelectRecommendbook or
    // SelectNewBook, which look the book up again in the model by that index.
    const auto grid = [this](int section, const ZVRRecommendModel::BookList &books,
                             QList<QPointer<ZVRSubRecommendImageview>> &tiles) {
        for (int i = 0; i < books.size(); ++i) {
            auto *tile =
                new ZVRSubRecommendImageview(ZVRRecommendModel::tileFrame(section, i), m_sections);
            tile->setN(section);
            tile->setIndex(i);
            tile->setDelegate(this);
            tile->setBook(books.at(i));
            tiles.append(tile);
        }
    };
    grid(1, m_model->booksArray(), m_tiles1);
    grid(2, m_model->booksArray2(), m_tiles2);

    // The buttons below the grids open the same lists as the section's "全部>>".
    const auto allButton = [this](int section, const QString &image, const QString &name) {
        auto *b = new Button(ZVRRecommendModel::allButtonFrame(section), m_sections);
        b->setObjectName(name);
        b->setBackgroundImage(Image::named(image));
        b->setTitleColor(Qt::black);
        connect(b, &Button::touchUpInside, this,
                section == 1 ? &ZVRRecommendViewController::recommendallbook
                             : &ZVRRecommendViewController::newallbook);
    };
    allButton(1, QStringLiteral("allrecommendbtn.png"), QStringLiteral("recommendallbook"));
    allButton(2, QStringLiteral("allnewbookbtn.png"), QStringLiteral("newallbook"));

    // Further books than three rows continue the pattern below; the page grows with them.
    qreal bottom = ZVRRecommendModel::kContentHeight;
    if (!m_tiles2.isEmpty())
        bottom = qMax(bottom, frame(m_tiles2.last()).bottom() + 80);
    setFrame(m_sections, QRectF(0, 0, 320, bottom));
    m_scrollview->setContentSize(QSizeF(320, bottom));
}

// Section 2 reads m_tiles2 and any other value reads m_tiles1; tiles already destroyed are left
// out.
QList<ZVRSubRecommendImageview *> ZVRRecommendViewController::tiles(int section) const {
    QList<ZVRSubRecommendImageview *> out;
    for (const auto &t : section == 2 ? m_tiles2 : m_tiles1)
        if (t)
            out.append(t);
    return out;
}

QList<ZVRSubSpecialtitleview *> ZVRRecommendViewController::topicViews() const {
    QList<ZVRSubSpecialtitleview *> out;
    for (const auto &t : m_topicViews)
        if (t)
            out.append(t);
    return out;
}

void ZVRRecommendViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(true);
    if (auto *store = qobject_cast<ALTabBarController *>(tabBarController()))
        store->setTabBarHidden(false);
    // Each time the page appears the banner's paging is started and, through loadWhatIsMissing,
    // the failed loads are retried.
    if (m_bannerViewController)
        m_bannerViewController->startPageAction();
    loadWhatIsMissing();
}

void ZVRRecommendViewController::loadWhatIsMissing() {
    // A first load that failed or went out without a network is tried again, and so are
    // banners that never came.
    m_model->start();
    if (m_bannerViewController)
        m_bannerViewController->model()->reloadIfMissing();
}

void ZVRRecommendViewController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    setHidesBottomBarWhenPushed(false);
}

void ZVRRecommendViewController::hideStoreTabBar() {
    // The flag, set just before a push, covers that push, and viewWillDisappear clears it
    // afterwards. List and topic pushes do not call this, so they keep the tab bar.
    setHidesBottomBarWhenPushed(true);
    if (auto *store = qobject_cast<ALTabBarController *>(tabBarController()))
        store->setTabBarHidden(true);
}

void ZVRRecommendViewController::openBookDetail(const std::shared_ptr<ZVRBook> &book) {
    auto *nav = navigationController();
    // With no book or no navigation controller, nothing happens, and the tab bar is left as it is.
    if (!book || !nav)
        return;
    hideStoreTabBar();
    auto *detail = new ZVRBookDetailViewController();
    detail->setBook(book);
    nav->pushViewController(detail, true);
}

void ZVRRecommendViewController::SelectRecommendbook(int index) {
    // The index comes from the tile, and the model maps it to the recommended books; SelectNewBook
    // maps it to the new books.
    openBookDetail(m_model->recommendBook(index));
}

void ZVRRecommendViewController::SelectNewBook(int index) {
    openBookDetail(m_model->newBook(index));
}

void ZVRRecommendViewController::openList(const ZVRRecommendModel::ListTarget &target) {
    auto *nav = navigationController();
    if (!nav)
        return;
    auto *list = new ZVRDetailListViewController();
    list->setN(target.n);
    list->setSid(target.sid);
    // Section 1 lists get the name through setName0, and other sections through setName1, matching
    // the fields the list screen reads by n.
    if (target.n == 1)
        list->setName0(target.name);
    else
        list->setName1(target.name);
    nav->pushViewController(list, true);
}

void ZVRRecommendViewController::recommendallbook() {
    openList(m_model->recommendAllBooks());
}

void ZVRRecommendViewController::newallbook() {
    openList(m_model->newAllBooks());
}

void ZVRRecommendViewController::selectspecialtitle(int index) {
    // The topic is looked up in the model by the tapped index; its sid, url, describe and name are
    // copied to the topic screen.
    const auto topic = m_model->topic(index);
    auto *nav = navigationController();
    if (!topic || !nav)
        return;
    auto *list = new ZVRSubSpecialViewController();
    list->setSid(topic->sid);
    list->setUrl(topic->url);
    list->setDescribe(topic->describe);
    list->setName(topic->name);
    nav->pushViewController(list, true);
}

void ZVRRecommendViewController::goBookDetail(const std::shared_ptr<ZVRBook> &book, bool isGo) {
    // The HUD is dropped on every banner callback, but the detail page opens only when isGo is
    // true.
    if (isViewLoaded())
        ProgressHUD::hideAllHUDsForView(view());
    if (isGo)
        openBookDetail(book);
}

// A banner link opens in the subject screen with the tab bar hidden.
void ZVRRecommendViewController::goSubjectView(const QString &url) {
    auto *nav = navigationController();
    if (!nav)
        return;
    hideStoreTabBar();
    auto *page = new ZVRSubjectViewController();
    page->setTargetUrl(url);
    nav->pushViewController(page, true);
}

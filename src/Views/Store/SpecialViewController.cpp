/*
 * Builds the store's special-offer page as ZVRSpecialModel reports it. The model's signals drive a
 * loading indicator, a no-topics notice and addPieces, which turns each new Piece into a strip,
 * book tile, divider, list button, topic strip or topic picture inside one scroll view.
 * viewDidLoad builds the scroll view and title bar before starting the model, and each appearance
 * asks the model to retry an incomplete page. Touches on tiles, topics and buttons push a book
 * detail, topic list or full list screen onto the navigation controller.
 */
#include "Views/Store/SpecialViewController.h"

#include "Models/ZVRBook.h"
#include "Platform/NotificationCenter.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Font.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/ProgressHUD.h"
#include "Views/Common/ZVRNetworkNotice.h"
#include "Views/Store/Tabbar/ALTabBarController.h"
#include "Views/Store/ZVRBookDetailViewController.h"
#include "Views/Store/ZVRDetailListViewController.h"
#include "Views/Store/ZVRSubSpecialViewController.h"

using namespace platform::ui;
using Piece = ZVRSpecialModel::Piece;

namespace {
// Text colour shared by the section names and their "全部>>" buttons.
const QColor kSpecialSectionColor = rgb(72, 44, 11);

} // namespace

SpecialViewController::SpecialViewController(QObject *parent)
    : ViewController(parent), m_model(new ZVRSpecialModel(this)) {
    setObjectName(QStringLiteral("SpecialViewController"));
    // Loading changes that come before the view exists are dropped, since there is no view to hold
    // the indicator.
    connect(m_model, &ZVRSpecialModel::loadingChanged, this, [this](bool loading) {
        if (!isViewLoaded())
            return;
        if (loading)
            ProgressHUD::showHUDAddedTo(view());
        else
            ProgressHUD::hideAllHUDsForView(view());
    });
    connect(m_model, &ZVRSpecialModel::piecesAdded, this, &SpecialViewController::addPieces);
    connect(m_model, &ZVRSpecialModel::waitGaveUp, this, &SpecialViewController::showNotice);
    // A new wait clears the notice from an earlier give-up. m_notice is reset by hand because
    // deleteLater defers deletion. Until then the QPointer would still be set, and showNotice
    // would refuse to show a fresh notice.
    connect(m_model, &ZVRSpecialModel::waitingForTopics, this, [this] {
        if (m_notice)
            m_notice->deleteLater();
        m_notice = nullptr;
    });
}

SpecialViewController::~SpecialViewController() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void SpecialViewController::viewDidLoad() {
    QWidget *v = view();
    const QRectF b = bounds(v);
    // The page scrolls between the title bar and the store's tab bar.
    m_scrollview =
        new ScrollView(QRectF(0, 44, b.width(), b.height() - 44 - ALTabBarView::kHeight), v);
    m_scrollview->setObjectName(QStringLiteral("scrollview"));
    m_scrollview->setShowsHorizontalScrollIndicator(false);
    m_scrollview->setBackgroundPattern(Image::named(QStringLiteral("recommendBg.png")));
    // The handler captures the scroll view as a QPointer, so a destroyed scroll view is skipped.
    onResize(v, this, [v, sv = m_scrollview] {
        if (sv)
            setFrame(sv, QRectF(0, 44, v->width(), v->height() - 44 - ALTabBarView::kHeight));
    });
    buildTitleBar();
    // The model starts only after the scroll view exists, because addPieces returns at once
    // without it and would skip any pieces reported then.
    m_model->start();
}

void SpecialViewController::buildTitleBar() {
    QWidget *v = view();
    auto *bar = new ImageView(Image::named(QStringLiteral("titleBar.png")), v);
    bar->setObjectName(QStringLiteral("titleBar"));
    // The bar is laid out for a fixed 320-point width, the same width the page's content gets; the
    // title and buttons sit at absolute positions inside it.
    bar->setFrame(QRectF(0, 0, 320, 44));
    bar->setUserInteractionEnabled(true);
    auto *title = new Label(QRectF(127, 13, 80, 20), bar);
    title->setObjectName(QStringLiteral("titleLabel"));
    title->setText(QStringLiteral("特价免费"));
    title->setFont(Font::boldSystemFont(18));
    title->setTextColor(Qt::black);
    title->setTextAlignment(Qt::AlignHCenter);
    auto *left = ALTabBarController::titleBarButton(
        QRectF(10, 9, 55, 28), QStringLiteral("个人中心"), QStringLiteral("settingButton"), bar);
    // Neither button navigates itself; each posts a notification for an observer to act on, and
    // the settings request carries "fromHome" as its argument.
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

// Builds views only for pieces from index `from` onward, so each piecesAdded signal adds only what
// is new: with from = 6 and 10 pieces, pieces 6 to 9 are built. Section 1 means special price, and
// any other value is treated as free.
void SpecialViewController::addPieces(int from) {
    if (!m_scrollview)
        return;
    const auto &pieces = m_model->pieces();
    for (int k = from; k < pieces.size(); ++k) {
        const Piece &p = pieces.at(k);
        switch (p.kind) {
        case Piece::Kind::SectionStrip: {
            auto *strip = new View(p.frame);
            strip->setObjectName(p.section == 1 ? QStringLiteral("specialTitle")
                                                : QStringLiteral("freeTitle"));
            // Section 1's label and "全部>>" button are 20 high; the free section's are 30.
            const qreal h = p.section == 1 ? 20 : 30;
            auto *label = new Label(QRectF(12, 5, 100, h), strip);
            label->setObjectName(QStringLiteral("sectionName"));
            label->setText(p.section == 1 ? QStringLiteral("特价图书")
                                          : QStringLiteral("免费图书"));
            label->setFont(Font::boldSystemFont(16));
            label->setTextColor(kSpecialSectionColor);
            auto *all = new Button(QRectF(265, 5, 50, h), strip);
            all->setObjectName(QStringLiteral("allButton"));
            all->setTitle(QStringLiteral("全部>>"));
            all->setTitleFont(Font::boldSystemFont(12));
            all->setTitleColor(kSpecialSectionColor);
            connect(all, &Button::touchUpInside, this,
                    p.section == 1 ? &SpecialViewController::Specialallbook
                                   : &SpecialViewController::Freeallbook);
            m_scrollview->addContentSubview(strip);
            break;
        }
        case Piece::Kind::Tile: {
            // The tile keeps its section and index so that a touch can be reported with that
            // index; SelectRecommendbook and SelectNewBook then look the book up again from the
            // model.
            auto *tile = new ZVRSubRecommendImageview(p.frame);
            tile->setN(p.section);
            tile->setIndex(p.index);
            tile->setDelegate(this);
            tile->setBook(p.section == 1 ? m_model->specialBook(p.index)
                                         : m_model->freeBook(p.index));
            m_scrollview->addContentSubview(tile);
            (p.section == 1 ? m_tiles1 : m_tiles2).append(tile);
            break;
        }
        case Piece::Kind::Line: {
            auto *line = new ImageView(Image::named(QStringLiteral("line.png")));
            line->setObjectName(QStringLiteral("line"));
            line->setFrame(p.frame);
            m_scrollview->addContentSubview(line);
            break;
        }
        case Piece::Kind::AllButton: {
            auto *b = new Button(p.frame);
            b->setObjectName(p.section == 1 ? QStringLiteral("Specialallbook")
                                            : QStringLiteral("Freeallbook"));
            b->setBackgroundImage(Image::named(p.section == 1
                                                   ? QStringLiteral("allspecialpricebtn.png")
                                                   : QStringLiteral("freepricebookbtn.png")));
            connect(b, &Button::touchUpInside, this,
                    p.section == 1 ? &SpecialViewController::Specialallbook
                                   : &SpecialViewController::Freeallbook);
            m_scrollview->addContentSubview(b);
            break;
        }
        case Piece::Kind::TopicStrip: {
            // For this piece the index field carries the strip's content width. The strip is 90
            // high and scrolls horizontally.
            m_topicStrip = new ScrollView(p.frame);
            m_topicStrip->setObjectName(QStringLiteral("topicStrip"));
            m_topicStrip->setShowsHorizontalScrollIndicator(false);
            m_topicStrip->setShowsVerticalScrollIndicator(false);
            m_topicStrip->setAlwaysBounceVertical(false);
            m_topicStrip->setContentSize(QSizeF(p.index, 90));
            m_scrollview->addContentSubview(m_topicStrip);
            break;
        }
        case Piece::Kind::Topic: {
            // A topic that arrives before its strip has been built is dropped, since there is
            // nowhere to put it.
            if (!m_topicStrip)
                break;
            auto *topic = new ZVRSubSpecialtitleview(p.frame);
            topic->setIndex(p.index);
            topic->setDelegate(this);
            topic->setPictureURL(m_model->topicPicture(p.index));
            m_topicStrip->addContentSubview(topic);
            m_topicViews.append(topic);
            break;
        }
        }
    }
    // The model's content height is used when it is positive. Otherwise the height is maxHeight()
    // plus 10, so a maxHeight of 600 gives 610.
    const qreal height =
        m_model->contentHeight() > 0 ? m_model->contentHeight() : m_model->maxHeight() + 10;
    m_scrollview->setContentSize(QSizeF(320, height));
}

void SpecialViewController::showNotice() {
    // A notice appears only once the view exists and only if none is already up, so repeated
    // give-ups do not stack labels.
    if (!isViewLoaded() || m_notice)
        return;
    m_notice = ZVRNetworkNotice::makeLabel(QRectF(20, 110, 280, 60), view());
    m_notice->setObjectName(QStringLiteral("noticeLabel"));
    ZVRNetworkNotice::mark(m_notice);
    m_notice->show();
}

// Section 2 selects the free tiles and any other value selects the special-price ones. Destroyed
// tiles are left out, so the count can be lower than the number built.
QList<ZVRSubRecommendImageview *> SpecialViewController::tiles(int section) const {
    QList<ZVRSubRecommendImageview *> out;
    for (const auto &t : section == 2 ? m_tiles2 : m_tiles1)
        if (t)
            out.append(t);
    return out;
}

QList<ZVRSubSpecialtitleview *> SpecialViewController::topicViews() const {
    QList<ZVRSubSpecialtitleview *> out;
    for (const auto &t : m_topicViews)
        if (t)
            out.append(t);
    return out;
}

// Each appearance hides the navigation bar, paints the navigation view white and shows the store's
// tab bar again, which hideStoreTabBar may have hidden before a push.
void SpecialViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (auto *nav = navigationController()) {
        nav->setNavigationBarHidden(true);
        QPalette pal = nav->view()->palette();
        pal.setColor(QPalette::Window, Qt::white);
        nav->view()->setPalette(pal);
    }
    if (auto *store = qobject_cast<ALTabBarController *>(tabBarController()))
        store->setTabBarHidden(false);
    loadWhatIsMissing();
}

void SpecialViewController::loadWhatIsMissing() {
    // A page a failure left unfinished is tried again.
    m_model->reloadIfIncomplete();
}

void SpecialViewController::viewWillDisappear(bool animated) {
    ViewController::viewWillDisappear(animated);
    // Clears the flag hideStoreTabBar set, so a later push that does not ask for it keeps the
    // bottom bar.
    setHidesBottomBarWhenPushed(false);
}

// Runs before a book's detail page is pushed. The flag covers the platform's bottom bar, and the
// store's custom bar is hidden directly.
void SpecialViewController::hideStoreTabBar() {
    setHidesBottomBarWhenPushed(true);
    if (auto *store = qobject_cast<ALTabBarController *>(tabBarController()))
        store->setTabBarHidden(true);
}

void SpecialViewController::SelectRecommendbook(int index) {
    const auto book = m_model->specialBook(index);
    auto *nav = navigationController();
    // If the model has no book at this index, or there is no navigation controller, the page stays
    // as it is.
    if (!book || !nav)
        return;
    hideStoreTabBar();
    auto *detail = new ZVRBookDetailViewController();
    detail->setBook(book);
    nav->pushViewController(detail, true);
}

void SpecialViewController::SelectNewBook(int index) {
    const auto book = m_model->freeBook(index);
    auto *nav = navigationController();
    if (!book || !nav)
        return;
    hideStoreTabBar();
    auto *detail = new ZVRBookDetailViewController();
    detail->setBook(book);
    nav->pushViewController(detail, true);
}

void SpecialViewController::selectspecialtitle(int index) {
    const auto topic = m_model->topic(index);
    auto *nav = navigationController();
    // The topic's id, address, description and name are passed to the list screen. Unlike the book
    // pages, this push leaves the store's tab bar shown.
    if (!topic || !nav)
        return;
    auto *list = new ZVRSubSpecialViewController();
    list->setSid(topic->sid);
    list->setUrl(topic->url);
    list->setDescribe(topic->describe);
    list->setName(topic->name);
    nav->pushViewController(list, true);
}

// n chooses which full list the list screen shows: Specialallbook passes 3 and Freeallbook passes
// 4.
void SpecialViewController::openList(int n) {
    auto *nav = navigationController();
    if (!nav)
        return;
    auto *list = new ZVRDetailListViewController();
    list->setN(n);
    nav->pushViewController(list, true);
}

void SpecialViewController::Specialallbook() {
    openList(3);
}

void SpecialViewController::Freeallbook() {
    openList(4);
}

/*
 * Drives the reading screen's bottom bar. It holds a strip of five buttons, a drawer (contents,
 * bookmarks, notes), a page-slider panel, a brightness panel with a night switch, and a font-size
 * panel. Closed panels sit at y = screenHeight; menuSelected slides at most one up above the
 * strip, records it in m_openPanel, swaps the strip picture and posts "pushWebViewToRight" with
 * the button's tag as text. m_pushedAside tracks whether the drawer is open and follows both this
 * controller's posts and any other. The slider keeps m_prevValue/m_saveValue so "back" can return
 * to an earlier page, and the controller also feeds the contents table.
 */
#include "Views/Reading/ZVRBottomViewController.h"

#include "Logic/Reading/ZVRReadingMath.h"
#include "Models/Layout/ZVRChapter.h"
#include "Models/ZVRAccount.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRBookEdition.h"
#include "Platform/Log.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Screen.h"
#include "Platform/UserDefaults.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Font.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/View.h"
#include "Utils/ZVRCommon.h"
#include "Views/Reading/ZVRBookmarkView.h"
#include "Views/Reading/ZVRNotesView.h"
#include "Views/Reading/ZVRReadingColors.h"
#include "Views/Reading/ZVRSlider.h"
#include "Views/Reading/ZVRSwitchView.h"

#include <QMouseEvent>

using namespace platform::ui;

namespace {
// Height of the page and font panels; the brightness panel uses kBrightnessHeight.
constexpr qreal kPanelHeight = 60;
constexpr qreal kBrightnessHeight = 48;
} // namespace

ZVRBottomViewController::ZVRBottomViewController(QObject *parent) : ViewController(parent) {}

ZVRBottomViewController::~ZVRBottomViewController() {
    // Drops the observer registered in viewDidLoad, whose lambda captures this.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void ZVRBottomViewController::viewDidLoad() {
    // All layout below is measured from screenHeight: a closed panel sits at exactly this y.
    screenHeight = float(platform::Screen::height() - 44);
    QWidget *root = view();
    root->setObjectName(QStringLiteral("bottomBarView"));
    // The bar's view lies over the page while the bars are shown: only its strip and panels
    // are drawn, the page stays visible through the rest.
    if (auto *v = qobject_cast<View *>(root))
        v->setBackgroundColor(Qt::transparent);
    // The bar is laid out for a fixed 320 width.
    setFrame(root, QRectF(0, 0, 320, screenHeight));
    // Releases on the root view go to eventFilter and then touchAt.
    root->installEventFilter(this);
    // The drawer is built first and reads accountId, bookId, edition and readingBook, so these
    // must be set before the view loads. The strip is built last, so as a later sibling it draws
    // above the drawer and panels. orderForKeyboard needs every widget to exist.
    buildDrawer();
    buildPanels();
    buildStrip();
    orderForKeyboard();
    fillContents();
    // The bar follows where the page view is, whoever moved it.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, QStringLiteral("pushWebViewToRight"), [this](const platform::Notification &n) {
            // True only for the object "0"; any other object, or none, means the drawer is closed.
            m_pushedAside = n.object.isValid() && n.object.toString() == QLatin1String("0");
        });
    // Starts with every panel below the view, the plain strip picture and no panel recorded.
    sendHidden();
}

void ZVRBottomViewController::buildStrip() {
    const qreal sh = screenHeight;
    // Five 64-wide buttons fill the 320 strip; each tag is captured by value for menuSelected.
    bottomView = new View(QRectF(0, sh - m_stripHeight, 320, m_stripHeight), view());
    bottomView->setObjectName(QStringLiteral("bottomView"));
    bottomBGView = new ImageView(bottomView);
    bottomBGView->setFrame(QRectF(0, 0, 320, m_stripHeight));
    bottomBGView->setObjectName(QStringLiteral("bottomBGView"));
    for (int tag = 0; tag < 5; ++tag) {
        auto *b = new Button(QRectF(tag * 64, 0, 64, m_stripHeight), bottomView);
        b->setTag(tag);
        b->setObjectName(QStringLiteral("menuButton%1").arg(tag));
        connect(b, &Button::touchUpInside, this, [this, tag] { menuSelected(tag); });
    }
    bookMarkImageView = new ImageView(Image::named(QStringLiteral("bookmark.png")), view());
    bookMarkImageView->setObjectName(QStringLiteral("bookMarkImageView"));
    // Hung in the page's right margin, below the top bar: never over the text.
    bookMarkImageView->setFrame(QRectF(302, 0, 14, 22));
    // The marker reflects isShowBookMark as it stands at load time; setBookMarkState and button 4
    // change it later.
    bookMarkImageView->setHidden(!isShowBookMark);
}

void ZVRBottomViewController::orderForKeyboard() {
    // Tab goes along the strip, and from a strip button into what it opens (only what shows is
    // reached) before the next button.
    auto strip = [this](int tag) {
        // Strip buttons are found by the object names buildStrip gave them; a missing one is null
        // and skipped.
        return bottomView
                   ? bottomView->findChild<QWidget *>(QStringLiteral("menuButton%1").arg(tag))
                   : nullptr;
    };
    auto *notes = qobject_cast<ZVRNotesView *>(notesView.data());
    const QList<QWidget *> order{strip(0),
                                 contentsBtn,
                                 bookMarkBtn,
                                 noteBtn,
                                 tableView,
                                 bmView ? bmView->bookmarkTable.data() : nullptr,
                                 notes ? notes->tableView() : nullptr,
                                 strip(1),
                                 nightModeSlider,
                                 nightModeSwitch,
                                 strip(2),
                                 slider,
                                 backReadButton,
                                 strip(3),
                                 fontView ? fontView->findChild<QWidget *>("fontButton1") : nullptr,
                                 fontView ? fontView->findChild<QWidget *>("fontButton2") : nullptr,
                                 fontView ? fontView->findChild<QWidget *>("fontButton3") : nullptr,
                                 strip(4)};
    // Qt orders only widgets that take the focus; a list without rows yet takes it later.
    QList<QPair<QWidget *, Qt::FocusPolicy>> policies;
    // Widgets that refuse focus get TabFocus for a moment so setTabOrder links them, then their
    // old policy is restored.
    for (QWidget *w : order)
        if (w && w->focusPolicy() == Qt::NoFocus) {
            policies.append({w, w->focusPolicy()});
            w->setFocusPolicy(Qt::TabFocus);
        }
    // Each non-null widget is chained to the previous one, so null entries leave no gap.
    QWidget *previous = nullptr;
    for (QWidget *w : order) {
        if (!w)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
    for (const auto &p : policies)
        p.first->setFocusPolicy(p.second);
}

void ZVRBottomViewController::buildDrawer() {
    const qreal sh = screenHeight;
    // The drawer fills everything above the strip.
    const qreal drawerH = sh - m_stripHeight;
    // This full-screen view takes no input, so touches pass through it.
    menuBGView = new View(QRectF(0, 0, 320, sh), view());
    menuBGView->setObjectName(QStringLiteral("menuBGView"));
    menuBGView->setUserInteractionEnabled(false);
    contentBGView = new ImageView(view());
    contentBGView->setObjectName(QStringLiteral("contentBGView"));
    // Drawer and background start at the bottom edge; menuSelected(0) moves both to y 0.
    contentBGView->setFrame(QRectF(0, sh, 320, drawerH));
    contentView = new View(QRectF(0, sh - 20, 284, drawerH), view());
    contentView->setObjectName(QStringLiteral("contentView"));
    // The tab row sits along the drawer's bottom; three 89-wide tabs use 267 of its 268.
    contentMenuView = new View(QRectF(9, drawerH - 30, 268, 30), contentView);
    contentMenuView->setObjectName(QStringLiteral("contentMenuView"));
    const QStringList names{QStringLiteral("contentsBtn"), QStringLiteral("bookMarkBtn"),
                            QStringLiteral("noteBtn")};
    const QStringList titles{QStringLiteral("目录"), QStringLiteral("书签"),
                             QStringLiteral("笔记")};
    QList<Button *> tabs;
    for (int i = 0; i < 3; ++i) {
        auto *b = new Button(QRectF(i * 89, 0, 89, 30), contentMenuView);
        // Tags 10, 11 and 12 are the values contentMenuSelected switches on.
        b->setTag(10 + i);
        b->setObjectName(names[i]);
        b->setTitle(titles[i]);
        const int tag = 10 + i;
        connect(b, &Button::touchUpInside, this, [this, tag] { contentMenuSelected(tag); });
        tabs << b;
    }
    contentsBtn = tabs[0];
    bookMarkBtn = tabs[1];
    noteBtn = tabs[2];
    // The tab colours can only be set once the buttons exist.
    colourDrawerTabs();

    ctView = new View(QRectF(9, 0, 268, drawerH - 30), contentView);
    ctView->setObjectName(QStringLiteral("ctView"));
    tableView = new TableView(ctView->bounds(), ctView);
    tableView->setObjectName(QStringLiteral("tableView"));
    tableView->setSeparatorStyle(SeparatorStyle::None);
    tableView->setRowHeight(50);
    // The drawer's background (day or night) shows through its lists.
    tableView->setBackgroundColor(Qt::transparent);
    tableView->setDataSource(this);
    tableView->setDelegate(this);

    bmView = new ZVRBookmarkView(QRectF(3, 0, 268, drawerH - 30), contentView);
    // The ids are copied at build time; menuSelected(0) updates the edition again and reloads.
    bmView->accountId = accountId;
    bmView->bookId = bookId;
    bmView->edition = edition;
    bmView->bgImageView->setHidden(true);
    bmView->getBookmark();
    bmView->setHidden(true);
    notesView = new ZVRNotesView(QRectF(3, 0, 264, drawerH - 30),
                                 readingBook ? readingBook->bookServerId : 0, edition, contentView);
    notesView->setHidden(true);
    // The contents list starts as the visible tab.
    ctView->raise();
    // The background follows the mode at build time; applyNightMode swaps it later.
    contentBGView->setImageNamed(ZVRReadingColors::nightMode()
                                     ? QStringLiteral("nig_muluback.png")
                                     : QStringLiteral("day_muluback.png"));
}

void ZVRBottomViewController::buildPanels() {
    const qreal sh = screenHeight;
    // Page panel.
    percentView = new View(QRectF(0, sh, 320, kPanelHeight), view());
    percentView->setObjectName(QStringLiteral("percentView"));
    percentView->setBackgroundColor(QColor(40, 36, 32, 230));
    slider = new ZVRSlider(QRectF(15, 30, 220, 22), percentView);
    slider->setObjectName(QStringLiteral("slider"));
    // A page a key, ten with Page Up and Page Down.
    slider->setKeySteps(1, 10);
    // valueChanged drives a live preview through sliderChanged; released commits through
    // sliderReleased.
    connect(slider, &ZVRSlider::valueChanged, this, &ZVRBottomViewController::sliderChanged);
    connect(slider, &ZVRSlider::released, this, &ZVRBottomViewController::sliderReleased);
    pageLabel = new Label(QRectF(15, 6, 220, 20), percentView);
    pageLabel->setObjectName(QStringLiteral("pageLabel"));
    pageLabel->setTextColor(Qt::white);
    backReadButton = new Button(QRectF(248, 18, 60, 28), percentView);
    backReadButton->setObjectName(QStringLiteral("backReadButton"));
    backReadButton->setTitle(QStringLiteral("返回"));
    backReadButton->setTitleColor(Qt::white);
    backReadButton->setBackgroundColor(QColor(90, 80, 70));
    backReadButton->setShadow(Qt::black, QPointF(0, 2), 3, 0.7);
    connect(backReadButton, &Button::touchUpInside, this, &ZVRBottomViewController::backRead);

    // Brightness panel.
    nightModeView = new View(QRectF(0, sh - kBrightnessHeight, 320, kBrightnessHeight), view());
    nightModeView->setObjectName(QStringLiteral("nightModeView"));
    nightModeBGView = new ImageView(nightModeView);
    nightModeBGView->setFrame(nightModeView->bounds());
    nightModeBGView->setBackgroundColor(QColor(40, 36, 32, 230));
    nightModeSlider = new ZVRSlider(QRectF(35, 10, 150, 10), nightModeView);
    nightModeSlider->setObjectName(QStringLiteral("nightModeSlider"));
    // Brightness runs from 0.2 to 1.0; a stored value under 0.1 means full brightness (0.05 → 1.0,
    // 0.6 → 0.6).
    nightModeSlider->setMinimumValue(0.2f);
    nightModeSlider->setMaximumValue(1.0f);
    nightModeSlider->setKeySteps(0.05f, 0.2f);
    const double stored = platform::UserDefaults::standard().doubleForKey("brightness");
    nightModeSlider->setValue(stored < 0.1 ? 1.0f : float(stored));

    nightModeSwitch =
        new ZVRSwitchView(QRectF(230, sh - m_stripHeight - kBrightnessHeight + 7, 76, 28), view());
    nightModeSwitch->setObjectName(QStringLiteral("nightModeSwitch"));
    nightModeSwitch->setTitle(QStringLiteral("夜间"), 1);
    nightModeSwitch->setTitle(QStringLiteral("日间"), 0);
    nightModeSwitch->setOn(ZVRReadingColors::nightMode());
    nightModeSwitch->setHidden(true);
    // Flipping the switch persists the mode and recolours the drawer through applyNightMode.
    connect(nightModeSwitch, &ZVRSwitchView::valueChanged, this,
            &ZVRBottomViewController::applyNightMode);

    // Font panel: the picture of the three sizes with a button over each.
    fontView = new View(QRectF(0, sh, 320, kPanelHeight), view());
    fontView->setObjectName(QStringLiteral("fontView"));
    fontView->setBackgroundColor(QColor(40, 36, 32, 230));
    fontMenuBar = new ImageView(fontView);
    fontMenuBar->setObjectName(QStringLiteral("fontMenuBar"));
    fontMenuBar->setFrame(QRectF(40, 10, 240, 40));
    for (int tag = 1; tag <= 3; ++tag) {
        // Buttons at x 40, 120 and 200, each 80 wide, cover the 240-wide picture with tags 1 to 3.
        auto *b = new Button(QRectF(40 + (tag - 1) * 80, 10, 80, 40), fontView);
        b->setTag(tag);
        // The picture under the buttons shows the three sizes.
        b->setObjectName(QStringLiteral("fontButton%1").arg(tag));
        connect(b, &Button::touchUpInside, this, [this, tag] { fontSizeChanged(tag); });
    }
}

void ZVRBottomViewController::fillContents() {
    // A null chapter still yields an empty title, so row numbers stay aligned with chapter order.
    auto titles = [](const std::shared_ptr<ZVRBookEdition> &ed) {
        QStringList out;
        if (ed)
            for (const auto &c : ed->chapters)
                out << (c ? c->title() : QString());
        return out;
    };
    if (readingBook) {
        // Each list is filled only while empty, so repeated calls do nothing once titles are
        // loaded.
        if (chineseContents.isEmpty())
            chineseContents = titles(readingBook->chineseBookEdition);
        if (englishContents.isEmpty())
            englishContents = titles(readingBook->englishBookEdition);
    }
}

void ZVRBottomViewController::moveTo(QWidget *w, qreal y) {
    // Only y changes; x and size are kept.
    if (w) {
        const QRectF f = frame(w);
        setFrame(w, QRectF(f.x(), y, f.width(), f.height()));
    }
}

void ZVRBottomViewController::setStrip(const QString &image) {
    // The name is stored even before the strip exists, so stripImageName reports it either way.
    m_strip = image;
    if (bottomBGView)
        bottomBGView->setImageNamed(image);
}

QString ZVRBottomViewController::stripImageName() const {
    return m_strip;
}

void ZVRBottomViewController::sendHidden() {
    // Dereferences nightModeSwitch, so it needs the loaded view. It closes everything but neither
    // posts nor changes m_pushedAside.
    setStrip(QStringLiteral("readingMenu00.png"));
    nightModeSwitch->setHidden(true);
    closePanels();
    m_openPanel = -1;
}

void ZVRBottomViewController::closeDrawer() {
    // Acts only while the drawer is open. It clears the flag without posting, and resets the bar
    // only if the view is loaded.
    if (!m_pushedAside)
        return;
    m_pushedAside = false;
    if (isViewLoaded())
        sendHidden();
}

void ZVRBottomViewController::openPanel(QWidget *panel, int tag) {
    m_openPanel = tag;
    m_keyRun = false;
    // Rests the panel on the strip's top edge: y = screenHeight - strip height - panel height, 60
    // for the page and font panels.
    moveTo(panel, screenHeight - m_stripHeight - frame(panel).height());
    setUserInteractionEnabled(panel, canClicked);
    panel->raise();
}

void ZVRBottomViewController::postMenu(const QString &which) {
    // Only "0" marks the drawer open. A null string posts no object at all, which the post below
    // sends for closing.
    m_pushedAside = which == QLatin1String("0");
    // No object puts the page view back in place.
    platform::NotificationCenter::defaultCenter().post(
        QStringLiteral("pushWebViewToRight"), which.isNull() ? QVariant() : QVariant(which));
}

void ZVRBottomViewController::closePanels() {
    m_keyRun = false;
    // The drawer and every panel return below the view; the strip and the bookmark marker stay.
    for (QWidget *w : {static_cast<QWidget *>(nightModeView), static_cast<QWidget *>(contentView),
                       static_cast<QWidget *>(contentBGView), static_cast<QWidget *>(percentView),
                       static_cast<QWidget *>(fontView)})
        moveTo(w, screenHeight);
}

void ZVRBottomViewController::menuSelected(int tag) {
    // Forces the view to load so the subviews used below exist.
    view();
    nightModeSwitch->setHidden(true);
    // A second tap on the button of the open panel (1 to 3) closes it. Button 0 has its own toggle
    // through m_pushedAside, and 4 opens no panel.
    if (tag >= 1 && tag <= 3 && m_openPanel == tag) {
        // The button that opened a panel closes it again: the strip shows no panel.
        sendHidden();
        postMenu(QString());
        return;
    }
    switch (tag) {
    case 0:
        if (m_pushedAside) {
            // The button that opened the drawer closes it: the page comes back, the bars stay.
            postMenu(QString());
            sendHidden();
            break;
        }
        setStrip(QStringLiteral("readingMenu11.png"));
        // Each opening reloads bookmarks and notes for the current edition, so marks added while
        // reading show up.
        moveTo(nightModeView, screenHeight);
        moveTo(percentView, screenHeight);
        m_openPanel = -1;
        bmView->edition = edition;
        bmView->getBookmark();
        if (auto *notes = qobject_cast<ZVRNotesView *>(notesView.data()))
            notes->refreshViewWithBook(readingBook ? readingBook->bookServerId : 0, edition);
        setFrame(contentView, QRectF(QPointF(0, 0), frame(contentView).size()));
        setFrame(contentBGView, QRectF(QPointF(0, 0), frame(contentBGView).size()));
        // The background is raised first and the drawer after it, so both lie above the panels
        // with the drawer on top.
        contentBGView->raise();
        contentView->raise();
        setUserInteractionEnabled(ctView, canClicked);
        postMenu(QStringLiteral("0"));
        break;
    case 1:
        setStrip(QStringLiteral("readingMenu22.png"));
        closePanels();
        openPanel(nightModeView, 1);
        nightModeSwitch->setHidden(false);
        nightModeSwitch->raise();
        postMenu(QStringLiteral("1"));
        break;
    case 2:
        setStrip(QStringLiteral("readingMenu33.png"));
        closePanels();
        // The reader turned pages since the slider last chose one: "back" returns to the page
        // the slider is opened from.
        if (int(slider->value()) != m_saveValue)
            m_prevValue = m_saveValue = int(slider->value());
        openPanel(percentView, 2);
        postMenu(QStringLiteral("2"));
        break;
    case 3:
        setStrip(QStringLiteral("readingMenu44.png"));
        closePanels();
        openPanel(fontView, 3);
        changeFontSizeMenu(ZVRCommon::fontSizeOfCurrentAccount());
        postMenu(QStringLiteral("3"));
        break;
    case 4:
        // While touches are disabled or the drawer is open, the bookmark toggle is refused and the
        // strip shows the picture used for the open drawer.
        if (!canClicked || m_pushedAside) {
            setStrip(QStringLiteral("readingMenu11.png"));
            return;
        }
        setStrip(QStringLiteral("readingMenu00.png"));
        isShowBookMark = !isShowBookMark;
        bookMarkImageView->setHidden(!isShowBookMark);
        closePanels();
        m_openPanel = -1;
        if (auto *d = delegate.get())
            d->updateBookMarkState(isShowBookMark);
        postMenu(QStringLiteral("4"));
        break;
    default:
        break;
    }
}

void ZVRBottomViewController::contentMenuSelected(int tag) {
    // All three lists are hidden first. An unknown tag leaves them hidden and the tab selection
    // unchanged.
    bmView->setHidden(true);
    ctView->setHidden(true);
    notesView->setHidden(true);
    QWidget *shown = nullptr;
    if (tag == 10)
        shown = ctView;
    else if (tag == 11)
        shown = bmView;
    else if (tag == 12)
        shown = notesView;
    // The notes are refreshed each time their tab is chosen.
    if (auto *notes = qobject_cast<ZVRNotesView *>(notesView.data()); notes && tag == 12)
        notes->refreshViewWithBook(readingBook ? readingBook->bookServerId : 0, edition);
    if (!shown)
        return;
    contentsBtn->setSelected(tag == 10);
    bookMarkBtn->setSelected(tag == 11);
    noteBtn->setSelected(tag == 12);
    shown->setHidden(false);
    shown->raise();
    setUserInteractionEnabled(shown, canClicked);
}

void ZVRBottomViewController::changeFontSizeMenu(int size) {
    // Maps 16, 18 and 20 to fontSize1 to fontSize3, e.g. (18 - 14) / 2 = 2; other sizes leave the
    // picture as it is.
    if (size == 16 || size == 18 || size == 20)
        fontMenuBar->setImageNamed(QStringLiteral("fontSize%1.png").arg((size - 14) / 2));
}

void ZVRBottomViewController::fontSizeChanged(int tag) {
    if (tag < 1 || tag > 3) {
        ZVRLOG(QStringLiteral("change font size error:%1").arg(tag));
        return;
    }
    // Tag 1 → 16, 2 → 18, 3 → 20, the inverse of changeFontSizeMenu. Choosing the account's
    // current size posts nothing.
    const int size = 2 * tag + 14;
    if (size == ZVRCommon::fontSizeOfCurrentAccount())
        return;
    changeFontSizeMenu(size);
    platform::NotificationCenter::defaultCenter().post(
        QStringLiteral("FONTSIZECHANGED"), QVariant(),
        QVariantMap{{QStringLiteral("fontSize"), size}});
}

void ZVRBottomViewController::setBookMarkState(bool state) {
    // Unlike button 4, this tells no delegate and posts nothing.
    isShowBookMark = state;
    if (bookMarkImageView)
        bookMarkImageView->setHidden(!state);
}

void ZVRBottomViewController::applyNightMode(bool night) {
    // The mode is persisted first. The switch is set only when it differs, so a call coming from
    // the switch itself does not set it again.
    platform::UserDefaults::standard().setObject(QStringLiteral("nightMode"), night);
    if (nightModeSwitch && nightModeSwitch->isOn() != night)
        nightModeSwitch->setOn(night);
    contentBGView->setImageNamed(night ? QStringLiteral("nig_muluback.png")
                                       : QStringLiteral("day_muluback.png"));
    colourDrawerTabs();
    // All three lists reload because their cells read the mode each time they are filled.
    tableView->reloadData();
    bmView->bookmarkTable->reloadData();
    if (auto *notes = qobject_cast<ZVRNotesView *>(notesView.data()))
        notes->tableView()->reloadData();
}

void ZVRBottomViewController::colourDrawerTabs() {
    // By day the drawer's own brown; by night the screens' text, readable on the dark drawer.
    const ZVRReadingColors colors = ZVRReadingColors::current();
    for (Button *b : {contentsBtn.data(), bookMarkBtn.data(), noteBtn.data()}) {
        if (!b)
            continue;
        // Each tab gets a normal title colour and a selected one, both chosen for the current
        // mode.
        b->setTitleColor(colors.pick(rgb(115, 99, 87), colors.text));
        b->setTitleColor(colors.pick(rgb(230, 126, 34), colors.accent), StateSelected);
    }
}

void ZVRBottomViewController::touchAt(const QPointF &point) {
    if (m_pushedAside) {
        // With the drawer open, only a release in the left 20 points or right of x 289, and above
        // the bottom 50, closes it: (300, 100) closes, (150, 100) is ignored.
        if ((point.x() < 20 || point.x() > 289) && point.y() < screenHeight - 50) {
            platform::NotificationCenter::defaultCenter().post(
                QStringLiteral("pushWebViewToRight"));
            m_pushedAside = false;
            sendHidden();
            emit barsShouldHide();
        }
        return;
    }
    // With the drawer closed, any release on the root view asks for the bars to hide.
    emit barsShouldHide();
}

bool ZVRBottomViewController::eventFilter(QObject *watched, QEvent *event) {
    // Only releases on the root view itself are taken, and they are consumed; releases delivered
    // to child widgets never reach this filter.
    if (watched == view() && event->type() == QEvent::MouseButtonRelease) {
        touchAt(static_cast<QMouseEvent *>(event)->position());
        return true;
    }
    return ViewController::eventFilter(watched, event);
}

// ---- Page slider ----

void ZVRBottomViewController::setPages(int openingIndex, int pageCount) {
    // The slider is 1-based over 1 to max(1, count): index 4 of 120 shows 5. Both saved values are
    // set equal, so "back" stays on this page until the reader chooses another.
    view();
    m_pageCount = qMax(0, pageCount);
    slider->setMinimumValue(1);
    slider->setMaximumValue(float(qMax(1, m_pageCount)));
    slider->setValue(float(openingIndex + 1));
    m_prevValue = m_saveValue = int(slider->value());
    m_keyRun = false;
    updatePageLabel(int(slider->value()) - 1);
}

void ZVRBottomViewController::showPage(int index, int pageCount) {
    view();
    // Unlike setPages, the saved values are kept, so "back" still returns to the earlier choice.
    m_pageCount = qMax(0, pageCount);
    slider->setMaximumValue(float(qMax(1, m_pageCount)));
    slider->setValue(float(index + 1));
    m_keyRun = false;
    updatePageLabel(index);
}

void ZVRBottomViewController::updatePageLabel(int index) {
    // A caller-supplied pageLabelAt replaces the default "page of pages" text.
    pageLabel->setText(pageLabelAt ? pageLabelAt(index)
                                   : ZVRReadingMath::pageOfPagesLabel(index, m_pageCount));
}

void ZVRBottomViewController::sliderChanged(float value) {
    // The 1-based float becomes a 0-based index, truncated: 7.6 gives 6. The false flag marks a
    // preview, not a final choice.
    const int index = int(value - 1);
    updatePageLabel(index);
    emit pageChosen(index, false);
}

void ZVRBottomViewController::sliderReleased() {
    // With prev 3 and save 10, dragging to 25 gives prev 10, save 25. A first key step to 26 gives
    // prev 25, save 26; further steps in the same run move only save, so "back" still returns to
    // 25.
    const int value = int(slider->value());
    const bool byKey = slider->lastMoveByKey();
    if (m_saveValue != value) {
        // Each step of a run of keys moves the same choice on, as a drag's moves do.
        if (!(byKey && m_keyRun))
            m_prevValue = m_saveValue;
        m_saveValue = value;
    }
    m_keyRun = byKey;
    emit pageChosen(value - 1, true);
}

void ZVRBottomViewController::backRead() {
    // Swaps the two values so a second "back" returns: with prev 25 and save 27 the slider goes to
    // 25, leaving prev 27 and save 25.
    m_keyRun = false;
    slider->setValue(float(m_prevValue));
    const int index = m_prevValue - 1;
    m_prevValue = m_saveValue;
    m_saveValue = int(slider->value());
    updatePageLabel(index);
    emit pageChosen(index, true);
}

// ---- Contents table ----

int ZVRBottomViewController::numberOfRowsInSection(TableView *, int) {
    // The row count uses the Chinese titles unless they are empty.
    return int(chineseContents.isEmpty() ? englishContents.size() : chineseContents.size());
}

TableViewCell *ZVRBottomViewController::cellForRowAtIndexPath(TableView *tv, const IndexPath &ip) {
    static const QString kId = QStringLiteral("ContentTableViewCell");
    TableViewCell *cell = tv->dequeueReusableCellWithIdentifier(kId);
    if (!cell) {
        cell = new TableViewCell(kId);
        cell->setSelectionStyle(CellSelectionStyle::None);
        cell->setBackgroundColor(Qt::transparent);
        auto *label = new Label(QRectF(10, 3, 250, 44), cell->contentView());
        label->setTag(7);
        QFont f;
        f.setPixelSize(15);
        label->setFont(f);
    }
    // Titles are loaded here again in case the book was set after the view loaded.
    fillContents();
    auto *label = qobject_cast<Label *>(platform::ui::viewWithTag(cell->contentView(), 7));
    // Language 1 picks the Chinese titles, anything else the English; value() gives an empty title
    // past the end.
    const QStringList &list = currentLanguage == 1 ? chineseContents : englishContents;
    if (label) {
        label->setText(list.value(ip.row));
        // The chapter on screen takes no touch: it is set apart in the reader's accent, bold,
        // readable on the drawer by day and by night.
        const bool current = ip.row == currentChapterId;
        const ZVRReadingColors colors = ZVRReadingColors::current();
        label->setTextColor(current ? colors.accent : colors.pick(rgb(115, 99, 87), colors.text));
        QFont f = label->font();
        f.setBold(current);
        label->setFont(f);
    }
    // The current chapter's row is disabled for touch; the others stay enabled.
    setUserInteractionEnabled(cell, ip.row != currentChapterId);
    return cell;
}

void ZVRBottomViewController::didSelectRowAtIndexPath(TableView *, const IndexPath &ip) {
    // Taps are ignored while touches are disabled and on the current chapter; the row index
    // travels as the notification's object.
    if (!canClicked || ip.row == currentChapterId)
        return;
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("jumpToContent"), ip.row);
}

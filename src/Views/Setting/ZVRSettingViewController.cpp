/*
 * Builds the personal-centre screen ("个人中心"): the account area at the top, a table of settings
 * rows described by ZVRSettingModel, and a title bar with a store button. The model makes the
 * decisions and signals them: openScreen pushes another screen, accountChanged redraws the account
 * area and the table, and closed leaves. The table's data-source and delegate calls forward to the
 * model, and each toggle row reports back through selectLeftButton or selectRightButton with its
 * tag. The store button and a left swipe both end in Hide; the model's closed signal then either
 * posts goBookStoreView or pops this screen.
 */
#include "Views/Setting/ZVRSettingViewController.h"

#include "Platform/NotificationCenter.h"
#include "Platform/Screen.h"
#include "Platform/ui/Font.h"
#include "Platform/ui/GestureRecognizer.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/TabBarController.h"
#include "Platform/ui/TabOrder.h"
#include "Views/Setting/ZVRAboutViewController.h"
#include "Views/Setting/ZVREffectViewController.h"
#include "Views/Setting/ZVRExperienceViewController.h"
#include "Views/Setting/ZVRLogInViewController.h"
#include "Views/Setting/ZVRSettingWeiBoViewController.h"
#include "Views/Store/ZVRCogradientViewController.h"

using namespace platform::ui;
using Screen = ZVRSettingModel::Screen;

ZVRSettingViewController::ZVRSettingViewController(QObject *parent)
    : ViewController(parent), m_model(std::make_unique<ZVRSettingModel>()) {
    connect(m_model.get(), &ZVRSettingModel::openScreen, this, [this](Screen s) { openScreen(s); });
    // The account area and every row can depend on the sign-in state, so both are redrawn.
    connect(m_model.get(), &ZVRSettingModel::accountChanged, this, [this]() {
        updateView();
        if (m_tableView)
            m_tableView->reloadData();
    });
    // When storeButtonPressed has set m_toStore, the flag is cleared before the post and this
    // screen is not popped here. Otherwise it is popped, but only while it is still on the stack.
    connect(m_model.get(), &ZVRSettingModel::closed, this, [this]() {
        if (m_toStore) {
            // The hub takes the screens above the store off, this one included.
            m_toStore = false;
            platform::NotificationCenter::defaultCenter().post(QStringLiteral("goBookStoreView"));
            return;
        }
        if (auto *nav = navigationController(); nav && nav->viewControllers().contains(this))
            nav->popViewController(true);
    });
}

ZVRSettingViewController::~ZVRSettingViewController() = default;

// loadDefaults runs before any widget exists, so updateView and the toggles read values that are
// already loaded.
void ZVRSettingViewController::viewDidLoad() {
    QWidget *root = view();
    root->setObjectName(QStringLiteral("ZVRSettingViewController"));
    const qreal w = platform::Screen::width(), h = platform::Screen::height();
    setFrame(root, QRectF(0, 0, w, h));
    m_model->setHost(root);
    m_model->loadDefaults();
    // Tab goes through the screen as a person reads it: the title bar, the account, the list.
    platform::ui::setTabOrderFollowsLayout(root);

    auto *background = new ImageView(Image::named(QStringLiteral("bookshelfBg.png")), root);
    background->setFrame(QRectF(0, 0, w, h));

    // The account area.
    m_logoutLogoImage = new ImageView(Image::named(QStringLiteral("setting_avatar_off.png")), root);
    m_logoutLogoImage->setFrame(QRectF(20, 57, 60, 60));
    m_loginLogoImage = new ImageView(Image::named(QStringLiteral("setting_avatar.png")), root);
    m_loginLogoImage->setFrame(QRectF(20, 57, 60, 60));
    m_loginState = new Label(QRectF(92, 77, 150, 20), root);
    m_loginState->setObjectName(QStringLiteral("loginState"));
    m_loginState->setFont(Font::boldSystemFont(16));
    m_loginState->setTextColor(grey(0.3));
    m_accountName = new Label(QRectF(92, 77, 150, 20), root);
    m_accountName->setObjectName(QStringLiteral("accountName"));
    m_accountName->setFont(Font::boldSystemFont(16));
    m_accountName->setTextColor(grey(0.15));
    m_logoutArrowImage = new ImageView(Image::named(QStringLiteral("settingRightArrow.png")), root);
    m_logoutArrowImage->setFrame(QRectF(150, 79, 9, 16));
    m_rightButton = new Button(QRectF(250, 73, 55, 28), root);
    m_rightButton->setObjectName(QStringLiteral("rightButton"));
    m_rightButton->setTitleFont(Font::boldSystemFont(12));
    connect(m_rightButton, &Button::touchUpInside, this, [this]() { rightButtonPressed(); });

    // The table.
    m_tableView = new TableView(QRectF(0, 130, 320, h - 130), root);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setBackgroundColor(Qt::transparent);
    m_tableView->setSeparatorStyle(SeparatorStyle::SingleLine);
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);

    // Called here, once the account widgets exist; before that, updateView returns early.
    updateView();

    // The title bar.
    auto *titleBar = new ImageView(Image::named(QStringLiteral("titleBar.png")), root);
    titleBar->setFrame(QRectF(0, 0, 320, 44));
    titleBar->setUserInteractionEnabled(true);
    auto *title = new Label(QRectF(127, 13, 80, 20), titleBar);
    title->setText(QStringLiteral("个人中心"));
    title->setFont(Font::boldSystemFont(17));
    title->setBackgroundColor(Qt::transparent);
    m_storeButton = new Button(QRectF(265, 9, 46, 28), titleBar);
    m_storeButton->setObjectName(QStringLiteral("storeButton"));
    m_storeButton->setBackgroundImage(Image::named(QStringLiteral("logout.png")));
    m_storeButton->setTitle(QStringLiteral("书城"));
    m_storeButton->setTitleFont(Font::boldSystemFont(12));
    m_storeButton->setTitleColor(Qt::black);
    connect(m_storeButton, &Button::touchUpInside, this, [this]() { storeButtonPressed(); });

    // A left swipe closes the screen like the store button, but without setting m_toStore.
    new SwipeGestureRecognizer(
        root, [this](GestureRecognizer *) { Hide(); }, SwipeGestureRecognizer::Left);
}

// The account may change while another screen, such as login, is on top, so each appearance
// redraws the account area and reloads the table.
void ZVRSettingViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(true);
    updateView();
    if (m_tableView)
        m_tableView->reloadData();
}

// Does nothing until viewDidLoad has made the right button. Signed in shows the account avatar and
// name; signed out shows the other avatar, "请登录" and the arrow. The button's title always comes
// from the model.
void ZVRSettingViewController::updateView() {
    if (!m_rightButton)
        return;
    m_rightButton->setBackgroundImage(Image::named(QStringLiteral("logout.png")));
    m_rightButton->setTitleColor(grey(0.2));
    const bool signedIn = m_model->isSignedIn();
    setHidden(m_loginState, signedIn);
    setHidden(m_accountName, !signedIn);
    setHidden(m_logoutLogoImage, signedIn);
    setHidden(m_logoutArrowImage, signedIn);
    setHidden(m_loginLogoImage, !signedIn);
    if (signedIn)
        m_accountName->setText(m_model->accountName());
    else
        m_loginState->setText(QStringLiteral("请登录"));
    m_rightButton->setTitle(m_model->rightButtonTitle());
}

void ZVRSettingViewController::rightButtonPressed() {
    m_model->rightButtonPressed();
}

void ZVRSettingViewController::Hide() {
    m_model->Hide();
}

// m_toStore is set only when the screen directly below this one is not a TabBarController but some
// screen further down is. Example: [T, A, this] with T a TabBarController gives i=2; the loop
// checks only index 0, finds T, and A is not a tab bar, so it is true. With [T, this] it is false
// and closing simply pops.
void ZVRSettingViewController::storeButtonPressed() {
    if (auto *nav = navigationController()) {
        // The store lies further down the stack: the screens above it go with this one.
        const auto stack = nav->viewControllers();
        const int i = int(stack.indexOf(this));
        bool storeFurtherDown = false;
        for (int j = 0; j + 1 < i; ++j)
            storeFurtherDown = storeFurtherDown || qobject_cast<TabBarController *>(stack.at(j));
        m_toStore = i > 0 && !qobject_cast<TabBarController *>(stack.at(i - 1)) && storeFurtherDown;
    }
    Hide();
}

int ZVRSettingViewController::numberOfSectionsInTableView(TableView *) {
    return ZVRSettingModel::numberOfSections();
}

int ZVRSettingViewController::numberOfRowsInSection(TableView *, int section) {
    return ZVRSettingModel::numberOfRowsInSection(section);
}

// A new cell is made on every call. The model's tag picks the row kind: a negative tag gives an
// arrow row, handled by didSelectRow, and any other tag gives a toggle named "toggle" plus the tag
// (tag 3 gives "toggle3") that starts from the model's value and reports to this delegate.
TableViewCell *ZVRSettingViewController::cellForRowAtIndexPath(TableView *, const IndexPath &ip) {
    auto *cell = new TableViewCell();
    cell->setSelectionStyle(CellSelectionStyle::None);
    cell->setBackgroundColor(Qt::transparent);
    cell->textLabel()->setFont(Font::systemFont(14));
    cell->textLabel()->setText(m_model->titleForRow(ip.section, ip.row));
    cell->textLabel()->setBackgroundColor(Qt::transparent);
    const int tag = ZVRSettingModel::toggleTagForRow(ip.section, ip.row);
    if (tag < 0) {
        auto *arrow = new ImageView(Image::named(QStringLiteral("settingRightArrow.png")),
                                    cell->contentView());
        arrow->setFrame(QRectF(267, 9, 9, 16));
    } else {
        auto *toggle = new ZVRToggleView(QRectF(220, 3, 60, 26), cell->contentView());
        toggle->setObjectName(QStringLiteral("toggle%1").arg(tag));
        toggle->setTag(tag);
        toggle->setOn(m_model->toggleValue(tag));
        toggle->setDelegate(this);
    }
    return cell;
}

qreal ZVRSettingViewController::heightForRowAtIndexPath(TableView *, const IndexPath &) {
    return kRowHeight;
}

qreal ZVRSettingViewController::heightForHeaderInSection(TableView *, int) {
    return kHeaderHeight;
}

qreal ZVRSettingViewController::heightForFooterInSection(TableView *, int) {
    return 0;
}

// A new header is made on every call, with its title taken from the model for the section.
QWidget *ZVRSettingViewController::viewForHeaderInSection(TableView *, int section) {
    // The header stays at the top while its rows scroll under it: it hides them.
    auto *header = new View(QRectF(0, 0, 320, kHeaderHeight));
    header->setBackgroundColor(QColor(236, 224, 202));
    auto *label = new Label(QRectF(10, 0, 300, kHeaderHeight), header);
    label->setText(ZVRSettingModel::headerTitle(section));
    label->setFont(Font::boldSystemFont(14));
    label->setTextColor(grey(0.35));
    label->setBackgroundColor(Qt::transparent);
    return header;
}

// The model decides what a tapped row does, often through openScreen.
void ZVRSettingViewController::didSelectRowAtIndexPath(TableView *, const IndexPath &ip) {
    m_model->didSelectRow(ip.section, ip.row);
}

// Toggle presses come back with the toggle's tag, which is the row's tag from toggleTagForRow.
void ZVRSettingViewController::selectLeftButton(int tag) {
    m_model->selectLeftButton(tag);
}

void ZVRSettingViewController::selectRightButton(int tag) {
    m_model->selectRightButton(tag);
}

// The binding and purchased-books screens come from their own factory methods, while openScreen
// builds the other screens itself.
ViewController *ZVRSettingViewController::makeBindingScreen() {
    return new ZVRSettingWeiBoViewController();
}

ViewController *ZVRSettingViewController::makePurchasedBooksScreen() {
    return new ZVRCogradientViewController();
}

// Without a navigation controller nothing opens. A value outside the switch leaves next null and
// pushes nothing; otherwise the new screen is remembered in m_lastPushed and pushed with
// animation.
void ZVRSettingViewController::openScreen(Screen screen) {
    auto *nav = navigationController();
    if (!nav)
        return;
    ViewController *next = nullptr;
    switch (screen) {
    case Screen::Login:
        next = new ZVRLogInViewController();
        break;
    case Screen::Binding:
        next = makeBindingScreen();
        break;
    case Screen::PurchasedBooks:
        next = makePurchasedBooksScreen();
        break;
    case Screen::Experience:
        next = new ZVRExperienceViewController();
        break;
    case Screen::Effect:
        next = new ZVREffectViewController();
        break;
    case Screen::About:
        next = new ZVRAboutViewController();
        break;
    }
    if (!next)
        return;
    m_lastPushed = next;
    nav->pushViewController(next, true);
}

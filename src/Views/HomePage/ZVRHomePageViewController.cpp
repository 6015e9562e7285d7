/*
 * Builds the home screen in viewDidLoad: a full-screen background, a back button, five picture
 * buttons tagged 0 to 4, and a text label over the fifth button. What a button does is left to a
 * ZVRHomePageModel built from the account and book ids on each call. The controller only uses the
 * model to enable the continue-reading button, forwards taps by tag, and on back pops itself off
 * the navigation stack.
 */
#include "Views/HomePage/ZVRHomePageViewController.h"

#include "Platform/NotificationCenter.h"
#include "Platform/Screen.h"
#include "Platform/ui/Font.h"
#include "Platform/ui/GestureRecognizer.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/NavigationController.h"

using namespace platform::ui;

ZVRHomePageViewController::ZVRHomePageViewController(QObject *parent) : ViewController(parent) {}

ZVRHomePageViewController::~ZVRHomePageViewController() {
    // Unregisters from the default notification centre so no notification reaches a destroyed
    // controller.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void ZVRHomePageViewController::viewDidLoad() {
    QWidget *root = view();
    root->setObjectName(QStringLiteral("ZVRHomePageViewController"));
    const qreal w = platform::Screen::width(), h = platform::Screen::height();
    setFrame(root, QRectF(0, 0, w, h));

    auto *background = new ImageView(Image::named(QStringLiteral("homePageBg.png")), root);
    background->setFrame(QRectF(0, 0, w, h));

    m_backButton = new Button(QRectF(10, 9, 46, 28), root);
    m_backButton->setObjectName(QStringLiteral("backButton"));
    m_backButton->setBackgroundImage(Image::named(QStringLiteral("settingBack.png")));
    m_backButton->setTitle(QStringLiteral("  返回"));
    m_backButton->setTitleFont(Font::boldSystemFont(12));
    m_backButton->setTitleColor(grey(0.1));
    connect(m_backButton, &Button::touchUpInside, this, [this]() { backButtonAction(); });

    // Store, search, bookshelf and settings in two columns; continue reading below them.
    const QString pictures[4] = {
        QStringLiteral("home_store.png"), QStringLiteral("home_search.png"),
        QStringLiteral("home_shelf.png"), QStringLiteral("home_setting.png")};
    const QString names[5] = {QStringLiteral("bstoreButton"), QStringLiteral("searchButton"),
                              QStringLiteral("bshelfButton"), QStringLiteral("settingButton"),
                              QStringLiteral("gonReadButton")};
    // On screens at least 568 high the grid starts 30 points lower.
    const qreal top = h >= 568 ? 130 : 100;
    for (int tag = 0; tag < 5; ++tag) {
        // Tags 0–3 form a two-column grid: even tags at x 20, odd tags at x 170, and each row
        // (tag/2) adds 120. With top 130, tags 0 and 1 are at y 130, tags 2 and 3 at y 250, and
        // tag 4 is 280 wide at y 370.
        const QRectF frame = tag < 4
                                 ? QRectF(tag % 2 == 0 ? 20 : 170, top + (tag / 2) * 120, 130, 100)
                                 : QRectF(20, top + 240, 280, 70);
        auto *button = new Button(frame, root);
        button->setObjectName(names[tag]);
        button->setTag(tag);
        button->setBackgroundImage(
            Image::named(tag < 4 ? pictures[tag] : QStringLiteral("home_read.png")));
        connect(button, &Button::touchUpInside, this, [this, button]() { buttonSelected(button); });
        m_buttons.append(button);
    }
    // The label has the same frame as the fifth button and lets mouse events through, so touches
    // reach the button underneath.
    m_gonReadLabel = new Label(QRectF(20, top + 240, 280, 70), root);
    m_gonReadLabel->setObjectName(QStringLiteral("gonReadLabel"));
    m_gonReadLabel->setText(QStringLiteral("继续阅读"));
    m_gonReadLabel->setFont(Font::boldSystemFont(20));
    m_gonReadLabel->setTextColor(Qt::white);
    m_gonReadLabel->setTextAlignment(Qt::AlignHCenter);
    m_gonReadLabel->setBackgroundColor(Qt::transparent);
    m_gonReadLabel->setUserInteractionEnabled(false);
    m_gonReadLabel->setAttribute(Qt::WA_TransparentForMouseEvents);

    const ZVRHomePageModel model(m_accountid, m_bookid);
    const bool canContinue = model.canContinueReading();
    // m_buttons is indexed by tag, so the model's ContinueReading value picks the button with that
    // tag.
    Button *gonRead = m_buttons.value(ZVRHomePageModel::ContinueReading);
    gonRead->setEnabled(canContinue);
    gonRead->setUserInteractionEnabled(canContinue);
    m_gonReadLabel->setAlpha(model.continueLabelAlpha());

    // A right swipe anywhere on the view acts like the back button.
    new SwipeGestureRecognizer(
        root, [this](GestureRecognizer *) { backButtonAction(); }, SwipeGestureRecognizer::Right);
}

void ZVRHomePageViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(true);
}

Button *ZVRHomePageViewController::buttonWithTag(int tag) const {
    return m_buttons.value(tag);
}

void ZVRHomePageViewController::buttonSelected(Button *button) {
    if (button)
        ZVRHomePageModel(m_accountid, m_bookid).buttonSelected(button->tag());
}

void ZVRHomePageViewController::backButtonAction() {
    ZVRHomePageModel(m_accountid, m_bookid).backButtonAction();
    // The controller pops only while it is in the stack, so a back action after it has been
    // removed pops no other screen.
    if (auto *nav = navigationController(); nav && nav->viewControllers().contains(this))
        nav->popViewController(true);
}

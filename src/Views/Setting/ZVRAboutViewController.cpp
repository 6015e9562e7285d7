/*
 * Builds the about screen once, when its view loads: a full-screen bookshelf background, a centred
 * logo and program name, a label with the short version string read from the info plist, and a
 * drawn title bar holding a back button. Each time the screen comes up, viewWillAppear hides the
 * navigation controller's own bar, since the title bar drawn here takes its place. A touch on the
 * back button calls backview, which pops this controller off the navigation stack with an
 * animation.
 */
#include "Views/Setting/ZVRAboutViewController.h"

#include "Platform/Screen.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Font.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/NavigationController.h"
#include "Utils/ZVRPlistUtil.h"

using namespace platform::ui;

ZVRAboutViewController::ZVRAboutViewController(QObject *parent) : ViewController(parent) {}

void ZVRAboutViewController::viewDidLoad() {
    QWidget *root = view();
    root->setObjectName(QStringLiteral("ZVRAboutViewController"));
    // Everything is placed in absolute points against the screen size read once here; the logo is
    // centred by (w - 100) / 2, so on a 320-point-wide screen it starts at x = 110.
    const qreal w = platform::Screen::width(), h = platform::Screen::height();
    setFrame(root, QRectF(0, 0, w, h));
    auto *background = new ImageView(Image::named(QStringLiteral("bookshelfBg.png")), root);
    background->setFrame(QRectF(0, 0, w, h));

    auto *logo = new ImageView(Image::named(QStringLiteral("about_logo.png")), root);
    logo->setFrame(QRectF((w - 100) / 2, 110, 100, 100));
    auto *name = new Label(QRectF(0, 222, w, 24), root);
    name->setText(QStringLiteral("Zevrin阅读"));
    name->setFont(Font::boldSystemFont(18));
    name->setTextAlignment(Qt::AlignHCenter);
    name->setBackgroundColor(Qt::transparent);

    m_versionlabel = new Label(QRectF(0, 250, w, 20), root);
    m_versionlabel->setObjectName(QStringLiteral("versionlabel"));
    // The label shows whatever string the plist entry converts to; it is set once, at load, and
    // not refreshed afterwards.
    m_versionlabel->setText(ZVRPlistUtil::getInfoPlistData()
                                .value(QStringLiteral("CFBundleShortVersionString"))
                                .toString());
    m_versionlabel->setTextAlignment(Qt::AlignHCenter);
    m_versionlabel->setFont(Font::systemFont(14));
    m_versionlabel->setTextColor(Qt::black);
    m_versionlabel->setBackgroundColor(Qt::transparent);

    // Added after the other children, so it is stacked above them; interaction is switched on so
    // that touches reach the back button inside it.
    auto *titleBar = new ImageView(Image::named(QStringLiteral("titleBar.png")), root);
    titleBar->setFrame(QRectF(0, 0, 320, 44));
    titleBar->setUserInteractionEnabled(true);
    auto *title = new Label(QRectF(120, 13, 80, 20), titleBar);
    title->setText(QStringLiteral("关 于"));
    title->setTextAlignment(Qt::AlignHCenter);
    title->setFont(Font::boldSystemFont(18));
    title->setTextColor(rgb(26, 26, 26));
    title->setShadowColor(Qt::white);
    title->setShadowOffset(QPointF(0, 1));
    title->setBackgroundColor(Qt::transparent);
    auto *back = new Button(QRectF(12, 9, 46, 28), titleBar);
    back->setObjectName(QStringLiteral("backButton"));
    back->setBackgroundImage(Image::named(QStringLiteral("settingBack.png")));
    back->setTitle(QStringLiteral("返回"));
    back->setTitleFont(Font::boldSystemFont(12));
    back->setTitleColor(Qt::black);
    // With this controller as the context object, Qt drops the connection when the controller is
    // destroyed.
    connect(back, &Button::touchUpInside, this, [this]() { backview(); });
}

void ZVRAboutViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (auto *nav = navigationController())
        nav->setNavigationBarHidden(true);
}

void ZVRAboutViewController::backview() {
    // Does nothing when the screen is not inside a navigation stack.
    if (auto *nav = navigationController())
        nav->popViewController(true);
}

/*
 * Runs the store's tabs with a custom picture bar in place of the platform's tab bar, which
 * setTabBarHidden keeps hidden whatever is asked. On touch-down the bar calls tabWillSelect, where
 * the delegate may refuse the change. A completed touch then calls tabWasSelected, which selects
 * the tab and tells the delegate. Touches on closed tabs come out as unavailableTabTouched. Left
 * and right swipes across the store post notifications for the bookshelf or settings screens.
 */
#include "Views/Store/Tabbar/ALTabBarController.h"

#include "Logic/Hub/ZVRHubRules.h"
#include "Platform/NotificationCenter.h"
#include "Platform/ui/Font.h"
#include "Platform/ui/Image.h"
#include "Platform/ui/TabOrder.h"
#include "Views/Store/Tabbar/ALTabScreen.h"

#include <QEvent>

using namespace platform::ui;

ALTabBarController::ALTabBarController(QObject *parent) : TabBarController(parent) {}

void ALTabBarController::viewDidLoad() {
    // Tab goes through the screen as a person reads it.
    platform::ui::setTabOrderFollowsLayout(view());
    TabBarController::viewDidLoad();
    setTabBarHidden(false);
    QWidget *v = view();
    const QRectF b = bounds(v);
    m_customTabBarView = new ALTabBarView(
        QRectF(0, b.height() - ALTabBarView::kHeight, b.width(), ALTabBarView::kHeight));
    m_customTabBarView->setDelegate(this);
    // The tab set-up: the four tab buttons, then "书架", which carries the index that stands for
    // the bookshelf and so leaves the store for it.
    m_customTabBarView->addButton(QStringLiteral("bookshelfButton"),
                                  QStringLiteral("tabbar_shelf.png"), ZVRHubRules::kBookshelfIndex);
    // Action 0 lets touches complete a selection, and the home tab, tag 0, starts highlighted.
    m_customTabBarView->setGoSelectedAction(0);
    m_customTabBarView->selectButtonIndex(0);
    addSubview(v, m_customTabBarView);
    // The bar stays at the bottom edge when the store's view changes size.
    onResize(v, this, [v, bar = QPointer<ALTabBarView>(m_customTabBarView)] {
        if (!bar)
            return;
        setFrame(bar,
                 QRectF(0, v->height() - ALTabBarView::kHeight, v->width(), ALTabBarView::kHeight));
        // Raised so the bar stays above the selected tab's content.
        bar->raise();
    });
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
}

void ALTabBarController::viewWillAppear(bool animated) {
    // The desktop has no status bar to hide.
    TabBarController::viewWillAppear(animated);
    if (m_customTabBarView)
        m_customTabBarView->raise();
}

void ALTabBarController::handleSwipeFrom(SwipeGestureRecognizer *recognizer) {
    const int dir = recognizer ? recognizer->recognizedDirection() : 0;
    auto &center = platform::NotificationCenter::defaultCenter();
    // Every direction other than Left posts goSettingView.
    if (dir == SwipeGestureRecognizer::Left)
        center.post(QStringLiteral("goBookshelfView"));
    else
        center.post(QStringLiteral("goSettingView"));
}

void ALTabBarController::setTabBarEnable(int enable) {
    // view() is called for its side effect: the bar is created in viewDidLoad, so the view must be
    // loaded before the bar is used. setSelectedIndex does the same.
    view();
    m_customTabBarView->setTabBarEnable(enable);
}

void ALTabBarController::setTabBarHidden(bool hidden) {
    m_tabBarHidden = hidden;
    if (m_customTabBarView) {
        m_customTabBarView->setHidden(hidden);
        if (!hidden)
            m_customTabBarView->raise();
    }
    // The platform's own bar never shows, whatever is asked.
    setPlatformTabBarHidden(true);
}

void ALTabBarController::setSelectedIndex(int index) {
    TabBarController::setSelectedIndex(index);
    view();
    // The bar highlights the button whose tag equals index, not the button at that position.
    m_customTabBarView->selectButtonIndex(index);
    m_customTabBarView->raise();
}

void ALTabBarController::tabWillSelect(qint64 index) {
    m_willSelectIndex = index;
    bool allowed = true;
    if (auto *d = delegate())
        allowed = d->tabBarControllerShouldSelectViewController(this, nullptr);
    m_customTabBarView->setGoSelectedAction(allowed ? 0 : 1);
}

void ALTabBarController::tabUnavailable(qint64 index) {
    emit unavailableTabTouched(int(index));
}

void ALTabBarController::tabWasSelected(qint64 index) {
    // The tab already shown, touched again: what a failure left missing is asked again.
    if (index == selectedIndex())
        if (auto *screen = dynamic_cast<ALTabScreen *>(selectedViewController()))
            screen->loadWhatIsMissing();
    setSelectedIndex(int(index));
    if (auto *d = delegate())
        d->tabBarControllerDidSelectViewController(this, nullptr);
}

Button *ALTabBarController::titleBarButton(const QRectF &frame, const QString &title,
                                           const QString &name, QWidget *parent) {
    auto *b = new Button(frame, parent);
    b->setObjectName(name);
    b->setBackgroundImage(Image::named(QStringLiteral("logout.png")));
    b->setTitle(title);
    b->setTitleFont(Font::boldSystemFont(12));
    b->setTitleColor(Qt::black);
    return b;
}

/*
 * Keeps child view controllers as tabs, shows only the selected one's view above a 49-point bar of
 * buttons, and passes appearance transitions to the selection. Tabs are QPointers, so
 * viewControllers() skips destroyed ones and m_selected indexes that filtered list. rebuildBar
 * remakes the buttons from the current list and layoutTabs places the views; both do nothing
 * before loadView has made the view and bar. A button press asks the delegate before it selects.
 */
#include "Platform/ui/TabBarController.h"

#include "Platform/ui/Button.h"
#include "Platform/ui/Font.h"
#include "Platform/ui/View.h"

#include <QEvent>

namespace platform::ui {

namespace {} // namespace

TabBarController::TabBarController(QObject *parent) : ViewController(parent) {}

void TabBarController::loadView() {
    auto *v = new View();
    v->setBackgroundColor(Qt::white);
    // Starting size 320×568; the resize hook installed next re-lays the tabs whenever it changes.
    ui::setFrame(v, QRectF(0, 0, 320, 568));
    setView(v);
    onResize(v, this, [this]() { layoutTabs(); });
    m_bar = new View(v);
    m_bar->setObjectName(QStringLiteral("platformTabBar"));
    m_bar->setBackgroundColor(rgb(30, 30, 30));
    // The hidden state may have been set before the view existed, so it is applied here.
    m_bar->setHidden(m_barHidden);
    rebuildBar();
    layoutTabs();
}

QWidget *TabBarController::tabBar() {
    // Calling view() loads the view if needed, so m_bar has been made by the time it returns.
    view();
    return m_bar;
}

void TabBarController::setPlatformTabBarHidden(bool hidden) {
    m_barHidden = hidden;
    if (m_bar)
        m_bar->setHidden(hidden);
    layoutTabs();
}

void TabBarController::setViewControllers(const QList<ViewController *> &vcs) {
    ViewController *old = selectedViewController();
    const bool wasAppeared = isVisible();
    // When visible, the old selection gets disappear hooks before the list changes, and the new
    // selection gets appear hooks afterwards.
    if (old && wasAppeared) {
        old->beginAppearanceTransition(false, false);
        old->endAppearanceTransition();
    }
    for (const auto &t : m_tabs) {
        // Controllers kept in the new list stay children; only dropped ones are hidden and
        // detached.
        if (t && !vcs.contains(t)) {
            if (t->isViewLoaded())
                t->view()->hide();
            t->removeFromParentViewController();
        }
    }
    m_tabs.clear();
    for (ViewController *vc : vcs) {
        addChildViewController(vc);
        m_tabs.append(vc);
    }
    // The index is clamped, not reset: a selection of 3 with a new list of two becomes 1, and an
    // empty list gives 0.
    m_selected = vcs.isEmpty() ? 0 : qBound(0, m_selected, int(vcs.size()) - 1);
    rebuildBar();
    layoutTabs();
    if (ViewController *now = selectedViewController(); now && wasAppeared) {
        now->beginAppearanceTransition(true, false);
        now->endAppearanceTransition();
    }
}

void TabBarController::addViewController(ViewController *vc) {
    QList<ViewController *> vcs = viewControllers();
    vcs.append(vc);
    setViewControllers(vcs);
}

QList<ViewController *> TabBarController::viewControllers() const {
    QList<ViewController *> out;
    for (const auto &t : m_tabs)
        if (t)
            out.append(t);
    return out;
}

ViewController *TabBarController::selectedViewController() const {
    const auto vcs = viewControllers();
    return m_selected >= 0 && m_selected < vcs.size() ? vcs.at(m_selected) : nullptr;
}

void TabBarController::setSelectedIndex(int index) {
    const auto vcs = viewControllers();
    if (index < 0 || index >= vcs.size())
        return;
    ViewController *old = selectedViewController();
    ViewController *now = vcs.at(index);
    m_selected = index;
    // Choosing the current tab again only re-lays out, with no appearance hooks.
    if (old == now) {
        layoutTabs();
        return;
    }
    // Both begin hooks run before layoutTabs swaps the views and both end hooks after, so each
    // child sees its view change inside its transition.
    if (isVisible() && old)
        old->beginAppearanceTransition(false, false);
    if (isVisible())
        now->beginAppearanceTransition(true, false);
    layoutTabs();
    if (isVisible() && old)
        old->endAppearanceTransition();
    if (isVisible())
        now->endAppearanceTransition();
}

void TabBarController::layoutTabs() {
    if (!isViewLoaded())
        return;
    const QRectF b = ui::bounds(view());
    // barH only sizes the content area; the bar keeps its frame at the bottom even when hidden.
    const qreal barH = m_barHidden ? 0 : kBarHeight;
    if (m_bar)
        ui::setFrame(m_bar, QRectF(0, b.height() - kBarHeight, b.width(), kBarHeight));
    ViewController *sel = selectedViewController();
    for (ViewController *vc : viewControllers()) {
        if (vc != sel) {
            if (vc->isViewLoaded())
                vc->view()->hide();
            continue;
        }
        QWidget *v = vc->view();
        // A tab's view is moved into this view when it is first selected; vc->view() may load it
        // here.
        if (v->parentWidget() != view())
            v->setParent(view());
        ui::setFrame(v, QRectF(0, 0, b.width(), b.height() - barH));
        v->show();
        // Lowered so the content stays under the bar, which is raised at the end.
        v->lower();
    }
    if (m_bar)
        m_bar->raise();
}

void TabBarController::rebuildBar() {
    if (!m_bar)
        return;
    for (QWidget *w : subviews(m_bar))
        delete w;
    const auto vcs = viewControllers();
    // Buttons share a fixed 320-point width: four tabs get 80 points each, at x 0, 80, 160 and
    // 240.
    const qreal w = vcs.isEmpty() ? 0 : 320.0 / vcs.size();
    for (int i = 0; i < vcs.size(); ++i) {
        auto *b = new Button(QRectF(i * w, 0, w, kBarHeight), m_bar);
        b->setObjectName(QStringLiteral("platformTab%1").arg(i));
        b->setTitle(vcs.at(i)->title());
        b->setTitleFont(Font::systemFont(12));
        b->setTag(i);
        // The list is fetched again at press time because the tabs may have changed since this
        // button was made; an index beyond it does nothing.
        connect(b, &Button::touchUpInside, this, [this, i]() {
            const auto list = viewControllers();
            if (i >= list.size())
                return;
            if (m_delegate &&
                !m_delegate->tabBarControllerShouldSelectViewController(this, list.at(i)))
                return;
            setSelectedIndex(i);
            // Did-select is reported even when the tab was already selected.
            if (m_delegate)
                m_delegate->tabBarControllerDidSelectViewController(this, list.at(i));
        });
    }
}

} // namespace platform::ui

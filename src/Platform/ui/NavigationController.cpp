/*
 * Keeps a stack of view controllers under one view, with a bar on top showing the top screen's
 * title and a back button. Every push, pop and replacement builds a new list and passes it to
 * transitionTo. transitionTo swaps m_stack at once and runs the appearance hooks and delegate
 * calls around two steps. `change` shows the coming view and hides the leaving one; `finish` ends
 * the appearance transitions and releases controllers that left. Both steps run immediately, or
 * through Transition::perform when the controller is on screen and animated or a transition was
 * added. Stack entries are QPointers, so deleted controllers drop out of viewControllers().
 */
#include "Platform/ui/NavigationController.h"

#include "Platform/ui/Animation.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/Font.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/View.h"

#include <QEvent>

namespace platform::ui {

namespace {} // namespace

NavigationController::NavigationController(ViewController *root, QObject *parent)
    : ViewController(parent) {
    if (root)
        setViewControllers({root}, false);
}

NavigationController::~NavigationController() {
    for (const auto &vc : m_stack) {
        // Views still parented here are detached first, so they are not deleted along with this
        // controller's view.
        if (vc && vc->isViewLoaded() && vc->view()->parentWidget()) {
            vc->view()->hide();
            vc->view()->setParent(nullptr);
        }
    }
}

void NavigationController::loadView() {
    auto *v = new View();
    v->setBackgroundColor(Qt::black);
    // Only a starting frame; the resize hook below keeps the content laid out afterwards.
    ui::setFrame(v, QRectF(0, 0, 320, 568));
    setView(v);
    // The stack's content stays laid out when the controller's view changes size.
    onResize(v, this, [this]() { layoutContent(); });
    m_bar = new View(v);
    m_bar->setObjectName(QStringLiteral("navigationBar"));
    m_bar->setBackgroundPattern(Image::named(QStringLiteral("titleBar.png")));
    m_bar->setBackgroundColor(rgb(240, 240, 240));
    m_barTitle = new Label(m_bar);
    m_barTitle->setFont(Font::boldSystemFont(18));
    m_barTitle->setTextAlignment(Qt::AlignHCenter);
    m_barBack = new Button(m_bar);
    m_barBack->setObjectName(QStringLiteral("navigationBackButton"));
    m_barBack->setTitleColor(grey(0.2));
    m_barBack->setTitleFont(Font::boldSystemFont(12));
    m_barBack->setBackgroundImage(Image::named(QStringLiteral("settingBack.png")));
    connect(m_barBack, &Button::touchUpInside, this, [this]() { popViewController(true); });
    // The bar may have been hidden before the view was loaded.
    m_bar->setHidden(m_barHidden);
    // A copy: a root screen may push others while its view loads here.
    const QList<QPointer<ViewController>> stack = m_stack;
    for (const auto &vc : stack) {
        if (vc) {
            QWidget *cv = vc->view();
            cv->setParent(v);
            // Only the top screen's view is shown; the others stay parented here, hidden.
            cv->setVisible(vc == m_stack.last());
        }
    }
    layoutContent();
    updateBar();
}

QWidget *NavigationController::navigationBar() {
    // Loads the view if needed; before that m_bar is null.
    view();
    return m_bar;
}

QRectF NavigationController::contentRect() const {
    // view() may load the view, hence the const_cast.
    const QRectF b = ui::bounds(const_cast<NavigationController *>(this)->view());
    if (m_barHidden)
        return b;
    // Content starts below the 44-point bar unless the bar is hidden. For example, a 320×568 view
    // gives content at (0, 44, 320, 524).
    return b.adjusted(0, kBarHeight, 0, 0);
}

void NavigationController::layoutContent() {
    if (!isViewLoaded())
        return;
    const QRectF b = ui::bounds(view());
    if (m_bar) {
        ui::setFrame(m_bar, QRectF(0, 0, b.width(), kBarHeight));
        // The title is centred, with 60-point margins on each side; the back button sits inside
        // the left one.
        ui::setFrame(m_barTitle, QRectF(60, 12, b.width() - 120, 22));
        ui::setFrame(m_barBack, QRectF(5, 9, 46, 28));
        // Raising keeps the bar above the screens' views.
        m_bar->raise();
    }
    const QRectF c = contentRect();
    for (const auto &vc : m_stack) {
        // Only views hosted here are framed; a view reparented elsewhere is left alone.
        if (vc && vc->isViewLoaded() && vc->view()->parentWidget() == view())
            ui::setFrame(vc->view(), c);
    }
}

void NavigationController::updateBar() {
    if (!m_bar)
        return;
    ViewController *top = topViewController();
    m_barTitle->setText(top ? top->title() : QString());
    // The back button shows only when there is a screen to go back to.
    m_barBack->setVisible(m_stack.size() > 1);
    m_barBack->setTitle(QStringLiteral("返回"));
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
    Q_UNUSED(animated);
    m_barHidden = hidden;
    if (m_bar)
        m_bar->setHidden(hidden);
    layoutContent();
}

QList<ViewController *> NavigationController::viewControllers() const {
    QList<ViewController *> out;
    for (const auto &vc : m_stack)
        if (vc)
            out.append(vc);
    return out;
}

ViewController *NavigationController::topViewController() const {
    // Searches from the top, skipping entries whose controller was deleted.
    for (int i = m_stack.size() - 1; i >= 0; --i)
        if (m_stack.at(i))
            return m_stack.at(i);
    return nullptr;
}

ViewController *NavigationController::visibleViewController() const {
    // Follows presented controllers to the end of the chain, so the innermost modal is returned.
    ViewController *vc =
        presentedViewController() ? presentedViewController() : topViewController();
    while (vc && vc->presentedViewController())
        vc = vc->presentedViewController();
    return vc;
}

void NavigationController::addTransition(Transition::Kind kind, Transition::Direction direction,
                                         double seconds) {
    // Consumed by the next transitionTo, so it applies to one change only.
    m_pending = PendingTransition{kind, direction, seconds, true};
}

bool NavigationController::onScreen() const {
    return isVisible();
}

void NavigationController::pushViewController(ViewController *vc, bool animated) {
    // Null or already-stacked controllers are ignored, so a controller appears in the stack at
    // most once.
    if (!vc || viewControllers().contains(vc))
        return;
    QList<ViewController *> stack = viewControllers();
    stack.append(vc);
    transitionTo(stack, animated, true);
}

ViewController *NavigationController::popViewController(bool animated) {
    QList<ViewController *> stack = viewControllers();
    // The root is never popped; returns null instead.
    if (stack.size() <= 1)
        return nullptr;
    ViewController *top = stack.takeLast();
    transitionTo(stack, animated, false);
    return top;
}

QList<ViewController *> NavigationController::popToViewController(ViewController *vc,
                                                                  bool animated) {
    QList<ViewController *> stack = viewControllers();
    const int i = stack.indexOf(vc);
    // If vc is not in the stack or is already on top, nothing is popped.
    if (i < 0 || i == stack.size() - 1)
        return {};
    const QList<ViewController *> popped = stack.mid(i + 1);
    transitionTo(stack.mid(0, i + 1), animated, false);
    return popped;
}

QList<ViewController *> NavigationController::popToRootViewController(bool animated) {
    QList<ViewController *> stack = viewControllers();
    if (stack.size() <= 1)
        return {};
    return popToViewController(stack.first(), animated);
}

void NavigationController::setViewControllers(const QList<ViewController *> &vcs, bool animated) {
    const QList<ViewController *> old = viewControllers();
    // The change counts as going back only when the new top was already in the old stack. An empty
    // list counts as forward.
    const bool forward = vcs.isEmpty() || !old.contains(vcs.last());
    transitionTo(vcs, animated, forward);
}

void NavigationController::transitionTo(const QList<ViewController *> &newStack, bool animated,
                                        bool forward) {
    const QList<ViewController *> oldStack = viewControllers();
    QPointer<ViewController> from = oldStack.isEmpty() ? nullptr : oldStack.last();
    QPointer<ViewController> to = newStack.isEmpty() ? nullptr : newStack.last();
    for (ViewController *vc : newStack)
        addChildViewController(vc);
    m_stack.clear();
    for (ViewController *vc : newStack)
        m_stack.append(vc);
    // The pending transition is cleared even when this change is not animated, so it never carries
    // over to a later change.
    const PendingTransition pending = m_pending;
    m_pending = PendingTransition{};
    if (to && isViewLoaded())
        to->view(); // a coming screen loads before any appearance hook runs
    // Hooks and delegate calls run only when on screen and the top actually changes. Replacing
    // screens below the top, or changing while hidden, runs none of them.
    const bool showing = onScreen() && from != to;
    // A pending transition animates even when `animated` is false; animation always needs the view
    // loaded.
    const bool useTransition = showing && (pending.valid || animated) && isViewLoaded();
    if (showing && m_delegate && to)
        m_delegate->navigationControllerWillShowViewController(this, to, animated);
    if (showing && from)
        from->beginAppearanceTransition(false, animated);
    if (showing && to)
        to->beginAppearanceTransition(true, animated);
    // Controllers that left the stack.
    QList<QPointer<ViewController>> removed;
    // Held as QPointers, so a controller deleted before `finish` runs is skipped.
    for (ViewController *vc : oldStack)
        if (!newStack.contains(vc))
            removed.append(vc);
    // A transition's steps may run after the stack has gone (its animation belongs to the
    // application): they then have nothing left to do.
    QPointer<NavigationController> self = this;
    auto change = [this, self, from, to]() {
        if (!self || !isViewLoaded())
            return;
        if (to) {
            QWidget *tv = to->view();
            // A coming view may have been detached by an earlier pop, or never parented here if it
            // loaded before this view did.
            if (tv->parentWidget() != view())
                tv->setParent(view());
            ui::setFrame(tv, contentRect());
            tv->show();
            tv->raise();
        }
        if (from && from != to && from->isViewLoaded())
            from->view()->hide();
        if (m_bar)
            m_bar->raise();
        updateBar();
    };
    auto finish = [this, self, from, to, removed, showing, animated]() {
        if (!self)
            return;
        if (showing && from)
            from->endAppearanceTransition();
        if (showing && to)
            to->endAppearanceTransition();
        for (const auto &vc : removed) {
            // A controller pushed back onto the stack before `finish` runs is kept.
            if (!vc || viewControllers().contains(vc))
                continue;
            if (vc->isViewLoaded() && vc->view()->parentWidget() == view()) {
                vc->view()->hide();
                vc->view()->setParent(nullptr);
            }
            vc->removeFromParentViewController();
            // The stack owned controllers that came without an owner of their own.
            if (vc->parent() == this)
                vc->deleteLater();
        }
        if (showing && m_delegate && to)
            m_delegate->navigationControllerDidShowViewController(this, to, animated);
    };
    if (!useTransition) {
        // Without a transition, both steps run synchronously in the same order.
        change();
        finish();
        return;
    }
    Transition::Kind kind = Transition::Kind::Push;
    // The default slide comes from the right going forward and from the left going back, over 0.35
    // s. An added transition overrides kind, direction and duration.
    Transition::Direction dir =
        forward ? Transition::Direction::FromRight : Transition::Direction::FromLeft;
    double seconds = kSlideSeconds;
    if (pending.valid) {
        kind = pending.kind;
        dir = pending.direction;
        seconds = pending.seconds;
    }
    Transition::perform(view(), kind, dir, seconds, change, finish);
}

} // namespace platform::ui

/*
 * Manages screen controllers: the lazily made root view, the parent/child tree, appearance hooks
 * and modal presentation. present and dismiss drive
 * beginAppearanceTransition/endAppearanceTransition on the presented controller and, for
 * full-screen styles, on the one under it. Those calls recurse into either appearanceChild() or
 * every child whose view is shown. Presented screens marked in front make updateCoveredScreens
 * withdraw keyboard focus from the window's screens beneath them. A CoverWatch re-runs that check
 * whenever a front screen is shown, hidden or destroyed.
 */
#include "Platform/ui/ViewController.h"

#include "Platform/ui/Animation.h"
#include "Platform/ui/KeyboardFocus.h"
#include "Platform/ui/NavigationController.h"
#include "Platform/ui/TabBarController.h"
#include "Platform/ui/View.h"
#include "Platform/ui/ViewHelpers.h"

#include <QEvent>
#include <QTimer>

namespace platform::ui {

namespace {

// Dynamic properties on screen widgets. kInFront marks a presented screen that is in place, and
// kWatched makes sure each screen gets at most one CoverWatch.
const char *const kInFront = "zvrScreenInFront";
const char *const kWatched = "zvrScreenCoverWatched";

// The screens of `window` under the front-most presented screen that is in place are covered:
// they take no keyboard focus (KeyboardFocus::setCovered), and one that had it lets it go. They
// take it again as soon as what covers them starts to go. (They stay enabled: nobody can touch
// them while they are covered, and what they show does not change.)
void updateCoveredScreens(QWidget *window) {
    if (!window)
        return;
    const QWidgetList screens = subviews(window); // back to front
    // front is the index of the top-most visible in-front screen, or -1. With screens [root, A in
    // front, B not in front], front is 1, so only root is covered. With -1, `i < front` is false
    // everywhere and every screen is uncovered.
    qsizetype front = -1;
    for (qsizetype i = screens.size() - 1; i >= 0 && front < 0; --i)
        if (screens.at(i)->property(kInFront).toBool() && screens.at(i)->isVisible())
            front = i;
    for (qsizetype i = 0; i < screens.size(); ++i) {
        QWidget *w = screens.at(i);
        // Only controller root views, or widgets already covered, are touched, so other overlays
        // of the window keep their focus state.
        if (w->property("zvrControllerView").toBool() || KeyboardFocus::isCovered(w))
            KeyboardFocus::setCovered(w, i < front);
    }
}

// Follows a presented screen that covers others: hidden, shown or gone, the screens under it
// are looked at again.
class CoverWatch : public QObject {
public:
    // The watch is a child of the front screen, so it is destroyed with it.
    CoverWatch(QWidget *front, QWidget *window) : QObject(front), m_window(window) {
        front->installEventFilter(this);
    }
    ~CoverWatch() override {
        QPointer<QWidget> window = m_window;
        // The re-check waits one event-loop turn, while the screen being destroyed may still be
        // listed among the window's children. With the window as context, the call is dropped if
        // the window is gone first.
        if (window)
            QTimer::singleShot(0, window, [window] { updateCoveredScreens(window); });
    }
    bool eventFilter(QObject *watched, QEvent *event) override {
        if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && watched == parent())
            updateCoveredScreens(m_window);
        // Returning false lets Show and Hide go on to the screen.
        return false;
    }

private:
    QPointer<QWidget> m_window;
};

void setInFront(QWidget *screen, bool inFront) {
    QWidget *window = screen ? screen->parentWidget() : nullptr;
    if (!window)
        return;
    screen->setProperty(kInFront, inFront);
    // An in-front flag can be set again without adding a second watch.
    if (inFront && !screen->property(kWatched).toBool()) {
        screen->setProperty(kWatched, true);
        new CoverWatch(screen, window);
    }
    updateCoveredScreens(window);
}

} // namespace

ViewController::ViewController(QObject *parent) : QObject(parent) {}

ViewController::~ViewController() {
    if (m_presented)
        m_presented->m_presenting = nullptr;
    if (m_view) {
        QWidget *v = m_view;
        m_view = nullptr;
        delete v;
    }
}

QWidget *ViewController::view() {
    // m_loading stops re-entry: a loadView() that calls view() gets nullptr instead of recursing.
    // viewDidLoad() runs after the flag is cleared, so it may use view().
    if (!m_view && !m_loading) {
        m_loading = true;
        loadView();
        // A loadView() override that sets no view still gets a plain View.
        if (!m_view)
            setView(new View());
        m_loading = false;
        viewDidLoad();
    }
    return m_view;
}

void ViewController::loadView() {
    auto *v = new View();
    v->setBackgroundColor(Qt::white);
    // The default size is 320x568 points until a container or presentation sets the frame.
    ui::setFrame(v, QRectF(0, 0, 320, 568));
    setView(v);
}

void ViewController::setView(QWidget *view) {
    if (m_view == view)
        return;
    if (m_view)
        m_view->setProperty("zvrControllerView", false);
    m_view = view;
    if (view) {
        // The mark keeps removeFromSuperview from deleting a controller's root view and lets
        // updateCoveredScreens consider it. The unnamed view takes the controller's class name.
        view->setProperty("zvrControllerView", true);
        if (view->objectName().isEmpty())
            view->setObjectName(metaObject()->className());
    }
}

NavigationController *ViewController::navigationController() const {
    for (ViewController *p = m_parent; p; p = p->m_parent) {
        if (auto *nav = qobject_cast<NavigationController *>(p))
            return nav;
    }
    if (m_presenting)
        return nullptr;
    return nullptr;
}

TabBarController *ViewController::tabBarController() const {
    for (ViewController *p = m_parent; p; p = p->m_parent) {
        if (auto *tab = qobject_cast<TabBarController *>(p))
            return tab;
    }
    return nullptr;
}

QList<ViewController *> ViewController::childViewControllers() const {
    QList<ViewController *> out;
    for (const auto &c : m_children)
        if (c && c->m_parent == this)
            out.append(c);
    return out;
}

void ViewController::addChildViewController(ViewController *child) {
    if (!child || child == this || child->m_parent == this)
        return;
    // A child moves between parents: it leaves its old parent first. It is owned as a QObject by
    // this controller only if nobody owned it yet.
    if (child->m_parent)
        child->removeFromParentViewController();
    child->m_parent = this;
    m_children.append(child);
    if (!child->parent())
        child->setParent(this);
}

void ViewController::removeFromParentViewController() {
    if (!m_parent)
        return;
    ViewController *old = m_parent;
    m_parent = nullptr;
    old->m_children.removeAll(QPointer<ViewController>(this));
}

void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
    if (appearing) {
        // Repeating a transition in the same direction does nothing, so each hook runs once.
        // Appearing loads the view first.
        if (m_appearance == Appeared || m_appearance == Appearing)
            return;
        view();
        m_appearance = Appearing;
        m_pendingAnimated = animated;
        viewWillAppear(animated);
    } else {
        if (m_appearance == Disappeared || m_appearance == Disappearing)
            return;
        m_appearance = Disappearing;
        m_pendingAnimated = animated;
        viewWillDisappear(animated);
    }
    if (ViewController *only = appearanceChild()) {
        only->beginAppearanceTransition(appearing, animated);
        return;
    }
    // Without a single appearance child, only children whose view is loaded and placed in some
    // widget take part.
    for (ViewController *c : childViewControllers())
        if (c->isViewLoaded() && c->view()->parentWidget())
            c->beginAppearanceTransition(appearing, animated);
}

void ViewController::endAppearanceTransition() {
    const bool animated = m_pendingAnimated;
    if (m_appearance == Appearing) {
        m_appearance = Appeared;
        viewDidAppear(animated);
    } else if (m_appearance == Disappearing) {
        m_appearance = Disappeared;
        viewDidDisappear(animated);
    } else {
        // With no transition pending nothing is forwarded, so a stray end is harmless.
        return;
    }
    if (ViewController *only = appearanceChild()) {
        only->endAppearanceTransition();
        return;
    }
    for (ViewController *c : childViewControllers())
        c->endAppearanceTransition();
}

void ViewController::presentViewController(ViewController *vc, bool animated,
                                           std::function<void()> completion) {
    if (!vc || vc == this)
        return;
    ViewController *host = this;
    // Presenting from a controller that already presents stacks the new screen on top of the last
    // one in the chain.
    while (host->m_presented)
        host = host->m_presented;
    QWidget *window = host->view()->window();
    if (!vc->parent())
        vc->setParent(host);
    host->m_presented = vc;
    vc->m_presenting = host;
    QWidget *v = vc->view();
    const QRectF full(0, 0, window->width(), window->height());
    const bool covers = vc->m_presentationStyle == ModalPresentationStyle::FullScreen;
    v->setParent(window);
    QRectF target = frame(v);
    // An empty frame becomes the whole window. Full screen always takes the whole window: for
    // example, a 390x844 window gives (0,0,390,844). A non-empty frame with OverCurrentContext is
    // kept as set.
    if (target.isEmpty() || covers)
        target = QRectF(target.isEmpty() ? full : QRectF(target.topLeft(), full.size()));
    if (covers)
        target = full;
    // Only a full-screen presentation makes the host go through disappear hooks. A screen
    // presented over the current context leaves its host visible.
    QPointer<ViewController> presenting = covers ? host : nullptr;
    if (presenting)
        presenting->beginAppearanceTransition(false, animated);
    vc->beginAppearanceTransition(true, animated);
    if (animated) {
        // The animation starts one window height below its place and slides up over 0.3 s. The
        // screen is marked in front only when it lands, so the screens under it keep focus during
        // the slide.
        ui::setFrame(v, target.translated(0, full.height()));
        v->show();
        v->raise();
        Animation::animate(
            0.3, [v, target]() { ui::setFrame(v, target); },
            [presenting, vcp = QPointer<ViewController>(vc), completion](bool) {
                if (vcp && vcp->isViewLoaded())
                    setInFront(vcp->view(), true);
                if (presenting)
                    presenting->endAppearanceTransition();
                if (vcp)
                    vcp->endAppearanceTransition();
                if (completion)
                    completion();
            });
    } else {
        ui::setFrame(v, target);
        v->show();
        v->raise();
        setInFront(v, true);
        if (presenting)
            presenting->endAppearanceTransition();
        vc->endAppearanceTransition();
        if (completion)
            completion();
    }
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
    // With nothing presented, the controller dismisses itself through its presenter. If there is
    // none, the completion still runs.
    ViewController *host = m_presented ? this : m_presenting.data();
    if (!host || !host->m_presented) {
        if (completion)
            completion();
        return;
    }
    // Dismissing a controller also takes down whatever it presented in turn.
    QPointer<ViewController> vc = host->m_presented;
    // Anything the dismissed screen presented is taken down first, without animation.
    if (vc->m_presented)
        vc->dismissViewController(false);
    const bool covers = vc->m_presentationStyle == ModalPresentationStyle::FullScreen;
    QPointer<ViewController> presenting = covers ? host : nullptr;
    QPointer<ViewController> hostGuard = host;
    // What lies under it can be reached again from the moment it starts to go.
    if (vc->isViewLoaded())
        setInFront(vc->view(), false);
    vc->beginAppearanceTransition(false, animated);
    if (presenting)
        presenting->beginAppearanceTransition(true, animated);
    // The finish step hides and detaches the view, ends the transitions, clears both links and
    // deletes the controller if the host owns it. Guarded pointers make each step skip objects
    // destroyed during the animation.
    auto finish = [vc, presenting, hostGuard, completion](bool) {
        if (vc) {
            if (QWidget *v = vc->view()) {
                v->hide();
                v->setParent(nullptr);
            }
            vc->endAppearanceTransition();
            vc->m_presenting = nullptr;
            if (vc->parent() == hostGuard.data())
                vc->deleteLater();
        }
        if (hostGuard)
            hostGuard->m_presented = nullptr;
        if (presenting)
            presenting->endAppearanceTransition();
        if (completion)
            completion();
    };
    if (animated && vc->isViewLoaded()) {
        QWidget *v = vc->view();
        const QRectF f = frame(v);
        // The screen slides down until its top reaches the superview's bottom edge. Without a
        // superview, it slides down to its own height.
        const qreal h = v->parentWidget() ? v->parentWidget()->height() : f.height();
        Animation::animate(
            0.3, [v, f, h]() { ui::setFrame(v, QRectF(f.x(), h, f.width(), f.height())); }, finish);
    } else {
        finish(true);
    }
}

} // namespace platform::ui

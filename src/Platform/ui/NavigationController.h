#pragma once

#include "Platform/ui/LayerGuard.h"

#include "Platform/WeakDelegate.h"
#include "Platform/ui/ViewController.h"

#include <QList>

namespace platform::ui {

class NavigationController;
class Label;
class Button;
class View;

class NavigationControllerDelegate {
public:
    virtual ~NavigationControllerDelegate() = default;
    virtual void navigationControllerWillShowViewController(NavigationController *nav,
                                                            ViewController *vc, bool animated) {
        Q_UNUSED(nav);
        Q_UNUSED(vc);
        Q_UNUSED(animated);
    }
    virtual void navigationControllerDidShowViewController(NavigationController *nav,
                                                           ViewController *vc, bool animated) {
        Q_UNUSED(nav);
        Q_UNUSED(vc);
        Q_UNUSED(animated);
    }
};

// A stack of screens. Push and pop slide (0.35 s) when animated; a transition added with
// addTransition() (the 0.5 s cube, a fade, a page turn) replaces the slide for the next change.
// The stack owns a pushed controller that has no QObject parent; such a controller is deleted
// once it has been popped. Appearance hooks: the leaving screen's will-disappear, the coming
// screen's will-appear, the change, then did-disappear and did-appear.
class NavigationController : public ViewController {
    Q_OBJECT
public:
    explicit NavigationController(ViewController *root = nullptr, QObject *parent = nullptr);
    ~NavigationController() override;

    void pushViewController(ViewController *vc, bool animated);
    ViewController *popViewController(bool animated);
    QList<ViewController *> popToViewController(ViewController *vc, bool animated);
    QList<ViewController *> popToRootViewController(bool animated);
    void setViewControllers(const QList<ViewController *> &vcs, bool animated);

    QList<ViewController *> viewControllers() const;
    ViewController *topViewController() const;
    // The top screen, or what it presents.
    ViewController *visibleViewController() const;

    // The next push, pop or replacement uses this transition instead of the slide.
    void addTransition(Transition::Kind kind, Transition::Direction direction,
                       double seconds = 0.5);

    void setNavigationBarHidden(bool hidden, bool animated = false);
    bool isNavigationBarHidden() const { return m_barHidden; }
    QWidget *navigationBar();

    void setDelegate(NavigationControllerDelegate *d) { m_delegate = d; }
    NavigationControllerDelegate *delegate() const { return m_delegate.get(); }

    static constexpr double kSlideSeconds = 0.35;
    static constexpr qreal kBarHeight = 44;

protected:
    void loadView() override;
    ViewController *appearanceChild() const override { return topViewController(); }

private:
    void transitionTo(const QList<ViewController *> &newStack, bool animated, bool forward);
    void layoutContent();
    void updateBar();
    QRectF contentRect() const;
    bool onScreen() const;
    QList<QPointer<ViewController>> m_stack;
    PendingTransition m_pending;
    bool m_barHidden = false;
    QPointer<View> m_bar;
    QPointer<Label> m_barTitle;
    QPointer<Button> m_barBack;
    WeakDelegate<NavigationControllerDelegate> m_delegate;
};

} // namespace platform::ui

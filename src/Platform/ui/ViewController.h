#pragma once

#include "Platform/ui/LayerGuard.h"

#include "Platform/ui/Transition.h"

#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>

namespace platform::ui {

class NavigationController;
class TabBarController;

enum class ModalPresentationStyle { FullScreen, OverCurrentContext };

// The base of every screen. The view is made on first use: loadView() (a plain View by
// default), then viewDidLoad(). The container (navigation, tab bar, presentation, window)
// calls the appearance hooks in this order: viewWillAppear, viewDidAppear on the way in;
// viewWillDisappear, viewDidDisappear on the way out. The controller owns its view.
class ViewController : public QObject {
    Q_OBJECT
public:
    explicit ViewController(QObject *parent = nullptr);
    ~ViewController() override;

    QWidget *view();
    bool isViewLoaded() const { return !m_view.isNull(); }
    void setView(QWidget *view);

    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }

    // The nearest navigation controller above this controller, or none.
    NavigationController *navigationController() const;
    TabBarController *tabBarController() const;
    ViewController *parentViewController() const { return m_parent; }
    QList<ViewController *> childViewControllers() const;
    void addChildViewController(ViewController *child);
    void removeFromParentViewController();

    // Modal presentation over this controller's window (slides up from the bottom when
    // animated). `completion` runs when the presented screen is in place. While it is in place
    // the screens under it take no keyboard focus (KeyboardFocus::setCovered); they take it
    // again when its dismissal begins.
    void presentViewController(ViewController *vc, bool animated,
                               std::function<void()> completion = {});
    // Dismisses what this controller presented (or, when it presents nothing, itself).
    void dismissViewController(bool animated, std::function<void()> completion = {});
    ViewController *presentedViewController() const { return m_presented; }
    ViewController *presentingViewController() const { return m_presenting; }
    void setModalPresentationStyle(ModalPresentationStyle s) { m_presentationStyle = s; }
    ModalPresentationStyle modalPresentationStyle() const { return m_presentationStyle; }

    // Kept for screens that set it before a push; the stack has no bottom bar to hide.
    void setHidesBottomBarWhenPushed(bool hides) { m_hidesBottomBar = hides; }
    bool hidesBottomBarWhenPushed() const { return m_hidesBottomBar; }

    // Whether the view is on screen between did-appear and will-disappear.
    bool isVisible() const { return m_appearance == Appeared; }

    // Appearance forwarding, used by containers; each hook runs once per transition.
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();

protected:
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) { Q_UNUSED(animated); }
    virtual void viewDidAppear(bool animated) { Q_UNUSED(animated); }
    virtual void viewWillDisappear(bool animated) { Q_UNUSED(animated); }
    virtual void viewDidDisappear(bool animated) { Q_UNUSED(animated); }
    // The one child that appears and disappears with this controller, for containers that
    // show one child at a time (the top of a stack, the selected tab). Without one, the
    // appearance hooks go on to every child whose view is shown inside this one.
    virtual ViewController *appearanceChild() const { return nullptr; }

private:
    friend class NavigationController;
    enum Appearance { Disappeared, Appearing, Appeared, Disappearing };
    QPointer<QWidget> m_view;
    QString m_title;
    QPointer<ViewController> m_parent;
    QList<QPointer<ViewController>> m_children;
    QPointer<ViewController> m_presented;
    QPointer<ViewController> m_presenting;
    ModalPresentationStyle m_presentationStyle = ModalPresentationStyle::FullScreen;
    Appearance m_appearance = Disappeared;
    bool m_pendingAnimated = false;
    bool m_loading = false;
    bool m_hidesBottomBar = false;
};

} // namespace platform::ui

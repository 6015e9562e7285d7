#pragma once

#include "Platform/ui/LayerGuard.h"

#include "Platform/WeakDelegate.h"
#include "Platform/ui/ViewController.h"

namespace platform::ui {

class TabBarController;
class View;
class Button;

class TabBarControllerDelegate {
public:
    virtual ~TabBarControllerDelegate() = default;
    virtual bool tabBarControllerShouldSelectViewController(TabBarController *tbc,
                                                            ViewController *vc) {
        Q_UNUSED(tbc);
        Q_UNUSED(vc);
        return true;
    }
    virtual void tabBarControllerDidSelectViewController(TabBarController *tbc,
                                                         ViewController *vc) {
        Q_UNUSED(tbc);
        Q_UNUSED(vc);
    }
};

// Tabs of screens with a plain bar of titled buttons at the bottom (49 points). Only the
// selected tab's screen is on screen and gets appearance hooks.
class TabBarController : public ViewController {
    Q_OBJECT
public:
    explicit TabBarController(QObject *parent = nullptr);

    void setViewControllers(const QList<ViewController *> &vcs);
    void addViewController(ViewController *vc); // appends a tab
    QList<ViewController *> viewControllers() const;
    void setSelectedIndex(int index);
    int selectedIndex() const { return m_selected; }
    ViewController *selectedViewController() const;

    // The platform's own bar (subclasses with a bar of their own keep it hidden).
    QWidget *tabBar();
    void setPlatformTabBarHidden(bool hidden);

    void setDelegate(TabBarControllerDelegate *d) { m_delegate = d; }
    TabBarControllerDelegate *delegate() const { return m_delegate.get(); }

    static constexpr qreal kBarHeight = 49;

protected:
    void loadView() override;
    ViewController *appearanceChild() const override { return selectedViewController(); }
    void layoutTabs();

private:
    void rebuildBar();
    QList<QPointer<ViewController>> m_tabs;
    int m_selected = 0;
    QPointer<View> m_bar;
    bool m_barHidden = false;
    WeakDelegate<TabBarControllerDelegate> m_delegate;
};

} // namespace platform::ui

#pragma once

#include "Platform/ui/LayerGuard.h"

#include "Platform/ui/ViewController.h"

#include <QPointer>
#include <QWidget>

namespace platform::ui {

// The phone screen: a top-level widget of Screen::width() x Screen::height() points holding the
// root controller's view. Showing and hiding the window runs the root's appearance hooks.
// Alerts, toasts and presented screens go into the key window (the last one shown).
// The window keeps one native window from its first showing to its end, whatever web views
// come and go in it.
class Window : public QWidget {
    Q_OBJECT
public:
    explicit Window(QWidget *parent = nullptr);
    ~Window() override;

    void setRootViewController(ViewController *vc);
    ViewController *rootViewController() const { return m_root; }
    void makeKeyAndVisible();

    static Window *keyWindow();
    // The widget overlays go into: the key window, else the active window, else none.
    static QWidget *overlayHost();

protected:
    // Tab, Shift+Tab and a focused widget that goes: the keyboard's road (KeyboardFocus), in
    // reading order on the screens that ask for it (TabOrder.h).
    bool focusNextPrevChild(bool next) override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    QPointer<ViewController> m_root;
    bool m_rootAppeared = false;
    // Keeps the native window of the kind web views need from its creation on (see the
    // constructor).
    QWidget *m_compositionAnchor = nullptr;
};

} // namespace platform::ui

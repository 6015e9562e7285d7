#pragma once

#include "Platform/ui/LayerGuard.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class QKeyEvent;

namespace platform::ui {

// The keyboard's road through the controls of a window: what Qt's own focus chain does not
// give.
//
// What nobody can see is marked where it goes out of sight, by the UI kit: a view slid out of its
// superview and a table header scrolled away (setOutOfSight), the screens under a presented one
// (setCovered); the road passes over them as Qt's chain passes over hidden widgets. A scroll
// view brings a widget that takes the keyboard into sight. What is left here:
// - A control made a keyboard target (makeTarget: buttons, switches, sliders, tables whose rows
//   can be chosen, the shelf's books, the store's covers) takes the focus by Tab and Shift+Tab
//   (and by the arrow keys between buttons), never by a click, and only while it takes touches.
// - The focus never lands on a target or a text box by itself: when the focused widget is
//   hidden, the window is activated or code moves the focus, it goes to the next widget that is
//   neither (where it went before targets took the keyboard), so a screen's own keys (the
//   reading page's arrows) are never taken by a button, nor a keyboard brought up unasked. Coming
//   back to the target the keys left (an alert answered with the keys) is allowed.
// - While a target has the focus that the keys gave it, an outline is drawn over it (over the
//   part it names with setMarkedArea: a table's row); a press of the mouse takes the outline
//   away until the keys move the focus again. A target that takes no touches takes no Space or
//   Return; views that are no buttons do what a tap does for them.
class KeyboardFocus : public QObject {
    Q_OBJECT
public:
    // Installed on first use (every target installs it).
    static void install();
    static void makeTarget(QWidget *w);
    // A target that does `press` for Space, Return and Enter: what a tap on it does (views
    // that take taps through a recogniser rather than as a button).
    static void makeTarget(QWidget *w, std::function<void()> press);
    // Takes `w` out of the keyboard's road again (no focus by Tab).
    static void removeTarget(QWidget *w);
    static bool isTarget(const QWidget *w);
    // Whether a person can reach `w` now: shown, enabled, taking touches and on no screen that
    // another covers.
    static bool reachable(QWidget *w);
    // A view out of sight (slid out of its superview, a table header scrolled away) takes no
    // focus, nor does anything inside it; the widget of it that had the keyboard hands it on as
    // from a hidden widget. Back in sight, it takes the focus again.
    static void setOutOfSight(QWidget *view, bool outOfSight);
    static bool isMarkedOutOfSight(const QWidget *view);
    // A screen another one covers (the screens under a presented one) likewise.
    static void setCovered(QWidget *screen, bool covered);
    // `w` lies on a covered screen, or in a view out of sight.
    static bool isCovered(const QWidget *w);
    // A panel laid over part of a screen: the views under it (its superview's subviews below
    // it) that it hides wholly are covered while it shows, as the screens under a presented one
    // are; hidden or gone, it uncovers them. The keyboard in one of them goes to the panel
    // (when it takes the focus by a click or by the keys) or on, as from a hidden widget.
    static void coverUnder(QWidget *panel);
    // Moves the focus of `window` to the next (previous) widget of its chain as Tab (Shift+Tab)
    // does, for screens that take Tab themselves. False when there is none.
    static bool moveFocus(QWidget *window, bool next);
    // Gives `target` the keyboard as the keys do, outlined: for a screen's own keys that move it
    // (a grid's arrows), also when what the key asked for comes later (the next page of a list).
    // False when it cannot be reached.
    static bool giveByKeys(QWidget *target);
    // Window::focusNextPrevChild: targets are taken only while a navigation key is handled.
    static bool focusNextPrevChild(QWidget *window, bool next);
    // The part of `target` the outline goes around (a table's row); none: the whole target.
    static void setMarkedArea(QWidget *target, QWidget *area);
    // The outline on screen now (tests), or none.
    static QWidget *mark();
    // The keys gave the focus to the target that has it, and no mouse press came since.
    static bool keyboardMode();
    // The widget the keys of `window` go to: the application's focus widget, or the one the
    // window keeps when the window system has not activated it.
    static QWidget *focusWidgetOf(QWidget *window);
    // The widget an event given to an application filter reached, found by its address among
    // the application's widgets (none when it is no widget). Nothing is asked of `watched`: the
    // filters see the events of the web views' scene-graph items too, which a key may reach
    // while they are being destroyed (a page process ended, a web view going).
    static QWidget *widgetReached(const QObject *watched);
    static bool hasKeyboard(const QWidget *w);
    // Space, Return or Enter without Control, Alt or Meta: what presses a target.
    static bool isPressKey(const QKeyEvent *event);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    KeyboardFocus();
    static KeyboardFocus &instance();
    void focusChanged(QWidget *old, QWidget *now);
    void noteNavigationKey();
    void updateMark();
    void scheduleMarkUpdate();
    void arrivedByKeys(QWidget *to, Qt::FocusReason reason);
    QWidget *nextCandidate(QWidget *window, QWidget *from, bool next, bool targets) const;

    bool m_navigationKey = false;
    bool m_keyboardMode = false;
    bool m_markUpdateDue = false;
    QPointer<QWidget> m_lastKeyTarget;
    QPointer<QWidget> m_focusInWidget;
    Qt::FocusReason m_focusInReason = Qt::OtherFocusReason;
    QPointer<QWidget> m_mark;
    QPointer<QWidget> m_markedArea;
    QHash<const QWidget *, QPointer<QWidget>> m_areas;
};

} // namespace platform::ui

#pragma once

#include "Platform/ui/LayerGuard.h"

#include "Platform/Clock.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace platform::ui {

// The application's life cycle on the desktop, read from its main window. The program is
// active while the window is shown and not minimised; it goes to the background when the window
// is minimised or hidden, and comes back when it is restored or shown again. Focus changes
// (another window taking the keyboard) are not life-cycle changes.
//
// Changes settle for `kSettleMs` on the timer clock before they are reported, so a burst of
// window events (show, state change, expose) gives one report, and a change that is undone
// within that time gives none. Reports, in order:
//   first time the window is on screen:  didBecomeActive
//   going away:                          willResignActive, didEnterBackground
//   coming back:                         willEnterForeground, didBecomeActive
//   the application quitting:            willTerminate (once)
// Main thread only.
class LifeCycle : public QObject {
    Q_OBJECT
public:
    static constexpr int kSettleMs = 250;

    explicit LifeCycle(QWidget *window, QObject *parent = nullptr);
    ~LifeCycle() override;

    // Whether the last report left the program active.
    bool isActive() const { return m_state == State::Active; }
    // Reports a pending change now instead of after the settling time.
    void settleNow();
    // The application quits (also reported when it is about to quit): a pending change is
    // dropped, willTerminate is reported once and nothing after it.
    void terminate();

signals:
    void didBecomeActive();
    void willResignActive();
    void didEnterBackground();
    void willEnterForeground();
    void willTerminate();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class State { NotStarted, Active, Background };
    bool windowOnScreen() const;
    void settle();

    QPointer<QWidget> m_window;
    Timer m_timer;
    State m_state = State::NotStarted;
    bool m_terminated = false;
};

} // namespace platform::ui

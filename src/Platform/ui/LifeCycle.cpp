/*
 * Turns a window's show, hide and state-change events into life-cycle reports. The event filter
 * only restarts a single-shot timer. When the timer fires, settle compares whether the window is
 * on screen now with the last reported state and emits the matching signals. terminate, also
 * connected to aboutToQuit, stops the timer and blocks every later report.
 */
#include "Platform/ui/LifeCycle.h"

#include <QCoreApplication>
#include <QEvent>

namespace platform::ui {

LifeCycle::LifeCycle(QWidget *window, QObject *parent) : QObject(parent), m_window(window) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(kSettleMs);
    connect(&m_timer, &Timer::timeout, this, &LifeCycle::settle);
    if (window) {
        window->installEventFilter(this);
        // A window already on screen when the object is built gets its first report after
        // settling.
        if (windowOnScreen())
            m_timer.start();
    }
    if (auto *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &LifeCycle::terminate);
}

LifeCycle::~LifeCycle() {
    if (m_window)
        m_window->removeEventFilter(this);
}

bool LifeCycle::windowOnScreen() const {
    return m_window && m_window->isVisible() && !m_window->isMinimized();
}

bool LifeCycle::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_window && !m_terminated) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::WindowStateChange:
            m_timer.start(); // restarts: the change settles first
            break;
        default:
            break;
        }
    }
    // Events are only observed, never consumed.
    return QObject::eventFilter(watched, event);
}

void LifeCycle::settleNow() {
    m_timer.stop();
    settle();
}

void LifeCycle::settle() {
    if (m_terminated)
        return;
    // The window is read when the timer fires, not when the event arrived. So a hide undone within
    // the settling time finds the state unchanged and reports nothing.
    const bool onScreen = windowOnScreen();
    switch (m_state) {
    case State::NotStarted:
        if (onScreen) {
            m_state = State::Active;
            emit didBecomeActive();
        }
        break;
    case State::Active:
        if (!onScreen) {
            m_state = State::Background;
            emit willResignActive();
            emit didEnterBackground();
        }
        break;
    case State::Background:
        if (onScreen) {
            m_state = State::Active;
            emit willEnterForeground();
            emit didBecomeActive();
        }
        break;
    }
}

void LifeCycle::terminate() {
    if (m_terminated)
        return;
    m_terminated = true;
    m_timer.stop();
    emit willTerminate();
}

} // namespace platform::ui

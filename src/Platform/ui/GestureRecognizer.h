#pragma once

#include "Platform/ui/LayerGuard.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace platform {
class Timer;
}

namespace platform::ui {

// Gesture recognisers fed by mouse events (the mouse stands for the finger). A recogniser
// belongs to its view (its QObject parent) and sees every press that lands on that view or a
// view inside it. A scroll view that takes a drag wins over taps, long presses and swipes. A tap
// that lands on a button or a text field inside the view is the control's, not the recogniser's.
class GestureRecognizer : public QObject {
    Q_OBJECT
public:
    enum class State { Possible, Began, Changed, Ended, Cancelled, Failed };
    using Handler = std::function<void(GestureRecognizer *)>;

    GestureRecognizer(QWidget *view, Handler handler);
    ~GestureRecognizer() override;

    QWidget *view() const { return m_view; }
    State state() const { return m_state; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    // The touch point in `view`'s coordinates (the recogniser's view when none).
    QPointF locationInView(const QWidget *view = nullptr) const;
    // Also recognise when a recogniser inside the view already did (taps only).
    void setRecognizesSimultaneously(bool s) { m_simultaneous = s; }
    bool recognizesSimultaneously() const { return m_simultaneous; }
    // Optional filter: return false to ignore a touch on `target`.
    std::function<bool(QWidget *target)> shouldReceiveTouch;

    // Input from the touch router (and from tests that script gestures).
    virtual void touchBegan(const QPointF &globalPos, QWidget *target);
    virtual void touchMoved(const QPointF &globalPos);
    virtual void touchEnded(const QPointF &globalPos);
    virtual void touchCancelled();

signals:
    void recognized(platform::ui::GestureRecognizer *recognizer);

protected:
    void fire(State state);
    QPointF m_startGlobal;
    QPointF m_lastGlobal;
    QPointer<QWidget> m_target;
    State m_state = State::Possible;

private:
    QPointer<QWidget> m_view;
    Handler m_handler;
    bool m_enabled = true;
    bool m_simultaneous = false;
};

// A single tap: press and release within 10 points.
class TapGestureRecognizer : public GestureRecognizer {
    Q_OBJECT
public:
    using GestureRecognizer::GestureRecognizer;
    void touchMoved(const QPointF &globalPos) override;
    void touchEnded(const QPointF &globalPos) override;
};

// A press held still (within 10 points) for minimumPressDuration seconds (0.5 by default):
// Began then, Changed on moves, Ended on release.
class LongPressGestureRecognizer : public GestureRecognizer {
    Q_OBJECT
public:
    LongPressGestureRecognizer(QWidget *view, Handler handler);
    void setMinimumPressDuration(double seconds) { m_duration = seconds; }
    double minimumPressDuration() const { return m_duration; }
    void touchBegan(const QPointF &globalPos, QWidget *target) override;
    void touchMoved(const QPointF &globalPos) override;
    void touchEnded(const QPointF &globalPos) override;
    void touchCancelled() override;

private:
    double m_duration = 0.5;
    Timer *m_timer = nullptr;
};

// A quick stroke of at least 50 points in one direction (within a 30 degree cone).
class SwipeGestureRecognizer : public GestureRecognizer {
    Q_OBJECT
public:
    enum Direction { Right = 1, Left = 2, Up = 4, Down = 8 };
    SwipeGestureRecognizer(QWidget *view, Handler handler, int directions = Right);
    void setDirection(int directions) { m_directions = directions; }
    int direction() const { return m_directions; }
    // The direction of the stroke that was recognised.
    int recognizedDirection() const { return m_recognized; }
    void touchMoved(const QPointF &globalPos) override;
    void touchEnded(const QPointF &globalPos) override;
    // Whether a stroke from `a` to `b` would count (used to let a swipe win over a drag).
    bool matches(const QPointF &delta) const;

private:
    int m_directions;
    int m_recognized = 0;
};

} // namespace platform::ui

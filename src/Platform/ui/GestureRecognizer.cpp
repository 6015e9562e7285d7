/*
 * Turns a stream of touch calls (began, moved, ended, cancelled) into recogniser states and
 * reports them through fire(), which stores the state, calls the handler and then emits
 * recognized. Each touch starts over in Possible, and subclasses override the moves and ends to
 * fail the touch or to fire Began, Changed or Ended. Taps and long presses fail once the finger
 * strays more than kSlop from the start point, while swipes judge only the whole stroke on
 * release. Long presses add a single-shot timer, started in touchBegan, and it is the only way
 * they reach Began.
 */
#include "Platform/ui/GestureRecognizer.h"

#include "Platform/Clock.h"
#include "Platform/ui/TouchRouter.h"

#include <cmath>

namespace platform::ui {

namespace {
// Distance in points from the press beyond which a tap or a still press fails.
constexpr qreal kSlop = 10;
// Least length in points, along the main axis, of a stroke that counts as a swipe.
constexpr qreal kSwipeMin = 50;
} // namespace

GestureRecognizer::GestureRecognizer(QWidget *view, Handler handler)
    : QObject(view), m_view(view), m_handler(std::move(handler)) {
    TouchRouter::ensureInstalled();
}

GestureRecognizer::~GestureRecognizer() = default;

QPointF GestureRecognizer::locationInView(const QWidget *view) const {
    const QWidget *v = view ? view : m_view.data();
    if (!v)
        return m_lastGlobal;
    return v->mapFromGlobal(m_lastGlobal);
}

void GestureRecognizer::fire(State state) {
    m_state = state;
    // The handler may delete the recogniser, so the guard keeps the signal from being emitted on a
    // destroyed object.
    QPointer<GestureRecognizer> self(this);
    if (m_handler)
        m_handler(this);
    if (self)
        emit recognized(this);
}

void GestureRecognizer::touchBegan(const QPointF &globalPos, QWidget *target) {
    m_startGlobal = m_lastGlobal = globalPos;
    m_target = target;
    m_state = State::Possible;
}

void GestureRecognizer::touchMoved(const QPointF &globalPos) {
    m_lastGlobal = globalPos;
}

void GestureRecognizer::touchEnded(const QPointF &globalPos) {
    m_lastGlobal = globalPos;
}

void GestureRecognizer::touchCancelled() {
    // Only a gesture that has already begun is told of the cancel; one still Possible just fails
    // without calling the handler.
    if (m_state == State::Began || m_state == State::Changed)
        fire(State::Cancelled);
    m_state = State::Failed;
}

void TapGestureRecognizer::touchMoved(const QPointF &globalPos) {
    GestureRecognizer::touchMoved(globalPos);
    const QPointF d = globalPos - m_startGlobal;
    // std::hypot gives the straight distance, so a move of (8, 8), about 11.3 points, fails even
    // though neither axis passes 10.
    if (std::hypot(d.x(), d.y()) > kSlop)
        m_state = State::Failed;
}

void TapGestureRecognizer::touchEnded(const QPointF &globalPos) {
    // Runs the slop test on the release point too, so a release more than 10 points away fails
    // before Ended could fire.
    touchMoved(globalPos);
    if (m_state == State::Possible)
        fire(State::Ended);
}

LongPressGestureRecognizer::LongPressGestureRecognizer(QWidget *view, Handler handler)
    : GestureRecognizer(view, std::move(handler)) {
    m_timer = new Timer(this);
    m_timer->setSingleShot(true);
    // Only a press still Possible when the time runs out begins; a press that moved too far has
    // already stopped the timer and failed.
    connect(m_timer, &Timer::timeout, this, [this]() {
        if (m_state == State::Possible)
            fire(State::Began);
    });
}

void LongPressGestureRecognizer::touchBegan(const QPointF &globalPos, QWidget *target) {
    GestureRecognizer::touchBegan(globalPos, target);
    // Seconds become milliseconds here: 0.5 gives 500 ms.
    m_timer->start(int(m_duration * 1000));
}

void LongPressGestureRecognizer::touchMoved(const QPointF &globalPos) {
    GestureRecognizer::touchMoved(globalPos);
    if (m_state == State::Possible) {
        const QPointF d = globalPos - m_startGlobal;
        if (std::hypot(d.x(), d.y()) > kSlop) {
            m_timer->stop();
            m_state = State::Failed;
        }
    } else if (m_state == State::Began || m_state == State::Changed) {
        // After Began, every move reports Changed with no slop test, so the finger may drag
        // freely.
        fire(State::Changed);
    }
}

void LongPressGestureRecognizer::touchEnded(const QPointF &globalPos) {
    m_lastGlobal = globalPos;
    m_timer->stop();
    // A release before the timer ran out ends the touch as Failed without calling the handler.
    if (m_state == State::Began || m_state == State::Changed)
        fire(State::Ended);
    else
        m_state = State::Failed;
}

void LongPressGestureRecognizer::touchCancelled() {
    m_timer->stop();
    GestureRecognizer::touchCancelled();
}

SwipeGestureRecognizer::SwipeGestureRecognizer(QWidget *view, Handler handler, int directions)
    : GestureRecognizer(view, std::move(handler)), m_directions(directions) {}

bool SwipeGestureRecognizer::matches(const QPointF &d) const {
    // 0.577 is tan 30°. For example, (60, 30) passes because 30 ≤ 34.6 and counts as Right, while
    // (60, 40) fits neither cone and fails.
    const qreal ax = std::abs(d.x()), ay = std::abs(d.y());
    // Within 30 degrees of the axis.
    if (ax >= kSwipeMin && ay <= ax * 0.577) {
        const int dir = d.x() > 0 ? Right : Left;
        return (m_directions & dir) != 0;
    }
    if (ay >= kSwipeMin && ax <= ay * 0.577) {
        const int dir = d.y() > 0 ? Down : Up;
        return (m_directions & dir) != 0;
    }
    return false;
}

void SwipeGestureRecognizer::touchMoved(const QPointF &globalPos) {
    GestureRecognizer::touchMoved(globalPos);
}

void SwipeGestureRecognizer::touchEnded(const QPointF &globalPos) {
    m_lastGlobal = globalPos;
    if (m_state != State::Possible)
        return;
    const QPointF d = globalPos - m_startGlobal;
    if (!matches(d)) {
        m_state = State::Failed;
        return;
    }
    const qreal ax = std::abs(d.x()), ay = std::abs(d.y());
    // The larger axis decides, and matches() has already ensured that this axis lies inside its
    // cone.
    m_recognized = ax >= ay ? (d.x() > 0 ? Right : Left) : (d.y() > 0 ? Down : Up);
    fire(State::Ended);
}

} // namespace platform::ui

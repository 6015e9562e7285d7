/*
 * Turns left-button mouse events, caught by an application-wide event filter or sent as scripted
 * calls, into touch handling on one shared instance. `begin` records the target and start point
 * and collects the scroll views and enabled gesture recognisers from the target up to its window,
 * innermost first. `moved` gives the touch to a scroll view once it passes the drag slop and
 * otherwise feeds the recognisers. `ended` finishes a drag, settles which tap recognisers fire, or
 * passes a still tap to the innermost scroll view. `m_synthetic` lets the router's own cancel
 * release pass through the filter unhandled.
 */
#include "Platform/ui/TouchRouter.h"

#include "Platform/ui/GestureRecognizer.h"
#include "Platform/ui/ScrollView.h"
#include "Platform/ui/ViewHelpers.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <cmath>

namespace platform::ui {

namespace {
// A drag starts beyond 8 points, but a release still counts as a tap up to 10. So a 9-point move
// with no scroll view able to take it can still tap.
constexpr qreal kDragSlop = 8;

bool isControl(QWidget *w) {
    return qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w) ||
           qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w) ||
           qobject_cast<QAbstractSlider *>(w);
}

// The nearest control at or above `target`, below `limit`.
QWidget *controlUnder(QWidget *target, QWidget *limit) {
    // The walk stops below `limit` or at the window. Disabled controls are skipped, so an enabled
    // control above one can still be found.
    for (QWidget *w = target; w && w != limit; w = w->parentWidget()) {
        if (isControl(w) && w->isEnabled())
            return w;
        if (w->isWindow())
            break;
    }
    return nullptr;
}
} // namespace

TouchRouter &TouchRouter::instance() {
    // Allocated once and never deleted, so the reference stays valid until the process exits.
    static TouchRouter *router = new TouchRouter();
    return *router;
}

void TouchRouter::ensureInstalled() {
    static bool installed = false;
    // With no QApplication yet nothing is installed, and a later call can still install the
    // filter.
    if (!installed && qApp) {
        qApp->installEventFilter(&instance());
        installed = true;
    }
}

void TouchRouter::begin(QWidget *target, const QPointF &globalPos) {
    m_tracking = true;
    m_target = target;
    m_start = globalPos;
    m_dragging = nullptr;
    m_recognizers.clear();
    m_scrollViews.clear();
    for (QWidget *w = target; w; w = w->parentWidget()) {
        if (auto *sv = qobject_cast<ScrollView *>(w)) {
            // A press stops a scroll view that is still coasting from an earlier fling.
            if (sv->isDecelerating())
                sv->stopScrolling();
            m_scrollViews.append(sv);
        }
        for (QObject *o : w->children()) {
            if (auto *g = qobject_cast<GestureRecognizer *>(o); g && g->isEnabled()) {
                // The optional predicate always receives the original target, not the widget being
                // walked.
                if (g->shouldReceiveTouch && !g->shouldReceiveTouch(target))
                    continue;
                m_recognizers.append(g);
            }
        }
        if (w->isWindow())
            break;
    }
    // Recognisers are told of the touch only after the whole chain has been collected.
    for (const auto &g : m_recognizers)
        if (g)
            g->touchBegan(globalPos, target);
}

void TouchRouter::cancelRecognizers() {
    // The loop runs over a copy and the member is cleared first, so nothing the callbacks do
    // changes the list being walked.
    const auto list = m_recognizers;
    m_recognizers.clear();
    for (const auto &g : list)
        if (g)
            g->touchCancelled();
}

void TouchRouter::moved(const QPointF &globalPos) {
    // Once a scroll view holds the drag, every later move goes to it alone.
    if (m_dragging) {
        m_dragging->dragTo(globalPos);
        return;
    }
    const QPointF d = globalPos - m_start;
    if (std::hypot(d.x(), d.y()) > kDragSlop) {
        // A diagonal tie such as (6, 6) counts as vertical, because 6 > 6 is false.
        const bool horizontal = std::abs(d.x()) > std::abs(d.y());
        // A swipe recogniser closer to the finger than any scroll view that could take the
        // drag keeps the touch; otherwise the innermost scroll view that moves that way takes it.
        for (const auto &sv : m_scrollViews) {
            if (!sv || !sv->isVisible())
                continue;
            if (horizontal ? sv->canScrollHorizontally() : sv->canScrollVertically()) {
                m_dragging = sv;
                break;
            }
        }
        if (m_dragging) {
            // The control under the finger loses its press; recognisers give up.
            if (m_target) {
                // The flag makes `eventFilter` pass the synthetic release straight through instead
                // of treating it as the end of the touch.
                m_synthetic = true;
                // The release is sent far outside the control's bounds, so a button does not take
                // it as a click.
                QMouseEvent cancel(QEvent::MouseButtonRelease, QPointF(-100000, -100000),
                                   QPointF(-100000, -100000), Qt::LeftButton, Qt::NoButton,
                                   Qt::NoModifier);
                QCoreApplication::sendEvent(m_target, &cancel);
                m_synthetic = false;
            }
            cancelRecognizers();
            // The drag begins at the original press point, so the slop already travelled is
            // scrolled too.
            m_dragging->beginDrag(m_start);
            m_dragging->dragTo(globalPos);
            return;
        }
    }
    const auto list = m_recognizers;
    for (const auto &g : list)
        if (g)
            g->touchMoved(globalPos);
}

void TouchRouter::ended(const QPointF &globalPos) {
    // Tracking ends first, so moves or releases that arrive during the callbacks below are
    // ignored.
    m_tracking = false;
    if (m_dragging) {
        // The drag is cleared before the scroll view is called, and a local guarded pointer holds
        // the view for the rest of the method.
        QPointer<ScrollView> sv = m_dragging;
        m_dragging = nullptr;
        sv->dragTo(globalPos);
        const QPointF v = sv->currentVelocity();
        sv->endDrag(globalPos, v);
        return;
    }
    const QPointF d = globalPos - m_start;
    const bool still = std::hypot(d.x(), d.y()) <= 10;
    // Taps: the innermost recogniser, plus those that recognise simultaneously; none when the
    // touch landed on a control inside the recogniser's view.
    bool tapped = false;
    const auto list = m_recognizers;
    // A long press that was recognised owns the touch: no tap, no row selection.
    for (const auto &g : list) {
        // A recogniser in Began or Changed state, such as a recognised long press, marks the touch
        // as handled before any tap is tried.
        if (g && (g->state() == GestureRecognizer::State::Began ||
                  g->state() == GestureRecognizer::State::Changed))
            tapped = true;
    }
    const bool heldDown = tapped;
    for (const auto &g : list) {
        if (!g)
            continue;
        if (qobject_cast<TapGestureRecognizer *>(g)) {
            // Because the list runs innermost first, the innermost tap that succeeds wins. Outer
            // taps fire after it only if they recognise simultaneously.
            if (controlUnder(m_target, g->view()) || heldDown ||
                (tapped && !g->recognizesSimultaneously())) {
                g->touchCancelled();
                continue;
            }
            g->touchEnded(globalPos);
            // `g` is checked again because `touchEnded` may have destroyed the recogniser.
            if (g && g->state() == GestureRecognizer::State::Ended)
                tapped = true;
        } else {
            g->touchEnded(globalPos);
        }
    }
    if (still && !tapped) {
        // Only the innermost live scroll view is considered. A control between it and the target
        // cancels the tap altogether.
        for (const auto &sv : m_scrollViews) {
            if (!sv)
                continue;
            if (controlUnder(m_target, sv))
                break;
            // The tap position is given in the content view's coordinates, not the scroll view's
            // own.
            const QPointF contentPos = sv->contentView()->mapFromGlobal(globalPos);
            sv->handleTap(contentPos, m_target);
            break;
        }
    }
    m_recognizers.clear();
    m_scrollViews.clear();
}

// A press always starts a new touch, even while another is being tracked.
void TouchRouter::press(QWidget *target, const QPointF &globalPos) {
    begin(target, globalPos);
}
void TouchRouter::move(const QPointF &globalPos) {
    if (m_tracking)
        moved(globalPos);
}
void TouchRouter::release(const QPointF &globalPos) {
    if (m_tracking)
        ended(globalPos);
}

bool TouchRouter::eventFilter(QObject *watched, QEvent *event) {
    // The router's own synthetic release passes through untouched.
    if (m_synthetic)
        return false;
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget)
        return false;
    auto *me = static_cast<QMouseEvent *>(event);
    const QPointF global = me->globalPosition();
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (me->button() != Qt::LeftButton)
            return false;
        // A press that a child ignored comes again to each ancestor: the same touch.
        if (m_tracking && global == m_start && m_target &&
            (widget == m_target || widget->isAncestorOf(m_target)))
            return false;
        // The press is only observed; returning false lets the widget handle it as usual.
        begin(widget, global);
        return false;
    case QEvent::MouseMove:
        if (!m_tracking || !(me->buttons() & Qt::LeftButton))
            return false;
        moved(global);
        // Moves are consumed while a scroll view is dragging, so the widget under the finger never
        // sees them.
        return m_dragging != nullptr;
    case QEvent::MouseButtonRelease: {
        if (!m_tracking || me->button() != Qt::LeftButton)
            return false;
        // This is read before `ended`, which clears `m_dragging`.
        const bool wasDragging = m_dragging != nullptr;
        ended(global);
        return wasDragging;
    }
    default:
        return false;
    }
}

} // namespace platform::ui

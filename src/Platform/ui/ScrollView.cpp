/*
 * Implements the scroll view's motion. The content is a child widget placed at minus the offset,
 * and every offset change goes through applyOffset, which calls the subclass hook and then the
 * delegate. Drags from the touch router, the wheel or scripts run beginDrag, dragTo and endDrag;
 * endDrag picks a resting target (a page, the nearest edge, a fling or none) and animateTo eases
 * there, after which finishAnimation tells the delegate which kind of motion ended. m_dragging,
 * m_decelerating and m_animatingOffset are the shared state that stopScrolling resets. A single
 * application-wide event filter scrolls a widget that gains focus into sight through each
 * enclosing scroll view.
 */
#include "Platform/ui/ScrollView.h"

#include "Platform/Clock.h"
#include "Platform/ui/Animation.h"
#include "Platform/ui/TouchRouter.h"

#include <QApplication>
#include <QFocusEvent>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <cmath>

namespace platform::ui {

namespace {
// Share of the finger's travel past an edge that the content follows while bouncing; the wheel's
// overshoot limit is also scaled by it.
constexpr qreal kRubber = 0.5;
constexpr qreal kFlingMin = 50;        // points per second below which a release just stops
constexpr qreal kFlingDistance = 0.35; // seconds of travel at the release speed
constexpr qreal kWheelOvershoot = 60;
// Idle time after the last wheel step before the wheel drag is ended.
constexpr int kWheelEndMs = 150;

// A widget that takes the keyboard inside scroll views is scrolled into sight through each of
// them, the innermost first; a paging view comes to rest on the widget's page.
void bringIntoSight(QWidget *w) {
    // Walks the ancestors up to the window; after each scroll view, w becomes that view, so an
    // outer view brings the inner view into sight rather than the widget.
    for (QWidget *p = w ? w->parentWidget() : nullptr; p && !p->isWindow(); p = p->parentWidget()) {
        auto *sv = qobject_cast<ScrollView *>(p);
        if (!sv || !sv->contentView() || !sv->contentView()->isAncestorOf(w))
            continue;
        QRectF r(w->mapTo(sv->contentView(), QPoint(0, 0)), QSizeF(w->size()));
        // Paging example: width 320 and a widget centre at x 700 give floor(700 / 320) = 2, so the
        // rectangle becomes the page at x 640.
        if (sv->isPagingEnabled() && sv->width() > 0 && sv->height() > 0) {
            const qreal x = std::floor(r.center().x() / sv->width()) * sv->width();
            const qreal y = std::floor(r.center().y() / sv->height()) * sv->height();
            r = QRectF(x, y, sv->width(), sv->height());
        }
        sv->scrollRectToVisible(r, false);
        w = sv;
    }
}

// Once per application: focus given by the keys or by code (a click needs no scrolling). Its
// focus-in event is what is watched, since a window the window system has not activated (a
// virtual display without a window manager) keeps its focus widget without a word from Qt's
// focus signals.
class FocusFollower : public QObject {
public:
    explicit FocusFollower(QObject *parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        // Returning false in every case lets the focus event go on to its target; the filter only
        // watches.
        if (event->type() != QEvent::FocusIn ||
            static_cast<QFocusEvent *>(event)->reason() == Qt::MouseFocusReason)
            return false;
        // Focus events reach the scene-graph items of web views too, objects of the toolkit's
        // private classes: the object is only compared with the widget each window keeps the
        // focus for, never called.
        for (QWidget *window : QApplication::topLevelWidgets())
            if (QWidget *fw = window->focusWidget(); fw && watched == static_cast<QObject *>(fw))
                bringIntoSight(fw);
        return false;
    }
};

void followFocus() {
    static QPointer<FocusFollower> follower;
    // The QPointer stays set while the follower lives, so every later scroll view skips the
    // installation; with no application there is nothing to filter.
    if (!qApp || follower)
        return;
    follower = new FocusFollower(qApp);
    qApp->installEventFilter(follower);
}
} // namespace

ScrollView::ScrollView(QWidget *parent) : View(parent) {
    TouchRouter::ensureInstalled();
    followFocus();
    setClipsToBounds(true);
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("scrollContent"));
    m_content->setAttribute(Qt::WA_TranslucentBackground);
    m_content->show();
    m_wheelTimer = new Timer(this);
    m_wheelTimer->setSingleShot(true);
    // A wheel drag ends with zero velocity, so it never flings; endDrag still springs back a view
    // left past an edge.
    connect(m_wheelTimer, &Timer::timeout, this, [this]() {
        if (m_wheelDragging) {
            m_wheelDragging = false;
            endDrag(m_wheelFinger, QPointF());
        }
    });
    updateContentGeometry();
}

ScrollView::ScrollView(const QRectF &frame, QWidget *parent) : ScrollView(parent) {
    setFrame(frame);
}

// Stops the animation so no further step calls applyOffset while the view is being destroyed.
ScrollView::~ScrollView() {
    if (m_anim)
        m_anim->stop();
}

void ScrollView::addContentSubview(QWidget *w) {
    ui::addSubview(m_content, w);
}

void ScrollView::setContentSize(const QSizeF &size) {
    m_contentSize = size;
    updateContentGeometry();
}

void ScrollView::setContentInset(const QMarginsF &inset) {
    // Inside an animation block the change is recorded as a step that interpolates the inset by t
    // from its current value; the QPointer makes steps that run after the view is gone do nothing.
    if (Animation::recording()) {
        const QMarginsF from = m_inset;
        QPointer<ScrollView> self(this);
        Animation::recordStep([self, from, inset](qreal t) {
            if (!self)
                return;
            self->m_inset = QMarginsF(from.left() + (inset.left() - from.left()) * t,
                                      from.top() + (inset.top() - from.top()) * t,
                                      from.right() + (inset.right() - from.right()) * t,
                                      from.bottom() + (inset.bottom() - from.bottom()) * t);
            // A resting view follows its edge as the inset changes.
            if (!self->m_dragging && !self->m_decelerating) {
                const QPointF c = self->clampOffset(self->m_offset);
                if (c != self->m_offset)
                    self->applyOffset(c);
            }
        });
        return;
    }
    // Outside an animation the offset is left as it is, even when it now lies outside the new
    // range.
    m_inset = inset;
}

void ScrollView::updateContentGeometry() {
    // The content widget is one view size larger than the larger of content and view on each axis,
    // so content pulled past its far end still has widget behind it; content 320x1000 in a 320x480
    // view gives 640x1480.
    const qreal w = qMax<qreal>(m_contentSize.width(), width()) + width();
    const qreal h = qMax<qreal>(m_contentSize.height(), height()) + height();
    m_content->setGeometry(qRound(-m_offset.x()), qRound(-m_offset.y()), int(std::ceil(w)),
                           int(std::ceil(h)));
}

void ScrollView::resizeEvent(QResizeEvent *event) {
    View::resizeEvent(event);
    updateContentGeometry();
    contentOffsetChanged();
}

QPointF ScrollView::minimumOffset() const {
    return QPointF(-m_inset.left(), -m_inset.top());
}

QPointF ScrollView::maximumOffset() const {
    const QPointF mn = minimumOffset();
    // The maximum is never below the minimum, so short content has one resting offset per axis:
    // content height 300, no insets and view height 480 give 300 - 480 = -180, raised to 0.
    return QPointF(qMax(mn.x(), m_contentSize.width() + m_inset.right() - width()),
                   qMax(mn.y(), m_contentSize.height() + m_inset.bottom() - height()));
}

bool ScrollView::canScrollHorizontally() const {
    // With bouncing and alwaysBounce on, an axis can be dragged even when the content fits, and it
    // springs back on release.
    return m_scrollEnabled &&
           (maximumOffset().x() > minimumOffset().x() || (m_bounces && m_alwaysBounceH));
}

bool ScrollView::canScrollVertically() const {
    return m_scrollEnabled &&
           (maximumOffset().y() > minimumOffset().y() || (m_bounces && m_alwaysBounceV));
}

QPointF ScrollView::clampOffset(const QPointF &o) const {
    const QPointF mn = minimumOffset(), mx = maximumOffset();
    return QPointF(qBound(mn.x(), o.x(), mx.x()), qBound(mn.y(), o.y(), mx.y()));
}

QPointF ScrollView::rubberBand(const QPointF &raw) const {
    const QPointF mn = minimumOffset(), mx = maximumOffset();
    // With bouncing, lo 0 and raw -40 give -20; without it the axis stops at the edge.
    auto axis = [this](qreal v, qreal lo, qreal hi) {
        if (v < lo)
            return m_bounces ? lo - (lo - v) * kRubber : lo;
        if (v > hi)
            return m_bounces ? hi + (v - hi) * kRubber : hi;
        return v;
    };
    return QPointF(axis(raw.x(), mn.x(), mx.x()), axis(raw.y(), mn.y(), mx.y()));
}

void ScrollView::applyOffset(const QPointF &offset, bool notify) {
    m_offset = offset;
    m_content->move(qRound(-offset.x()), qRound(-offset.y()));
    contentOffsetChanged();
    if (notify) {
        if (auto *d = m_delegate.get())
            d->scrollViewDidScroll(this);
    }
}

void ScrollView::setContentOffset(const QPointF &offset, bool animated) {
    // Any drag animation or deceleration is cancelled first, and a non-animated set sends no end
    // callback.
    stopScrolling();
    if (!animated) {
        applyOffset(offset);
        return;
    }
    animateTo(offset, 0.3, false);
}

void ScrollView::scrollRectToVisible(const QRectF &rect, bool animated) {
    QPointF o = m_offset;
    // Right and bottom are tested before left and top, so a rectangle larger than the view ends
    // aligned on its top-left corner.
    if (rect.right() > o.x() + width())
        o.setX(rect.right() - width());
    if (rect.left() < o.x())
        o.setX(rect.left());
    if (rect.bottom() > o.y() + height())
        o.setY(rect.bottom() - height());
    if (rect.top() < o.y())
        o.setY(rect.top());
    // Only as far as the rectangle needs, and within the scrolling range on the way there: a
    // rectangle already in sight moves nothing, even where the content rests beyond its range (a
    // table header put away above a short list), and the range never turns the scroll back
    // the other way.
    const QPointF c = clampOffset(o);
    // Example: offset -44 (beyond the minimum of 0) with the rectangle already in sight gives
    // wanted -44 and clamped 0, and qBound(-44, 0, -44) keeps -44; offset 100, wanted 300, clamped
    // 250 gives 250.
    auto towards = [](qreal from, qreal wanted, qreal clamped) {
        return qBound(qMin(from, wanted), clamped, qMax(from, wanted));
    };
    o = QPointF(towards(m_offset.x(), o.x(), c.x()), towards(m_offset.y(), o.y(), c.y()));
    if (o != m_offset)
        setContentOffset(o, animated);
}

void ScrollView::stopScrolling() {
    if (m_anim) {
        // stop does not emit finished, so an interrupted scroll sends no end callback; the flags
        // are cleared by hand below.
        m_anim->stop();
        m_anim->deleteLater();
        m_anim = nullptr;
    }
    m_decelerating = false;
    m_animatingOffset = false;
}

void ScrollView::animateTo(const QPointF &target, double seconds, bool deceleration) {
    // At most one of the two flags is set, and finishAnimation reads them to pick the callback.
    m_decelerating = deceleration;
    m_animatingOffset = !deceleration;
    m_animFrom = m_offset;
    m_animTo = target;
    // Instant mode, a zero duration or a hidden view jump straight to the target but still send
    // the end callback.
    if (Animation::isInstant() || seconds <= 0 || !isVisible()) {
        if (target != m_offset)
            applyOffset(target);
        finishAnimation();
        return;
    }
    m_anim = new QVariantAnimation(this);
    m_anim->setStartValue(0.0);
    m_anim->setEndValue(1.0);
    m_anim->setDuration(int(seconds * 1000));
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        const qreal t = v.toReal();
        // t is already eased; a scroll from y 0 to 300 at t 0.5 is placed at 150.
        applyOffset(m_animFrom + (m_animTo - m_animFrom) * t);
    });
    connect(m_anim, &QVariantAnimation::finished, this, [this]() {
        if (m_anim) {
            // deleteLater because this runs inside the animation's own finished signal; the last
            // applyOffset makes the view end exactly on the target.
            m_anim->deleteLater();
            m_anim = nullptr;
        }
        if (m_offset != m_animTo)
            applyOffset(m_animTo);
        finishAnimation();
    });
    m_anim->start();
}

void ScrollView::finishAnimation() {
    // The flags are copied and cleared before the delegate runs, so a delegate that starts a new
    // scroll does not have its flags cleared afterwards.
    const bool decel = m_decelerating;
    const bool anim = m_animatingOffset;
    m_decelerating = false;
    m_animatingOffset = false;
    if (auto *d = m_delegate.get()) {
        if (decel)
            d->scrollViewDidEndDecelerating(this);
        else if (anim)
            d->scrollViewDidEndScrollingAnimation(this);
    }
}

void ScrollView::beginDrag(const QPointF &globalPos) {
    stopScrolling();
    m_dragging = true;
    m_dragStartGlobal = globalPos;
    m_dragStartOffset = m_offset;
    m_lockAxis = 0;
    m_samples.clear();
    m_samples.append({globalPos, Clock::current().nowMs()});
    if (auto *d = m_delegate.get())
        d->scrollViewWillBeginDragging(this);
}

void ScrollView::dragTo(const QPointF &globalPos) {
    if (!m_dragging)
        return;
    const QPointF delta = globalPos - m_dragStartGlobal;
    // The axis locks once the finger has moved more than 4 points (both axes summed), to whichever
    // moved more; a delta of (10, 3) locks horizontal.
    if (m_directionalLock && m_lockAxis == 0 && (std::abs(delta.x()) + std::abs(delta.y()) > 4))
        m_lockAxis = std::abs(delta.x()) > std::abs(delta.y()) ? 1 : 2;
    // The offset moves against the finger: moving the finger up 30 points raises the offset by 30.
    QPointF raw = m_dragStartOffset - delta;
    if (!canScrollHorizontally() || m_lockAxis == 2)
        raw.setX(m_dragStartOffset.x());
    if (!canScrollVertically() || m_lockAxis == 1)
        raw.setY(m_dragStartOffset.y());
    const qint64 now = Clock::current().nowMs();
    m_samples.append({globalPos, now});
    // Samples older than 100 ms are dropped, but at least two are always kept for currentVelocity.
    while (m_samples.size() > 2 && now - m_samples.first().ms > 100)
        m_samples.removeFirst();
    const QPointF o = rubberBand(raw);
    if (o != m_offset)
        applyOffset(o);
}

QPointF ScrollView::currentVelocity() const {
    if (m_samples.size() < 2)
        return {};
    // Velocity runs from the oldest sample to the newest: 60 points over 100 ms gives 600 points
    // per second.
    const Sample &a = m_samples.first(), &b = m_samples.last();
    const qint64 dt = b.ms - a.ms;
    if (dt <= 0)
        return {};
    return (b.pos - a.pos) * (1000.0 / double(dt));
}

QPointF ScrollView::pageTarget(const QPointF &offsetVelocity) const {
    // The page size is the view size, at least 1 so the division below never divides by zero.
    const qreal pw = qMax<qreal>(1, width()), ph = qMax<qreal>(1, height());
    auto pick = [](qreal offset, qreal size, qreal v) {
        const qreal p = offset / size;
        qreal page;
        // Above 200 points per second the next page is taken, below -200 the previous one,
        // otherwise the nearest; the 1e-6 keeps an offset lying exactly on a page from counting as
        // past it. Width 320, offset 400 (p 1.25) and velocity 300 give page 2, offset 640.
        if (v > 200)
            page = std::ceil(p - 1e-6);
        else if (v < -200)
            page = std::floor(p + 1e-6);
        else
            page = std::round(p);
        return page * size;
    };
    return clampOffset(
        QPointF(canScrollHorizontally() ? pick(m_offset.x(), pw, offsetVelocity.x()) : m_offset.x(),
                canScrollVertically() ? pick(m_offset.y(), ph, offsetVelocity.y()) : m_offset.y()));
}

void ScrollView::endDrag(const QPointF &globalPos, const QPointF &fingerVelocity) {
    if (!m_dragging)
        return;
    // The release point is applied as a last move before the drag flag is cleared.
    dragTo(globalPos);
    m_dragging = false;
    QPointF v = -fingerVelocity; // the content offset moves against the finger
    if (!canScrollHorizontally())
        v.setX(0);
    if (!canScrollVertically())
        v.setY(0);
    QPointF target;
    double seconds = 0.35;
    // Paging comes first; otherwise an out-of-range offset springs back to its edge, a release
    // faster than kFlingMin glides 0.35 s of travel (500 points per second gives 175 points), and
    // a slower one stays put.
    if (m_paging) {
        target = pageTarget(v);
        seconds = 0.3;
    } else if (clampOffset(m_offset) != m_offset) {
        target = clampOffset(m_offset);
        seconds = 0.4;
    } else if (std::hypot(v.x(), v.y()) > kFlingMin) {
        target = clampOffset(m_offset + v * kFlingDistance);
        seconds = 0.8;
    } else {
        target = m_offset;
    }
    // A release that stays put sends scrollViewDidEndDragging(false) and no further callbacks.
    const bool willDecelerate = target != m_offset;
    QPointer<ScrollView> self(this);
    if (auto *d = m_delegate.get())
        d->scrollViewDidEndDragging(this, willDecelerate);
    // The delegate may destroy the view or start a new drag from its callback; either one ends the
    // release here.
    if (!self || !willDecelerate || m_dragging)
        return;
    // The owner may have moved the content or changed the insets meanwhile.
    if (!m_paging && clampOffset(target) != target)
        target = clampOffset(target);
    if (auto *d = m_delegate.get())
        d->scrollViewWillBeginDecelerating(this);
    // The delegate may also destroy the view from this callback.
    if (!self)
        return;
    animateTo(target, seconds, true);
}

void ScrollView::scriptedDrag(const QList<QPointF> &translations, const QPointF &releaseVelocity) {
    // The start position is arbitrary, since dragTo only uses differences from where the drag
    // began.
    const QPointF start(0, 0);
    beginDrag(start);
    QPointF last = start;
    for (const QPointF &t : translations) {
        last = start + t;
        dragTo(last);
    }
    endDrag(last, releaseVelocity);
}

void ScrollView::scriptedDragBy(const QPointF &translation, int steps,
                                const QPointF &releaseVelocity) {
    QList<QPointF> list;
    // At least one step; (0, -100) in 4 steps moves the finger to -25, -50, -75 and -100.
    steps = qMax(1, steps);
    for (int i = 1; i <= steps; ++i)
        list.append(translation * (qreal(i) / steps));
    scriptedDrag(list, releaseVelocity);
}

void ScrollView::handleTap(const QPointF &contentPos, QWidget *target) {
    Q_UNUSED(contentPos);
    Q_UNUSED(target);
}

void ScrollView::wheelEvent(QWheelEvent *event) {
    // Without pixel deltas, the angle delta is divided by 3: a standard notch of 120 moves 40
    // points.
    QPointF delta = event->pixelDelta().isNull() ? QPointF(event->angleDelta()) / 3.0
                                                 : QPointF(event->pixelDelta());
    // Shift swaps the axes so that a vertical wheel scrolls horizontally.
    if (event->modifiers() & Qt::ShiftModifier)
        delta = QPointF(delta.y(), delta.x());
    const bool vertical = std::abs(delta.y()) >= std::abs(delta.x());
    if ((vertical && !canScrollVertically()) || (!vertical && !canScrollHorizontally()) ||
        delta.isNull()) {
        // An ignored wheel event goes on to the parent, so an enclosing scroll view can take an
        // axis this one cannot scroll.
        event->ignore();
        return;
    }
    event->accept();
    // The first step of a burst starts a drag with the finger at the origin; later steps add to
    // m_wheelFinger.
    if (!m_wheelDragging) {
        m_wheelDragging = true;
        m_wheelFinger = QPointF();
        beginDrag(m_wheelFinger);
    }
    m_wheelFinger += delta;
    // The wheel may pull past an edge only a little (enough to ask for more rows).
    const QPointF raw = m_dragStartOffset - m_wheelFinger;
    // The limits are widened by 60 / 0.5 = 120 points of raw travel, which rubberBand halves back
    // to at most 60 visible points when bouncing.
    const QPointF mn = minimumOffset() - QPointF(kWheelOvershoot, kWheelOvershoot) / kRubber;
    const QPointF mx = maximumOffset() + QPointF(kWheelOvershoot, kWheelOvershoot) / kRubber;
    const QPointF bounded(qBound(mn.x(), raw.x(), mx.x()), qBound(mn.y(), raw.y(), mx.y()));
    // The finger total is rebuilt from the bounded value, so reversing the wheel responds at once
    // instead of first unwinding extra travel.
    m_wheelFinger = m_dragStartOffset - bounded;
    dragTo(m_wheelFinger);
    // Each step restarts the timer, so the drag ends 150 ms after the last step.
    m_wheelTimer->start(kWheelEndMs);
}

} // namespace platform::ui

/*
 * A value slider painted by hand. The pointer sets the value through dragTo(), which maps x onto
 * the range. Keys add signed steps from stepFor(). Every path passes clamp(), and signals go out
 * only when the value really changes. `m_tracking` links a press to its moves and release, and
 * `m_byKey` records which kind of input moved the value last.
 */
#include "Views/Reading/ZVRSlider.h"

#include "Platform/ui/KeyboardFocus.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

ZVRSlider::ZVRSlider(const QRectF &frame, QWidget *parent) : View(frame, parent) {
    platform::ui::KeyboardFocus::makeTarget(this);
}

void ZVRSlider::setKeySteps(float step, float pageStep) {
    m_keyStep = step;
    m_keyPageStep = pageStep;
}

float ZVRSlider::stepFor(const QKeyEvent *event) const {
    // With Ctrl, Alt or Meta held the key is not the slider's, and keyPressEvent passes it on.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return 0;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        return -m_keyStep;
    case Qt::Key_Right:
    case Qt::Key_Up:
        return m_keyStep;
    case Qt::Key_PageUp:
        return -m_keyPageStep;
    case Qt::Key_PageDown:
        return m_keyPageStep;
    default:
        return 0;
    }
}

void ZVRSlider::keyPressEvent(QKeyEvent *event) {
    const float step = stepFor(event);
    if (step == 0) {
        View::keyPressEvent(event);
        return;
    }
    // A key the slider owns is accepted even at a limit. There the value stays put and no signal
    // goes out: from 1.0 with a maximum of 1, Right emits nothing.
    event->accept();
    const float v = clamp(m_value + step);
    if (v == m_value)
        return;
    m_value = v;
    m_byKey = true;
    update();
    emit valueChanged(m_value);
    emit released();
}

float ZVRSlider::clamp(float v) const {
    if (!std::isfinite(v))
        return m_min;
    // The upper bound is at least the minimum, so qBound never sees a maximum below its minimum.
    // If min exceeds max the value becomes the minimum.
    return qBound(m_min, v, qMax(m_min, m_max));
}

void ZVRSlider::setMinimumValue(float v) {
    m_min = v;
    m_value = clamp(m_value);
    update();
}

void ZVRSlider::setMaximumValue(float v) {
    m_max = v;
    m_value = clamp(m_value);
    update();
}

void ZVRSlider::setValue(float v) {
    m_value = clamp(v);
    update();
}

void ZVRSlider::setTrackColors(const QColor &minimumTrack, const QColor &maximumTrack) {
    m_minTrack = minimumTrack;
    m_maxTrack = maximumTrack;
    update();
}

qreal ZVRSlider::thumbRadius() const {
    // Half the height, but never under 5: a height of 20 gives 10, a height of 6 gives 5.
    return qMax<qreal>(5, height() / 2.0);
}

void ZVRSlider::dragTo(qreal x) {
    const qreal r = thumbRadius();
    const qreal span = width() - 2 * r;
    // x is mapped from the track between the two thumb radii onto 0..1. With width 200 and radius
    // 10 the span is 180, and x = 100 gives t = 0.5, so 0.5 on a 0..1 range. With no span the
    // value goes to the minimum.
    const qreal t = span > 0 ? qBound<qreal>(0, (x - r) / span, 1) : 0;
    const float v = clamp(float(m_min + t * (m_max - m_min)));
    if (v == m_value)
        return;
    m_value = v;
    update();
    emit valueChanged(m_value);
}

void ZVRSlider::paintEvent(QPaintEvent *event) {
    Q_UNUSED(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintBackground(p);
    const qreal r = thumbRadius();
    const qreal span = width() - 2 * r;
    // An empty or reversed range draws the thumb at the left end.
    const qreal t = m_max > m_min ? (m_value - m_min) / (m_max - m_min) : 0;
    const qreal x = r + span * t;
    const qreal y = height() / 2.0;
    p.setPen(QPen(m_minTrack, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(r, y), QPointF(x, y));
    p.setPen(QPen(m_maxTrack, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(x, y), QPointF(width() - r, y));
    p.setPen(QPen(QColor(180, 180, 180), 1));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(x, y), r - 1, r - 1);
}

void ZVRSlider::mousePressEvent(QMouseEvent *event) {
    m_tracking = true;
    // A press marks the move as the pointer's, so lastMoveByKey() turns false.
    m_byKey = false;
    dragTo(event->position().x());
}

void ZVRSlider::mouseMoveEvent(QMouseEvent *event) {
    if (m_tracking)
        dragTo(event->position().x());
}

void ZVRSlider::mouseReleaseEvent(QMouseEvent *event) {
    // A release with no press before it, such as one started outside the slider, emits nothing.
    if (!m_tracking)
        return;
    dragTo(event->position().x());
    m_tracking = false;
    emit released();
}

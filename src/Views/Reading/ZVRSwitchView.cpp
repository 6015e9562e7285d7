/*
 * Draws a rounded two-state switch whose knob sits at the right when on and at the left when off,
 * with the current label centred in the space beside the knob. A mouse release inside the bounds
 * and a keyboard-focus activation both go through flip(), which toggles, repaints and emits.
 * setOn() and setTitle() only store and repaint.
 */
#include "Views/Reading/ZVRSwitchView.h"

#include "Platform/ui/KeyboardFocus.h"

#include <QMouseEvent>
#include <QPainter>

ZVRSwitchView::ZVRSwitchView(const QRectF &frame, QWidget *parent) : View(frame, parent) {
    platform::ui::KeyboardFocus::makeTarget(this, [this] { flip(); });
}

void ZVRSwitchView::setTitle(const QString &title, int label) {
    (label == 1 ? m_on : m_off) = title;
    update();
}

void ZVRSwitchView::setOn(bool on) {
    m_isOn = on;
    update();
}

void ZVRSwitchView::paintEvent(QPaintEvent *event) {
    Q_UNUSED(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1-pixel outline inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = r.height() / 2;
    p.setPen(QPen(QColor(120, 120, 120), 1));
    p.setBrush(m_isOn ? QColor(60, 60, 60) : QColor(235, 228, 210));
    p.drawRoundedRect(r, radius, radius);
    const qreal knob = r.height() - 4;
    const QRectF knobRect(m_isOn ? r.right() - knob - 2 : r.left() + 2, r.top() + 2, knob, knob);
    p.setBrush(Qt::white);
    p.drawEllipse(knobRect);
    QRectF textRect = r;
    if (m_isOn)
        textRect.setRight(knobRect.left());
    else
        textRect.setLeft(knobRect.right());
    QFont f = font();
    f.setPixelSize(12);
    p.setFont(f);
    p.setPen(m_isOn ? QColor(220, 220, 220) : QColor(90, 80, 70));
    p.drawText(textRect, Qt::AlignCenter, m_isOn ? m_on : m_off);
}

void ZVRSwitchView::mouseReleaseEvent(QMouseEvent *event) {
    // A press that is dragged out before release leaves the state unchanged.
    if (!rect().contains(event->position().toPoint()))
        return;
    flip();
}

void ZVRSwitchView::flip() {
    m_isOn = !m_isOn;
    update();
    emit valueChanged(m_isOn);
}

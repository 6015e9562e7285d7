/*
 * The toggle is split into two invisible buttons, one per half. A touch sets the state, repaints
 * and tells the delegate, passing the view's tag. paintEvent draws everything: the rounded track,
 * the knob over the half that is on, and the two labels.
 */
#include "Views/Setting/ZVRToggleView.h"

#include "Platform/ui/Font.h"

#include <QPainter>
#include <QPainterPath>

using namespace platform::ui;

ZVRToggleView::ZVRToggleView(const QRectF &frame, QWidget *parent) : View(frame, parent) {
    m_left = new Button(this);
    m_left->setObjectName(QStringLiteral("toggleLeft"));
    m_right = new Button(this);
    m_right->setObjectName(QStringLiteral("toggleRight"));
    // The left half means off (false) and the right half means on (true).
    connect(m_left, &Button::touchUpInside, this, [this]() { touched(false); });
    connect(m_right, &Button::touchUpInside, this, [this]() { touched(true); });
    // Lays out at once so that the halves cover the frame before any later layout pass.
    layoutSubviews();
}

void ZVRToggleView::layoutSubviews() {
    const qreal w = width(), h = height();
    // A half whose button does not exist is skipped.
    if (m_left)
        m_left->setFrame(QRectF(0, 0, w / 2, h));
    if (m_right)
        m_right->setFrame(QRectF(w / 2, 0, w - w / 2, h));
}

void ZVRToggleView::setOn(bool on) {
    m_on = on;
    update();
}

void ZVRToggleView::touched(bool right) {
    // The state is set before the delegate is told, so the delegate already sees the new isOn(). A
    // touch on the half that is already on still notifies the delegate.
    setOn(right);
    if (auto *d = m_delegate.get()) {
        if (right)
            d->selectRightButton(tag());
        else
            d->selectLeftButton(tag());
    }
}

void ZVRToggleView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-wide outline on pixel centres, so it stays sharp.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Half the height makes the ends round. For example, a 30-high view gives a 29-high track and
    // a radius of 14.5.
    const qreal radius = r.height() / 2;
    QPainterPath frame;
    frame.addRoundedRect(r, radius, radius);
    p.fillPath(frame, grey(0.88));
    p.setPen(QPen(grey(0.7), 1));
    p.drawPath(frame);

    const QRectF half = m_on ? QRectF(r.center().x(), r.top(), r.width() / 2, r.height())
                             : QRectF(r.left(), r.top(), r.width() / 2, r.height());
    QPainterPath knob;
    // The knob is inset by 1 and its radius shrunk by 1, so it sits inside the outline.
    knob.addRoundedRect(half.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    p.fillPath(knob, m_on ? rgb(72, 44, 11) : grey(0.55));

    p.setFont(Font::boldSystemFont(12));
    const QRectF left(r.left(), r.top(), r.width() / 2, r.height());
    const QRectF right(r.center().x(), r.top(), r.width() / 2, r.height());
    // The label under the knob is white and the other is grey.
    p.setPen(m_on ? grey(0.45) : Qt::white);
    p.drawText(left, Qt::AlignCenter, QStringLiteral("关"));
    p.setPen(m_on ? Qt::white : grey(0.45));
    p.drawText(right, Qt::AlignCenter, QStringLiteral("开"));
}

/*
 * Draws a spinner of twelve spokes. A timer owned by the view advances the leading spoke, and the
 * paint pass fades the spokes behind it. The style picks the colour and the size. Start and stop
 * run the timer and, while hidesWhenStopped holds, show and hide the view.
 */
#include "Platform/ui/ActivityIndicatorView.h"

#include <QPainter>
#include <QTimer>

#include <cmath>

namespace platform::ui {

ActivityIndicatorView::ActivityIndicatorView(Style style, QWidget *parent)
    : View(parent), m_style(style) {
    // Runs the style setter so the colour matches the style from the start.
    setStyle(style);
    setUserInteractionEnabled(false);
    // The large style is a 37-point square; the other two are 20-point squares.
    setFrame(
        QRectF(0, 0, style == Style::WhiteLarge ? 37 : 20, style == Style::WhiteLarge ? 37 : 20));
    m_timer = new QTimer(this);
    // At 83 ms a step, one full turn of 12 steps takes 996 ms.
    m_timer->setInterval(83);
    connect(m_timer, &QTimer::timeout, this, [this]() {
        m_step = (m_step + 1) % 12;
        update();
    });
    // A new spinner starts hidden because hidesWhenStopped defaults to true, but only when it has
    // a parent.
    if (m_hidesWhenStopped && parent)
        QWidget::hide();
}

void ActivityIndicatorView::setStyle(Style style) {
    m_style = style;
    m_color = style == Style::Gray ? QColor(128, 128, 128) : QColor(Qt::white);
    update();
}

void ActivityIndicatorView::setColor(const QColor &color) {
    m_color = color;
    update();
}

void ActivityIndicatorView::startAnimating() {
    m_animating = true;
    m_timer->start();
    if (m_hidesWhenStopped)
        QWidget::show();
    update();
}

void ActivityIndicatorView::stopAnimating() {
    m_animating = false;
    m_timer->stop();
    if (m_hidesWhenStopped)
        QWidget::hide();
    update();
}

void ActivityIndicatorView::setHidesWhenStopped(bool hides) {
    m_hidesWhenStopped = hides;
    // Turning the option on hides a stopped spinner at once; turning it off does not show it
    // again.
    if (hides && !m_animating)
        QWidget::hide();
}

void ActivityIndicatorView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    paintBackground(p);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height());
    const QPointF c(width() / 2.0, height() / 2.0);
    // For a 20-point view: outer 10, inner about 4.44 and thickness 2, because side / 10 is above
    // the 1.5 floor.
    const qreal outer = side / 2, inner = side / 4.5;
    const qreal thick = qMax<qreal>(1.5, side / 10);
    for (int i = 0; i < 12; ++i) {
        QColor col = m_color;
        // age is how many steps ago spoke i led. With m_step 5, spoke 5 has age 0 and alpha 1, and
        // spoke 6 has age 11 and alpha 1 - 11/13, about 0.15. Stopped, the alphas run fixed from
        // 0.3 to 0.85.
        const int age = (m_step - i + 12) % 12;
        col.setAlphaF(float(m_animating ? 1.0 - age / 13.0 : 0.3 + 0.05 * i));
        p.setPen(QPen(col, thick, Qt::SolidLine, Qt::RoundCap));
        // Spoke i sits i × 30° clockwise from the top; the outer end is pulled in by half the
        // thickness so the round cap stays inside the view.
        const qreal a = i * M_PI / 6;
        p.drawLine(
            c + QPointF(std::sin(a) * inner, -std::cos(a) * inner),
            c + QPointF(std::sin(a) * (outer - thick / 2), -std::cos(a) * (outer - thick / 2)));
    }
}

} // namespace platform::ui

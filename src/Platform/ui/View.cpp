/*
 * Draws a widget's own background: a fill colour, a tiled pattern clipped to the same outline, and
 * a border, all with optional rounded corners. When clipping is on, a mask cuts the widget and its
 * children to that rounded outline. Each setter stores its value and repaints. The corner and clip
 * setters also rebuild the mask, and so does every resize, which then calls layoutSubviews().
 */
#include "Platform/ui/View.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>

namespace platform::ui {

void showWithParent(QWidget *w) {
    // A child created under a parent may stay hidden until it is shown. WA_WState_ExplicitShowHide
    // is set once show or hide has been called on the widget, so an explicit hide is kept.
    if (w->parentWidget() && !w->testAttribute(Qt::WA_WState_ExplicitShowHide))
        w->setVisible(true);
}

View::View(QWidget *parent) : ViewBase<QWidget>(parent) {
    showWithParent(this);
}

View::View(const QRectF &frame, QWidget *parent) : View(parent) {
    setFrame(frame);
}

void View::setBackgroundColor(const QColor &color) {
    m_background = color;
    update();
}

void View::setBackgroundPattern(const Image &pattern) {
    m_pattern = pattern;
    update();
}

void View::setCornerRadius(qreal radius) {
    // Negative radii count as 0, so -4 gives square corners.
    m_cornerRadius = qMax<qreal>(0, radius);
    updateMask();
    update();
}

void View::setClipsToBounds(bool clips) {
    m_clips = clips;
    updateMask();
    update();
}

void View::setBorder(qreal width, const QColor &color) {
    m_borderWidth = width;
    m_borderColor = color;
    update();
}

void View::updateMask() {
    // A mask is only needed for rounded clipping, because Qt already clips children to the
    // widget's rectangle. The size check skips building a mask while the widget has no area.
    if (m_clips && m_cornerRadius > 0 && width() > 0 && height() > 0) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), m_cornerRadius, m_cornerRadius);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    } else {
        clearMask();
    }
}

void View::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    updateMask();
    layoutSubviews();
}

void View::paintBackground(QPainter &p) {
    const QRectF r = QRectF(rect());
    QPainterPath path;
    if (m_cornerRadius > 0)
        path.addRoundedRect(r, m_cornerRadius, m_cornerRadius);
    else
        path.addRect(r);
    p.setRenderHint(QPainter::Antialiasing, m_cornerRadius > 0);
    if (m_background.alpha() > 0)
        p.fillPath(path, m_background);
    if (!m_pattern.isNull()) {
        p.save();
        p.setClipPath(path);
        m_pattern.drawTiled(&p, r);
        p.restore();
    }
    if (m_borderWidth > 0 && m_borderColor.alpha() > 0) {
        // A stroke is centred on its path, so the path is inset by half the width to keep the
        // stroke inside. For example, width 4 on a 100x40 view strokes (2,2,96,36), and the radius
        // shrinks by 2 to follow the outer curve.
        const qreal half = m_borderWidth / 2;
        QPainterPath border;
        const QRectF in = r.adjusted(half, half, -half, -half);
        if (m_cornerRadius > 0)
            border.addRoundedRect(in, m_cornerRadius - half, m_cornerRadius - half);
        else
            border.addRect(in);
        p.setPen(QPen(m_borderColor, m_borderWidth));
        p.setBrush(Qt::NoBrush);
        p.drawPath(border);
    }
}

void View::paintEvent(QPaintEvent *) {
    QPainter p(this);
    paintBackground(p);
}

} // namespace platform::ui

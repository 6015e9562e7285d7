/*
 * Draws a view's picture at a uniform opacity and, when a shadow is set, a blurred and tinted copy
 * of its alpha beneath it. The setters clamp their inputs and request a repaint. boundingRectFor
 * enlarges the painted area so the offset, blurred shadow is not clipped. draw takes a fast path
 * when there is nothing to do beyond plain drawing. Otherwise it takes the source as a
 * device-pixel pixmap, builds the shadow from that pixmap's alpha, and paints the shadow first and
 * then the picture over it.
 */
#include "Platform/ui/LayerEffect.h"

#include <QImage>
#include <QPainter>

#include <cmath>
#include <vector>

namespace platform::ui {

namespace {
// Three box-blur passes on the alpha channel approximate a Gaussian of the given radius.
void blurAlpha(QImage &img, int radius) {
    // A radius of zero or less leaves the image untouched.
    if (radius <= 0)
        return;
    const int w = img.width(), h = img.height();
    // `a` holds one alpha value per pixel, row by row; `tmp` receives each horizontal pass before
    // the vertical pass reads it.
    std::vector<int> a(static_cast<size_t>(w) * h), tmp(a.size());
    for (int y = 0; y < h; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < w; ++x)
            a[static_cast<size_t>(y) * w + x] = qAlpha(line[x]);
    }
    // Each pass averages over a box of 2r+1 pixels, where r is half the radius and at least 1. For
    // example, radius 6 gives r = 3, a 7-pixel box.
    const int r = qMax(1, radius / 2);
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            int sum = 0;
            const size_t row = static_cast<size_t>(y) * w;
            // Seeds the running sum with the window centred on x = 0, repeating the edge pixel for
            // positions outside the row.
            for (int x = -r; x <= r; ++x)
                sum += a[row + qBound(0, x, w - 1)];
            for (int x = 0; x < w; ++x) {
                tmp[row + x] = sum / (2 * r + 1);
                // Slides the window one pixel: adds the pixel entering at x+r+1 and drops the one
                // leaving at x-r, both clamped to the row, so each pixel costs the same whatever r
                // is.
                sum += a[row + qMin(w - 1, x + r + 1)] - a[row + qMax(0, x - r)];
            }
        }
        // The vertical pass reads `tmp` and writes back into `a`, so the next pass starts from
        // this pass's result.
        for (int x = 0; x < w; ++x) {
            int sum = 0;
            for (int y = -r; y <= r; ++y)
                sum += tmp[static_cast<size_t>(qBound(0, y, h - 1)) * w + x];
            for (int y = 0; y < h; ++y) {
                a[static_cast<size_t>(y) * w + x] = sum / (2 * r + 1);
                sum += tmp[static_cast<size_t>(qMin(h - 1, y + r + 1)) * w + x] -
                       tmp[static_cast<size_t>(qMax(0, y - r)) * w + x];
            }
        }
    }
    for (int y = 0; y < h; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int al = a[static_cast<size_t>(y) * w + x];
            // Every pixel becomes black at its blurred alpha; the caller paints the shadow colour
            // over it afterwards.
            line[x] = qRgba(0, 0, 0, al);
        }
    }
}
} // namespace

LayerEffect::LayerEffect(QObject *parent) : QGraphicsEffect(parent) {}

void LayerEffect::setAlpha(qreal alpha) {
    // Clamps to [0, 1]; an unchanged value skips the repaint.
    alpha = qBound<qreal>(0.0, alpha, 1.0);
    if (qFuzzyCompare(alpha, m_alpha))
        return;
    m_alpha = alpha;
    update();
}

void LayerEffect::setShadow(const QColor &color, const QPointF &offset, qreal radius,
                            qreal opacity) {
    m_shadowColor = color;
    m_shadowOffset = offset;
    m_shadowRadius = qMax<qreal>(0, radius);
    m_shadowOpacity = qBound<qreal>(0, opacity, 1);
    // The shadow changes the area the effect covers, so the bounding rect is recomputed before
    // repainting.
    updateBoundingRect();
    update();
}

void LayerEffect::clearShadow() {
    // Zero opacity alone makes hasShadow() false; colour, offset and radius are kept.
    m_shadowOpacity = 0;
    updateBoundingRect();
    update();
}

QRectF LayerEffect::boundingRectFor(const QRectF &rect) const {
    if (!hasShadow())
        return rect;
    // The pad is twice the radius, rounded up, plus one pixel. For example, radius 3 gives 7, so
    // an offset (0, 2) shadow extends the rect 9 pixels down and 7 on every other side.
    const qreal pad = std::ceil(m_shadowRadius * 2) + 1;
    return rect.united(rect.translated(m_shadowOffset).adjusted(-pad, -pad, pad, pad));
}

void LayerEffect::draw(QPainter *painter) {
    if (m_alpha <= 0)
        return;
    // Fully opaque and shadowless: the source is drawn as it is, with no pixmap.
    if (!hasShadow() && m_alpha >= 1.0) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    const QPixmap px =
        sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
    if (px.isNull())
        return;
    painter->save();
    // The pixmap and offset are already in device coordinates, so any world transform is dropped
    // for these draws.
    painter->setWorldTransform(QTransform());
    if (hasShadow()) {
        QImage shadow(px.size(), QImage::Format_ARGB32_Premultiplied);
        shadow.setDevicePixelRatio(1);
        shadow.fill(Qt::transparent);
        {
            QPainter p(&shadow);
            p.drawPixmap(0, 0, px);
        }
        // The radius is in logical pixels; scaling it by the pixel ratio makes a 2x screen blur
        // twice as many device pixels.
        blurAlpha(shadow, qRound(m_shadowRadius * px.devicePixelRatio()));
        {
            QPainter p(&shadow);
            // SourceIn keeps the blurred alpha and swaps in the shadow colour at full alpha. The
            // colour's own alpha goes into the opacity below, together with the view's alpha and
            // the shadow opacity. For example, 0.5 × 0.8 × 0.5 = 0.2.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            QColor c = m_shadowColor;
            c.setAlpha(255);
            p.fillRect(shadow.rect(), c);
        }
        painter->setOpacity(m_alpha * m_shadowOpacity * m_shadowColor.alphaF());
        const QPointF shift = m_shadowOffset * px.devicePixelRatio();
        painter->drawImage(QPointF(offset) + shift, shadow);
    }
    // The picture is drawn over its shadow at the view's alpha.
    painter->setOpacity(m_alpha);
    painter->drawPixmap(offset, px);
    painter->restore();
}

} // namespace platform::ui

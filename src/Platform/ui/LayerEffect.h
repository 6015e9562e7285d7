#pragma once

#include "Platform/ui/LayerGuard.h"

#include <QColor>
#include <QGraphicsEffect>
#include <QPointF>

namespace platform::ui {

// The graphics effect behind a view's alpha and shadow: draws the view's picture with its
// opacity, and a blurred, tinted copy of it beneath as the shadow. ViewHelpers installs and
// removes it; screens do not use it directly.
class LayerEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit LayerEffect(QObject *parent = nullptr);

    void setAlpha(qreal alpha);
    qreal alpha() const { return m_alpha; }
    void setShadow(const QColor &color, const QPointF &offset, qreal radius, qreal opacity);
    void clearShadow();
    bool hasShadow() const { return m_shadowOpacity > 0 && m_shadowColor.alpha() > 0; }
    QColor shadowColor() const { return m_shadowColor; }
    QPointF shadowOffset() const { return m_shadowOffset; }
    qreal shadowRadius() const { return m_shadowRadius; }
    qreal shadowOpacity() const { return m_shadowOpacity; }
    bool isNeeded() const { return m_alpha < 1.0 || hasShadow(); }

    QRectF boundingRectFor(const QRectF &rect) const override;

protected:
    void draw(QPainter *painter) override;

private:
    qreal m_alpha = 1.0;
    QColor m_shadowColor = Qt::black;
    QPointF m_shadowOffset;
    qreal m_shadowRadius = 0;
    qreal m_shadowOpacity = 0;
};

} // namespace platform::ui

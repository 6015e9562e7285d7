#pragma once

#include "Platform/ui/LayerGuard.h"

#include "Platform/ui/Image.h"
#include "Platform/ui/ViewBase.h"

#include <QColor>
#include <QWidget>

namespace platform::ui {

// A plain view: background colour or tiled pattern, rounded corners, border, and clipping of
// its subviews to its (rounded) bounds. A view made with a parent is shown with it unless it is
// hidden explicitly, as views are. Override layoutSubviews() to place subviews on resize.
class View : public ViewBase<QWidget> {
    Q_OBJECT
public:
    explicit View(QWidget *parent = nullptr);
    explicit View(const QRectF &frame, QWidget *parent = nullptr);

    void setBackgroundColor(const QColor &color);
    QColor backgroundColor() const { return m_background; }
    void setBackgroundPattern(const Image &pattern);
    Image backgroundPattern() const { return m_pattern; }
    void setCornerRadius(qreal radius);
    qreal cornerRadius() const { return m_cornerRadius; }
    void setClipsToBounds(bool clips);
    bool clipsToBounds() const { return m_clips; }
    void setBorder(qreal width, const QColor &color);

protected:
    virtual void layoutSubviews() {}
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Paints the background, pattern and border (subclasses call it first).
    void paintBackground(QPainter &p);

private:
    void updateMask();
    QColor m_background = Qt::transparent;
    Image m_pattern;
    qreal m_cornerRadius = 0;
    bool m_clips = false;
    qreal m_borderWidth = 0;
    QColor m_borderColor;
};

// Shows a new child widget unless it was hidden explicitly (used by constructors).
void showWithParent(QWidget *w);

} // namespace platform::ui

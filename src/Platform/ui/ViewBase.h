/*
 * Gives any widget class member forms of the free view helpers. Each member passes `this` to the
 * matching platform::ui function, so the frame, tag, alpha, touch, hierarchy and shadow state
 * lives in those helpers and is shared with code that calls them directly.
 */
#pragma once

#include "Platform/ui/LayerGuard.h"

#include "Platform/ui/ViewHelpers.h"

namespace platform::ui {

// Member shortcuts for the view helpers on any widget class of this layer.
template <typename Base> class ViewBase : public Base {
public:
    using Base::Base;
    void setFrame(const QRectF &f) { ui::setFrame(this, f); }
    QRectF frame() const { return ui::frame(this); }
    QRectF bounds() const { return ui::bounds(this); }
    void setTag(int t) { ui::setTag(this, t); }
    int tag() const { return ui::tag(this); }
    QWidget *viewWithTag(int t) { return ui::viewWithTag(this, t); }
    void setAlpha(qreal a) { ui::setAlpha(this, a); }
    qreal alpha() const { return ui::alpha(this); }
    void setUserInteractionEnabled(bool e) { ui::setUserInteractionEnabled(this, e); }
    bool isUserInteractionEnabled() const { return ui::isUserInteractionEnabled(this); }
    // Shows the child unless it was hidden explicitly.
    void addSubview(QWidget *child) { ui::addSubview(this, child); }
    // Deletes the view later, unless it is a controller's root view.
    void removeFromSuperview() { ui::removeFromSuperview(this); }
    void setShadow(const QColor &color, const QPointF &offset, qreal radius, qreal opacity) {
        ui::setShadow(this, color, offset, radius, opacity);
    }
};

} // namespace platform::ui

#pragma once

#include "Platform/ui/LayerGuard.h"

#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <functional>

namespace platform::ui {

// Helpers that give every QWidget the view behaviour the screens rely on. Frames are in points
// (one point is one device-independent pixel here) and kept exactly as given; the widget's
// geometry is the frame rounded edge by edge.
//
// A view moved wholly outside the bounds of its superview (a window, or a view whose frame has
// been set), at once or at the end of a slide, is out of sight there
// (KeyboardFocus::setOutOfSight): the keyboard passes it over; moved back inside (or when its
// superview grows around it), it is in sight again from the start of the move. Whether it is
// shown stays its screen's to say.

void setFrame(QWidget *w, const QRectF &frame);
QRectF frame(const QWidget *w);
QRectF bounds(const QWidget *w); // (0, 0, width, height) of the frame
void setCenter(QWidget *w, const QPointF &center);
QPointF center(const QWidget *w);

void setTag(QWidget *w, int tag);
int tag(const QWidget *w); // 0 when never set
// The view itself when it carries the tag, else the first descendant found depth-first in
// z-order from the back.
QWidget *viewWithTag(QWidget *root, int tag);

// Alpha 0..1: drawn with that opacity; at 0 the view also ignores touches.
void setAlpha(QWidget *w, qreal alpha);
qreal alpha(const QWidget *w);
void setHidden(QWidget *w, bool hidden);
bool isHidden(const QWidget *w); // explicitly hidden (not: an ancestor is hidden)

// Shadow drawn behind the view's own picture (offset in points, blur radius, opacity 0..1).
void setShadow(QWidget *w, const QColor &color, const QPointF &offset, qreal radius, qreal opacity);
void clearShadow(QWidget *w);

// Whether touches reach the view (labels and image views start without).
void setUserInteractionEnabled(QWidget *w, bool enabled);
bool isUserInteractionEnabled(const QWidget *w);

// Hierarchy and z-order. addSubview shows the child unless it was explicitly hidden.
void addSubview(QWidget *parent, QWidget *child);
void insertSubviewAtIndex(QWidget *parent, QWidget *child, int index); // 0 = back
void insertSubviewBelow(QWidget *parent, QWidget *child, QWidget *sibling);
void insertSubviewAbove(QWidget *parent, QWidget *child, QWidget *sibling);
void bringSubviewToFront(QWidget *child);
void sendSubviewToBack(QWidget *child);
void removeFromSuperview(QWidget *child);    // detaches and deletes later
QWidgetList subviews(const QWidget *parent); // widget children, back to front

// Converts a point between two views of the same window.
QPointF convertPoint(const QPointF &p, const QWidget *from, const QWidget *to);
QRectF convertRect(const QRectF &r, const QWidget *from, const QWidget *to);

// Calls `fn` after every change of the view's size, until `owner` (or the view) is destroyed.
void onResize(QWidget *view, QObject *owner, std::function<void()> fn);

} // namespace platform::ui

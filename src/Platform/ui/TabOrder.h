#pragma once

#include "Platform/ui/LayerGuard.h"

#include <QRectF>
#include <QWidget>

namespace platform::ui {

// Tab goes through the controls of a screen as a person reads it: top to bottom, then left to
// right, whatever order its views were made or filled in (a list that arrived from the web
// service after the bar under it, a cover made after the grid).
//
// A screen asks for it once for its view (setTabOrderFollowsLayout); the window then puts the
// Tab stops of every such view it shows into that order before Tab or Shift+Tab moves on
// (orderTabStops), so content that came later or moved takes its place. The order is worked
// out level by level: the views side by side inside one view are taken by where their first
// stop lies within them, so what a scroll view holds stays together between what is above and
// what is below it.
void setTabOrderFollowsLayout(QWidget *root);
// Orders the Tab stops of the views of `window` that follow their layout and are shown.
void orderTabStops(QWidget *window);
// The Tab stops inside `root` that are shown, in reading order.
QWidgetList tabStopsInReadingOrder(QWidget *root);
// Whether `b` comes after `a` as a person reads: on the same line (their heights overlap by at
// least half of the lower one) further right, else further down.
bool readsBefore(const QRectF &a, const QRectF &b);

} // namespace platform::ui

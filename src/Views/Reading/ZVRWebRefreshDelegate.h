#pragma once

#include <QPointF>

// What the page view tells the reading screen.
class ZVRWebRefreshDelegate {
public:
    virtual ~ZVRWebRefreshDelegate() = default;
    // The page is set up (colours, scroll position, note underlines).
    virtual void refreshFinished() = 0;
    // A tap on a note underline: the note's local id, the span's left offset and its top within
    // the page.
    virtual void tapSpan(int noteId, int offsetToLeft, int offsetToTop) {
        Q_UNUSED(noteId);
        Q_UNUSED(offsetToLeft);
        Q_UNUSED(offsetToTop);
    }
    // A tap on the page outside any note: the point the reading screen handed over last.
    virtual void revertTapGesture(const QPointF &point) { Q_UNUSED(point); }
    // A drag on the page that selected nothing, by (dx, dy) points: a swipe.
    virtual void swipeOnPage(double dx, double dy) {
        Q_UNUSED(dx);
        Q_UNUSED(dy);
    }
};

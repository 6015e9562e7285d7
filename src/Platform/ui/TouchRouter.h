#pragma once

#include "Platform/ui/LayerGuard.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>

namespace platform::ui {

class ScrollView;
class GestureRecognizer;

// The one application-wide event filter that turns mouse presses, moves and releases into what
// views expect of touches: a drag that passes 8 points goes to the innermost scroll view that
// can move that way (the control under the finger loses its press), gesture recognisers of the
// touched view and its ancestors see the touch, a still press and release on a scroll view is a
// tap on its content (a table selects the row). Installed on first use.
class TouchRouter : public QObject {
    Q_OBJECT
public:
    static TouchRouter &instance();
    static void ensureInstalled();

    // The touch in progress (tests and diagnostics).
    bool isTracking() const { return m_tracking; }

    // Scripted touches in global coordinates, going through the same path as the mouse.
    void press(QWidget *target, const QPointF &globalPos);
    void move(const QPointF &globalPos);
    void release(const QPointF &globalPos);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TouchRouter() = default;
    void begin(QWidget *target, const QPointF &globalPos);
    void moved(const QPointF &globalPos);
    void ended(const QPointF &globalPos);
    void cancelRecognizers();
    QList<QPointer<GestureRecognizer>> m_recognizers;
    QList<QPointer<ScrollView>> m_scrollViews;
    QPointer<QWidget> m_target;
    QPointer<ScrollView> m_dragging;
    QPointF m_start;
    bool m_tracking = false;
    bool m_synthetic = false;
};

} // namespace platform::ui

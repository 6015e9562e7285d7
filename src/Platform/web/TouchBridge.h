#pragma once

#include "Platform/ui/LayerGuard.h"

#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

namespace platform {

// The page-to-program side of the touch bridge. A small script in the page's application world
// relays pointer events over QWebChannel to `pointer()`; this object turns them into the reader's
// private URL texts:
//   "touchstart://touchstart?"                            every press
//   "selectspan://selectSpan?id=…&x=…&y=…"                a press held `longPressMs` on a SPAN
//   "tapspan://selectSpan?id=…&x=…&y=…&height=…"          a shorter press on a SPAN
//   "tapother://tapother"                                 a shorter press elsewhere
// x, y and height are the span's offsetLeft, offsetTop and offsetHeight. A press that moves, is
// cancelled or is held for the long-press time is no tap. The long press is timed here, in C++
// (page timers do not run while the book's own scripts are off).
class TouchBridge : public QObject {
    Q_OBJECT
public:
    static constexpr int kLongPressMs = 600;

    explicit TouchBridge(QObject *parent = nullptr);

    void setLongPressInterval(int ms) { m_timer.setInterval(ms); }
    int longPressInterval() const { return m_timer.interval(); }
    // Forget a press in progress (a new page was loaded).
    void reset();

    // Called from the page: kind is "down", "move", "up" or "cancel"; for "down", `span` holds
    // {"span": bool, "id": text, "x", "y", "height": numbers}.
    Q_INVOKABLE void pointer(const QString &kind, const QVariantMap &span);

Q_SIGNALS:
    // The URL text, exactly as above (QUrl would lower-case "selectSpan").
    void message(const QString &urlText);
    // A long press fired: the view clears the page's text selection.
    void longPressed();

private:
    void fireLongPress();

    QTimer m_timer;
    bool m_tap = false;
    bool m_hasSpan = false;
    QVariantMap m_span;
};

} // namespace platform

#pragma once

#include "Platform/ui/LayerGuard.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace platform::ui {

// Screen transitions between two pictures of the same host view: the host is photographed,
// the change runs, the host is photographed again, and an overlay animates from the first
// picture to the second, then goes. Kinds: the platform's fade, push, move-in and reveal, the
// 0.5 s cube of the main screens, and the page-turn effects (curl, uncurl). When animations are
// instant (tests) the change runs and the completion follows at once.
class Transition {
public:
    enum class Kind { Fade, Push, MoveIn, Reveal, Cube, PageCurl, PageUnCurl };
    enum class Direction { FromRight, FromLeft, FromTop, FromBottom };

    static void perform(QWidget *host, Kind kind, Direction direction, double seconds,
                        const std::function<void()> &change, std::function<void()> completion = {});
    // The same with the first picture given (hosts whose content cannot be photographed later,
    // such as a page that has already been replaced).
    static void performFromSnapshot(QWidget *host, const QPixmap &before, Kind kind,
                                    Direction direction, double seconds,
                                    const std::function<void()> &change,
                                    std::function<void()> completion = {});
    // Draws frame `t` (0..1) of a transition from `before` to `after` into `target`; exposed for
    // overlays and tests.
    static void paintFrame(QPainter &p, const QRectF &target, const QPixmap &before,
                           const QPixmap &after, Kind kind, Direction direction, qreal t);
    // Number of transitions running now.
    static int running();
    // The kind of the transition asked for last (instant ones included): what a screen chose.
    static Kind lastKind();
};

// A transition queued on a host for its next change (the way a navigation controller's view
// is given the cube before a push or pop). NavigationController consumes it.
struct PendingTransition {
    Transition::Kind kind = Transition::Kind::Fade;
    Transition::Direction direction = Transition::Direction::FromRight;
    double seconds = 0;
    bool valid = false;
};

} // namespace platform::ui

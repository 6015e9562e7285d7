#pragma once

#include "Platform/ui/LayerGuard.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>

namespace platform::ui {

enum class AnimationCurve { EaseInOut, EaseIn, EaseOut, Linear };

// View animations in the manner of animation blocks: frame and alpha changes made through
// setFrame()/setAlpha() (ViewHelpers.h) inside `changes` move from their old to their new
// values over `seconds`. The new values are the views' model values at once (frame() reads
// them); only the picture moves. Tests call setInstant(true): every animation, transition and
// deceleration then ends at once and its completion runs before animate() returns.
class Animation {
public:
    using Completion = std::function<void(bool finished)>;

    static void setInstant(bool instant);
    static bool isInstant();

    static void animate(double seconds, const std::function<void()> &changes,
                        Completion completion = {},
                        AnimationCurve curve = AnimationCurve::EaseInOut, double delaySeconds = 0);

    // Runs `step` with the progress 0..1 over `seconds` (once with 1 when instant), then
    // `completion`. Used for custom properties (a rotation, an offset).
    static void animateProgress(double seconds, std::function<void(qreal)> step,
                                Completion completion = {},
                                AnimationCurve curve = AnimationCurve::EaseInOut,
                                QObject *context = nullptr);

    // Inside an animate() block: helpers record their change here instead of jumping.
    static bool recording();
    static void recordFrame(QWidget *w, const QRectF &from, const QRectF &to);
    static void recordAlpha(QWidget *w, qreal from, qreal to);
    static void recordStep(std::function<void(qreal)> step);
    // Number of animations running (tests and diagnostics).
    static int running();
};

} // namespace platform::ui

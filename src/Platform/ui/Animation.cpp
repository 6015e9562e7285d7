/*
 * Records view changes made inside an animate() block and plays them over time with one
 * QVariantAnimation per block. animate() pushes a transaction on a global stack and runs the
 * changes. While they run, recordFrame(), recordAlpha() and recordStep() append entries to the
 * innermost transaction; animate() then pops it and hands the entries to run(). run() either
 * finishes every entry at once (instant mode, or no duration and no delay) or drives them from 0
 * to 1 with the chosen easing, after an optional delay. A per-widget generation property lets a
 * newer frame or alpha animation of a widget take over from an older one.
 */
#include "Platform/ui/Animation.h"

#include <QCoreApplication>
#include <QEasingCurve>
#include <QTimer>
#include <QVariantAnimation>

#include <memory>
#include <vector>

namespace platform::ui {

namespace detail {
void applyGeometry(QWidget *w, const QRectF &f);
void applyAlpha(QWidget *w, qreal a);
void setAnimating(QWidget *w, bool animating);
void settleSight(QWidget *w);
void comeIntoSight(QWidget *w, const QRectF &to);
} // namespace detail

namespace {
// When set, run() skips timing and finishes every entry and its completion synchronously.
bool g_instant = false;
// Counts animations started by run() and not yet finished or destroyed; Animation::running() reads
// it.
int g_runningAnimations = 0;

// One recorded change: a widget's frame or alpha between two values, or a progress callback;
// generation ties a Frame or Alpha entry to the widget property it was stamped under.
struct Entry {
    enum Kind { Frame, Alpha, Step } kind;
    QPointer<QWidget> widget;
    QRectF fromFrame, toFrame;
    qreal fromAlpha = 1, toAlpha = 1;
    std::function<void(qreal)> step;
    quint64 generation = 0;
};

struct Transaction {
    std::vector<Entry> entries;
};

// Open animate() blocks; recording goes to the back one, so a nested animate() collects its
// changes apart from the outer block's.
std::vector<Transaction *> g_stack;
quint64 g_generation = 0;

// Frame and alpha keep separate generation properties, so animating a widget's alpha does not
// silence an animation of its frame.
const char *genKey(Entry::Kind k) {
    return k == Entry::Frame ? "zvrFrameGen" : "zvrAlphaGen";
}

// Each component is blended linearly: from x 0 to x 100 at t 0.25 gives x 25.
QRectF lerp(const QRectF &a, const QRectF &b, qreal t) {
    return QRectF(a.x() + (b.x() - a.x()) * t, a.y() + (b.y() - a.y()) * t,
                  a.width() + (b.width() - a.width()) * t,
                  a.height() + (b.height() - a.height()) * t);
}

// Current only while the widget exists and its property still holds this entry's value; a later
// recording of the same kind on that widget overwrites it.
bool current(const Entry &e) {
    return e.widget && e.widget->property(genKey(e.kind)).toULongLong() == e.generation;
}

// t is already eased; superseded Frame and Alpha entries are skipped, Step entries always run.
void apply(const Entry &e, qreal t) {
    switch (e.kind) {
    case Entry::Frame:
        if (current(e))
            detail::applyGeometry(e.widget, lerp(e.fromFrame, e.toFrame, t));
        break;
    case Entry::Alpha:
        if (current(e))
            detail::applyAlpha(e.widget, e.fromAlpha + (e.toAlpha - e.fromAlpha) * t);
        break;
    case Entry::Step:
        if (e.step)
            e.step(t);
        break;
    }
}

// Only the current frame entry clears the animating state, so an older animation ending does not
// end a newer one.
void finish(const Entry &e) {
    apply(e, 1.0);
    if (e.kind == Entry::Frame && current(e)) {
        detail::setAnimating(e.widget, false);
        // A view that slid out of its superview is hidden where it ended.
        detail::settleSight(e.widget);
    }
}

// EaseInOut falls out of the switch and maps to InOutQuad.
QEasingCurve easing(AnimationCurve c) {
    switch (c) {
    case AnimationCurve::EaseIn:
        return QEasingCurve::InQuad;
    case AnimationCurve::EaseOut:
        return QEasingCurve::OutQuad;
    case AnimationCurve::Linear:
        return QEasingCurve::Linear;
    case AnimationCurve::EaseInOut:
        break;
    }
    return QEasingCurve::InOutQuad;
}

void run(std::shared_ptr<std::vector<Entry>> entries, double seconds, double delay,
         AnimationCurve curve, Animation::Completion completion, QObject *context) {
    // A zero duration with a positive delay still goes through the timer below, so the change
    // lands after the delay.
    if (g_instant || (seconds <= 0 && delay <= 0)) {
        for (const Entry &e : *entries)
            finish(e);
        if (completion)
            completion(true);
        return;
    }
    ++g_runningAnimations;
    auto start = [entries, seconds, curve, completion, context]() {
        auto *anim = new QVariantAnimation(context ? context : qApp);
        anim->setStartValue(0.0);
        anim->setEndValue(1.0);
        // Duration in milliseconds, at least 1: 0.3 s gives 300, 0 s gives 1.
        anim->setDuration(qMax(1, int(seconds * 1000)));
        anim->setEasingCurve(easing(curve));
        QObject::connect(anim, &QVariantAnimation::valueChanged, anim,
                         [entries](const QVariant &v) {
                             for (const Entry &e : *entries)
                                 apply(e, v.toReal());
                         });
        // Shared with the destroyed handler so the count drops once, whether the animation
        // finishes or is destroyed first along with its context.
        auto done = std::make_shared<bool>(false);
        QObject::connect(anim, &QVariantAnimation::finished, anim, [entries, completion, done]() {
            *done = true;
            --g_runningAnimations;
            for (const Entry &e : *entries)
                finish(e);
            if (completion)
                completion(true);
        });
        QObject::connect(anim, &QObject::destroyed, [done]() {
            if (!*done)
                --g_runningAnimations;
        });
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    };
    if (delay > 0)
        QTimer::singleShot(int(delay * 1000), context ? context : qApp, start);
    else
        start();
}
} // namespace

void Animation::setInstant(bool instant) {
    g_instant = instant;
}
bool Animation::isInstant() {
    return g_instant;
}
int Animation::running() {
    return g_runningAnimations;
}

bool Animation::recording() {
    return !g_stack.empty();
}

void Animation::recordFrame(QWidget *w, const QRectF &from, const QRectF &to) {
    if (g_stack.empty() || !w)
        return;
    // A fresh generation stamped on the widget makes this entry the one in charge of its frame
    // from now on.
    Entry e{Entry::Frame, w, from, to, 1, 1, {}, ++g_generation};
    w->setProperty(genKey(Entry::Frame), e.generation);
    detail::setAnimating(w, true);
    detail::comeIntoSight(w, to);
    g_stack.back()->entries.push_back(e);
}

void Animation::recordAlpha(QWidget *w, qreal from, qreal to) {
    if (g_stack.empty() || !w)
        return;
    Entry e{Entry::Alpha, w, {}, {}, from, to, {}, ++g_generation};
    w->setProperty(genKey(Entry::Alpha), e.generation);
    g_stack.back()->entries.push_back(e);
}

void Animation::recordStep(std::function<void(qreal)> step) {
    // Outside a block there is nothing to collect into, so the step jumps straight to its end.
    if (g_stack.empty()) {
        if (step)
            step(1.0);
        return;
    }
    Entry e{Entry::Step, nullptr, {}, {}, 1, 1, std::move(step), 0};
    g_stack.back()->entries.push_back(e);
}

void Animation::animate(double seconds, const std::function<void()> &changes, Completion completion,
                        AnimationCurve curve, double delaySeconds) {
    Transaction t;
    g_stack.push_back(&t);
    if (changes)
        changes();
    g_stack.pop_back();
    // Moved into a shared vector because the animation's handlers outlive this call and the
    // stack-local transaction.
    auto entries = std::make_shared<std::vector<Entry>>(std::move(t.entries));
    run(entries, seconds, delaySeconds, curve, std::move(completion), nullptr);
}

void Animation::animateProgress(double seconds, std::function<void(qreal)> step,
                                Completion completion, AnimationCurve curve, QObject *context) {
    auto entries = std::make_shared<std::vector<Entry>>();
    // A single Step entry built without the recording stack, so it works outside animate() and can
    // be tied to context.
    entries->push_back(Entry{Entry::Step, nullptr, {}, {}, 1, 1, std::move(step), 0});
    run(entries, seconds, 0, curve, std::move(completion), context);
}

} // namespace platform::ui

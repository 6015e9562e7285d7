/*
 * Stores view state on any QWidget as dynamic properties. The frame is kept exactly as a QRectF
 * while the geometry is its edge-rounded QRect. Alpha and shadow go through one LayerEffect, which
 * is added on demand and removed when idle, and alpha also sets the touch flag. While Animation is
 * recording, setFrame and setAlpha only report old and new values; the detail functions apply them
 * later. Each applied frame settles sight: a view wholly outside a laid-out superview is marked
 * out of sight for the keyboard. A shared SightWatcher then watches that superview's resizes to
 * bring the view back.
 */
#include "Platform/ui/ViewHelpers.h"

#include <QEvent>

#include "Platform/ui/Animation.h"
#include "Platform/ui/KeyboardFocus.h"
#include "Platform/ui/LayerEffect.h"

#include <QVariant>

#include <cmath>

namespace platform::ui {

namespace detail {
void applyGeometry(QWidget *w, const QRectF &f);
void applyAlpha(QWidget *w, qreal a);
void setAnimating(QWidget *w, bool animating);
void settleSight(QWidget *w);
void comeIntoSight(QWidget *w, const QRectF &to);
} // namespace detail

namespace {
const char *kFrame = "zvrFrame";
const char *kTag = "zvrTag";
const char *kAlpha = "zvrAlpha";
const char *kNoTouch = "zvrNoTouch";
const char *kAnimating = "zvrAnimating";

// Each edge is rounded on its own, so neighbouring frames share edges. For example, (0.4, 0.6,
// 10.2, 10.2) has edges 0, 1, 11 and 11, which gives QRect(0,1,11,10). A negative width or height
// becomes 0.
QRect roundedRect(const QRectF &r) {
    const int l = qRound(r.left()), t = qRound(r.top());
    const int rr = qRound(r.left() + r.width()), b = qRound(r.top() + r.height());
    return QRect(l, t, qMax(0, rr - l), qMax(0, b - t));
}

// An existing LayerEffect is reused. A new one is made only when `create` is set.
LayerEffect *layerEffect(QWidget *w, bool create) {
    auto *effect = qobject_cast<LayerEffect *>(w->graphicsEffect());
    if (!effect && create) {
        effect = new LayerEffect(w);
        w->setGraphicsEffect(effect);
    }
    return effect;
}

void dropEffectIfIdle(QWidget *w) {
    auto *effect = qobject_cast<LayerEffect *>(w->graphicsEffect());
    // The effect is removed once it reports nothing left to draw, so plain widgets paint without
    // it.
    if (effect && !effect->isNeeded())
        w->setGraphicsEffect(nullptr);
}

// Wholly outside the bounds of its superview, a window or a view whose frame has been set:
// nothing of it can be seen there (a superview clips its subviews). A superview not laid out
// yet says nothing.
bool outsideSuperview(const QWidget *w, const QRectF &f) {
    const QWidget *p = w->isWindow() ? nullptr : w->parentWidget();
    // A superview counts only if it is a window or has a stored frame. An empty frame never counts
    // as outside.
    if (!p || f.isEmpty() || !(p->isWindow() || p->property(kFrame).isValid()))
        return false;
    const QRectF pb = bounds(p);
    return !pb.isEmpty() && !pb.intersects(f);
}

// A view that went out of sight comes back when its frame is inside its superview again.
void backInSightIfInside(QWidget *w, const QRectF &f) {
    if (KeyboardFocus::isMarkedOutOfSight(w) && !outsideSuperview(w, f))
        KeyboardFocus::setOutOfSight(w, false);
}

// Watches the superviews of views that went out of sight: one that grows around them (however
// its size was set) has them in sight again.
class SightWatcher : public QObject {
public:
    static SightWatcher &shared() {
        // The watcher is made once and never deleted, so views can use it as a filter for as long
        // as the program runs.
        static SightWatcher *watcher = new SightWatcher();
        return *watcher;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Resize && watched->isWidgetType()) {
            // After a resize, every widget child of the superview is checked, not only the one
            // that went out of sight.
            for (QObject *o : watched->children())
                if (auto *w = qobject_cast<QWidget *>(o))
                    backInSightIfInside(w, frame(w));
        }
        return false;
    }
};

void applyTouchState(QWidget *w) {
    // Alpha at or below 0.01 counts as invisible for touches.
    const bool off = w->property(kNoTouch).toBool() || alpha(w) <= 0.01;
    w->setAttribute(Qt::WA_TransparentForMouseEvents, off);
}
} // namespace

void setFrame(QWidget *w, const QRectF &f) {
    if (!w)
        return;
    // The old frame is read before the new one is stored, so recording gets the real start value.
    // While recording, the geometry is left for the animation to apply.
    const QRectF old = frame(w);
    w->setProperty(kFrame, f);
    if (Animation::recording()) {
        Animation::recordFrame(w, old, f);
        return;
    }
    // Setting a frame directly ends any animated state, so frame() then checks the stored value
    // against the geometry again.
    w->setProperty(kAnimating, false);
    w->setGeometry(roundedRect(f));
    detail::settleSight(w);
}

namespace detail {
void applyGeometry(QWidget *w, const QRectF &f) {
    w->setGeometry(roundedRect(f));
}

void applyAlpha(QWidget *w, qreal a) {
    if (a < 1.0) {
        // Alpha below 1 needs the effect. Back at 1, the effect is reset and dropped unless a
        // shadow still needs it.
        layerEffect(w, true)->setAlpha(a);
    } else if (auto *effect = layerEffect(w, false)) {
        effect->setAlpha(1.0);
        dropEffectIfIdle(w);
    }
}

void setAnimating(QWidget *w, bool animating) {
    w->setProperty(kAnimating, animating);
}

// Views moved wholly out of their superview (a panel or bar slid off the screen) are out of
// sight once they are there: nobody reaches them with the keyboard. Moved back, they are in
// sight again. (They are not hidden: the screens show and hide their views themselves.)
void settleSight(QWidget *w) {
    const QRectF f = frame(w);
    if (outsideSuperview(w, f)) {
        if (!KeyboardFocus::isMarkedOutOfSight(w)) {
            KeyboardFocus::setOutOfSight(w, true);
            // The superview is watched so that growing around the view brings it back into sight.
            w->parentWidget()->installEventFilter(&SightWatcher::shared());
        }
        return;
    }
    backInSightIfInside(w, f);
}

// A slide towards `to` begins: a view that comes back is in sight from its start.
void comeIntoSight(QWidget *w, const QRectF &to) {
    backInSightIfInside(w, to);
}
} // namespace detail

QRectF frame(const QWidget *w) {
    if (!w)
        return {};
    const QVariant v = w->property(kFrame);
    if (v.isValid()) {
        const QRectF f = v.toRectF();
        // The stored frame is trusted only while the widget's geometry still equals its rounding,
        // or during an animation. For example, if a layout resizes a widget stored as
        // (0,0,100.5,50) to 200x50, the geometry wins.
        if (w->property(kAnimating).toBool() || roundedRect(f) == w->geometry())
            return f;
    }
    return QRectF(w->geometry());
}

QRectF bounds(const QWidget *w) {
    const QRectF f = frame(w);
    return QRectF(0, 0, f.width(), f.height());
}

void setCenter(QWidget *w, const QPointF &c) {
    QRectF f = frame(w);
    f.moveCenter(c);
    ui::setFrame(w, f);
}

QPointF center(const QWidget *w) {
    return frame(w).center();
}

void setTag(QWidget *w, int t) {
    if (w)
        w->setProperty(kTag, t);
}

int tag(const QWidget *w) {
    return w ? w->property(kTag).toInt() : 0;
}

QWidget *viewWithTag(QWidget *root, int t) {
    if (!root)
        return nullptr;
    if (tag(root) == t)
        return root;
    for (QWidget *child : subviews(root)) {
        if (QWidget *found = viewWithTag(child, t))
            return found;
    }
    return nullptr;
}

void setAlpha(QWidget *w, qreal a) {
    if (!w)
        return;
    // Alpha is clamped to 0..1. The touch state changes at once, even while an animation is
    // recording.
    a = qBound<qreal>(0.0, a, 1.0);
    const qreal old = alpha(w);
    w->setProperty(kAlpha, a);
    applyTouchState(w);
    if (Animation::recording()) {
        Animation::recordAlpha(w, old, a);
        return;
    }
    detail::applyAlpha(w, a);
}

qreal alpha(const QWidget *w) {
    if (!w)
        return 1.0;
    const QVariant v = w->property(kAlpha);
    return v.isValid() ? v.toReal() : 1.0;
}

void setHidden(QWidget *w, bool hidden) {
    if (w)
        w->setHidden(hidden);
}

bool isHidden(const QWidget *w) {
    // Both attributes are needed: the widget was hidden by an explicit call, and not merely never
    // shown.
    return w && w->testAttribute(Qt::WA_WState_ExplicitShowHide) &&
           w->testAttribute(Qt::WA_WState_Hidden);
}

void setShadow(QWidget *w, const QColor &color, const QPointF &offset, qreal radius,
               qreal opacity) {
    if (!w)
        return;
    layerEffect(w, true)->setShadow(color, offset, radius, opacity);
    // The effect may already be idle after this call, for example for a shadow the effect does not
    // count as needed, so it is dropped.
    dropEffectIfIdle(w);
}

void clearShadow(QWidget *w) {
    if (auto *effect = w ? layerEffect(w, false) : nullptr) {
        effect->clearShadow();
        dropEffectIfIdle(w);
    }
}

void setUserInteractionEnabled(QWidget *w, bool enabled) {
    if (!w)
        return;
    w->setProperty(kNoTouch, !enabled);
    applyTouchState(w);
}

bool isUserInteractionEnabled(const QWidget *w) {
    return w && !w->property(kNoTouch).toBool();
}

void addSubview(QWidget *parent, QWidget *child) {
    if (!parent || !child)
        return;
    // Read before reparenting, because QWidget::setParent hides the widget.
    const bool explicitlyHidden = isHidden(child);
    if (child->parentWidget() != parent) {
        const QRectF f = frame(child);
        child->setParent(parent);
        // The stored frame is applied again under the new parent. This keeps fractional positions
        // and re-settles sight against the new superview.
        ui::setFrame(child, f);
    }
    child->raise();
    if (!explicitlyHidden)
        child->show();
}

void insertSubviewAtIndex(QWidget *parent, QWidget *child, int index) {
    addSubview(parent, child);
    QWidgetList list = subviews(parent);
    list.removeAll(child);
    if (index < 0)
        index = 0;
    // The index counts the other siblings from the back. An index past the end leaves the child in
    // front, where addSubview raised it.
    if (index < list.size())
        child->stackUnder(list.at(index));
}

void insertSubviewBelow(QWidget *parent, QWidget *child, QWidget *sibling) {
    addSubview(parent, child);
    if (sibling && sibling != child && sibling->parentWidget() == parent)
        child->stackUnder(sibling);
}

void insertSubviewAbove(QWidget *parent, QWidget *child, QWidget *sibling) {
    addSubview(parent, child);
    if (sibling && sibling != child && sibling->parentWidget() == parent) {
        // Stacking the child under the sibling and then the sibling under the child puts the child
        // directly above the sibling.
        child->stackUnder(sibling);
        sibling->stackUnder(child);
    }
}

void bringSubviewToFront(QWidget *child) {
    if (child)
        child->raise();
}

void sendSubviewToBack(QWidget *child) {
    if (child)
        child->lower();
}

void removeFromSuperview(QWidget *child) {
    if (!child || !child->parentWidget())
        return;
    child->hide();
    child->setParent(nullptr);
    // A controller's root view belongs to its controller; any other view goes with its parent.
    if (!child->property("zvrControllerView").toBool())
        child->deleteLater();
}

QWidgetList subviews(const QWidget *parent) {
    QWidgetList out;
    if (!parent)
        return out;
    for (QObject *o : parent->children()) {
        // Child windows are skipped: they are not subviews.
        if (auto *w = qobject_cast<QWidget *>(o); w && !w->isWindow())
            out.append(w);
    }
    return out;
}

QPointF convertPoint(const QPointF &p, const QWidget *from, const QWidget *to) {
    if (!from || !to || from == to)
        return p;
    // Mapping through global coordinates works across any two widgets on the same screen.
    const QPointF global = from->mapToGlobal(p);
    return to->mapFromGlobal(global);
}

QRectF convertRect(const QRectF &r, const QWidget *from, const QWidget *to) {
    return QRectF(convertPoint(r.topLeft(), from, to), r.size());
}

namespace {
class ResizeFilter : public QObject {
public:
    // The filter is a child of `owner`, so it is destroyed with the owner and stops calling `fn`.
    ResizeFilter(QObject *owner, std::function<void()> fn) : QObject(owner), m_fn(std::move(fn)) {}
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Resize)
            m_fn();
        // The base filter returns false, so the resize still reaches the view.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_fn;
};
} // namespace

void onResize(QWidget *view, QObject *owner, std::function<void()> fn) {
    if (view)
        view->installEventFilter(new ResizeFilter(owner, std::move(fn)));
}

} // namespace platform::ui

/*
 * Animates from one picture of a host to another. `perform` photographs the host;
 * `performFromSnapshot` runs the change, photographs the host again and lays a `TransitionOverlay`
 * over it. The overlay repaints through `paintFrame` as `Animation` drives progress from 0 to 1
 * with ease-in-out, and it is deleted when the animation completes. `g_runningTransitions` rises
 * for each overlay and falls in the completion callback. `g_lastKind` is set on every request,
 * instant or not. On the instant paths the change and the completion run at once, in that order.
 */
#include "Platform/ui/Transition.h"

#include "Platform/ui/Animation.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <cmath>

namespace platform::ui {

namespace {
// Only animated transitions are counted; instant ones never touch this counter.
int g_runningTransitions = 0;
// This reads Fade until the first transition is requested.
Transition::Kind g_lastKind = Transition::Kind::Fade;

class TransitionOverlay : public QWidget {
public:
    TransitionOverlay(QWidget *host, const QPixmap &before, const QPixmap &after,
                      Transition::Kind kind, Transition::Direction dir)
        : QWidget(host), m_before(before), m_after(after), m_kind(kind), m_dir(dir) {
        setGeometry(host->rect());
        // `paintFrame` fills the whole rect before drawing, so no background needs painting first.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Only a picture of the change: clicks and the wheel reach the screen under it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        raise();
        show();
    }
    // Each progress step stores `t` and schedules a repaint.
    void setProgress(qreal t) {
        m_t = t;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        Transition::paintFrame(p, QRectF(rect()), m_before, m_after, m_kind, m_dir, m_t);
    }
    // Touches wait until the transition is over.
    void mousePressEvent(QMouseEvent *e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent *e) override { e->accept(); }

private:
    QPixmap m_before, m_after;
    Transition::Kind m_kind;
    Transition::Direction m_dir;
    qreal m_t = 0;
};

// The vector points to where the new picture starts. FromRight gives (1, 0), and FromBottom, like
// any value the switch lets through, gives (0, 1).
QPointF unit(Transition::Direction d) {
    switch (d) {
    case Transition::Direction::FromRight:
        return {1, 0};
    case Transition::Direction::FromLeft:
        return {-1, 0};
    case Transition::Direction::FromTop:
        return {0, -1};
    case Transition::Direction::FromBottom:
        break;
    }
    return {0, 1};
}

// The picture is rotated about a line `pivotX` in from the target's left edge, or in from its top
// edge when `vertical`. The Y axis is used horizontally and the X axis vertically, and a
// QTransform rotation about either axis adds perspective.
void drawRotated(QPainter &p, const QPixmap &px, const QRectF &target, qreal angleDeg, qreal pivotX,
                 bool vertical) {
    QTransform t;
    const qreal cx = target.left() + pivotX;
    const qreal cy = target.center().y();
    t.translate(cx, vertical ? target.top() + pivotX : cy);
    t.rotate(angleDeg, vertical ? Qt::XAxis : Qt::YAxis);
    t.translate(-cx, vertical ? -(target.top() + pivotX) : -cy);
    p.save();
    // The rotation is combined with the painter's existing transform rather than replacing it.
    p.setTransform(t, true);
    p.drawPixmap(target, px, QRectF(px.rect()));
    p.restore();
}
} // namespace

int Transition::running() {
    return g_runningTransitions;
}

Transition::Kind Transition::lastKind() {
    return g_lastKind;
}

void Transition::paintFrame(QPainter &p, const QRectF &r, const QPixmap &before,
                            const QPixmap &after, Kind kind, Direction dir, qreal t) {
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Black shows wherever neither picture covers the rect, such as beside the turning cube faces.
    p.fillRect(r, Qt::black);
    const QPointF u = unit(dir);
    // `full` is one whole screen in the direction. Example: FromRight, width 320, Push at t = 0.25
    // draws `before` shifted by -80 and `after` at +240.
    const QPointF full(u.x() * r.width(), u.y() * r.height());
    const QRectF src(0, 0, before.width(), before.height());
    const QRectF srcA(0, 0, after.width(), after.height());
    switch (kind) {
    case Kind::Fade:
        p.drawPixmap(r, before, src);
        // Fade draws the new picture over the old one at opacity `t`.
        p.setOpacity(t);
        p.drawPixmap(r, after, srcA);
        p.setOpacity(1);
        break;
    case Kind::Push:
        p.drawPixmap(r.translated(-full * t), before, src);
        p.drawPixmap(r.translated(full * (1 - t)), after, srcA);
        break;
    case Kind::MoveIn:
        p.drawPixmap(r, before, src);
        // MoveIn keeps the old picture still while the new one slides over it.
        p.drawPixmap(r.translated(full * (1 - t)), after, srcA);
        break;
    case Kind::Reveal:
        p.drawPixmap(r, after, srcA);
        // Reveal keeps the new picture still beneath while the old one slides off it.
        p.drawPixmap(r.translated(-full * t), before, src);
        break;
    case Kind::Cube: {
        // The old face turns away about its far edge while the new face turns in.
        const bool vertical = u.y() != 0;
        const qreal size = vertical ? r.height() : r.width();
        // The sign is positive for FromRight and FromBottom and negative for FromLeft and FromTop.
        const qreal sign = (u.x() + u.y()) > 0 ? 1 : -1;
        // At t = 0 the new face is at 90 degrees, edge-on and unseen; at t = 1 the old face is.
        const qreal angle = 90 * t;
        p.save();
        const QPointF shift = -full * t;
        if (sign > 0) {
            drawRotated(p, before, r.translated(shift), -angle * (vertical ? -1 : 1), size,
                        vertical);
            drawRotated(p, after, r.translated(shift + full), (90 - angle) * (vertical ? -1 : 1), 0,
                        vertical);
        } else {
            drawRotated(p, before, r.translated(shift), angle * (vertical ? -1 : 1), 0, vertical);
            drawRotated(p, after, r.translated(shift + full), -(90 - angle) * (vertical ? -1 : 1),
                        size, vertical);
        }
        p.restore();
        break;
    }
    case Kind::PageCurl:
    case Kind::PageUnCurl: {
        // The turning page folds back along a vertical line that sweeps across the screen; the
        // fold shows the page's back, lightly shaded, over the page below.
        const bool curl = kind == Kind::PageCurl;
        const QPixmap &top = curl ? before : after;
        const QPixmap &under = curl ? after : before;
        // An uncurl is a curl run backwards, with the top and under pictures swapped.
        const qreal progress = curl ? t : 1 - t;
        // Only FromLeft folds from the left; every other direction, top and bottom included, folds
        // from the right.
        const bool fromRight = dir != Direction::FromLeft;
        p.drawPixmap(r, under, QRectF(under.rect()));
        const qreal w = r.width();
        // Example: w = 320 from the right at progress 0.25 gives fold 240 and flap min(80, 240) ×
        // 0.5 = 40. The top page keeps [0, 240), and the back shows in [200, 240).
        const qreal fold = fromRight ? w * (1 - progress) : w * progress;
        const qreal flap = qMin(w - fold, fold) * 0.5;
        QRectF keep = fromRight ? QRectF(r.left(), r.top(), fold, r.height())
                                : QRectF(r.left() + fold, r.top(), w - fold, r.height());
        p.save();
        p.setClipRect(keep);
        p.drawPixmap(r, top, QRectF(top.rect()));
        p.restore();
        // At progress 0 or 1 there is no fold to show, so the flap is skipped.
        if (progress > 0 && progress < 1) {
            QRectF back = fromRight ? QRectF(fold - flap, r.top(), flap, r.height())
                                    : QRectF(fold, r.top(), flap, r.height());
            p.save();
            p.setClipRect(back);
            QTransform m;
            // Translating by 2 × fold and then mirroring maps x to 2 × fold − x. This reflects the
            // top page about the fold line, so its far part appears folded back.
            m.translate(fromRight ? 2 * fold : 2 * fold, 0);
            m.scale(-1, 1);
            p.setTransform(m, true);
            // The back is drawn faint, washed white, then shaded by a gradient that is darker
            // toward the fold line.
            p.setOpacity(0.35);
            p.drawPixmap(r, top, QRectF(top.rect()));
            p.restore();
            p.fillRect(back, QColor(255, 255, 255, 150));
            QLinearGradient g(back.topLeft(), back.topRight());
            g.setColorAt(fromRight ? 0 : 1, QColor(0, 0, 0, 20));
            g.setColorAt(fromRight ? 1 : 0, QColor(0, 0, 0, 90));
            p.fillRect(back, g);
        }
        break;
    }
    }
}

void Transition::perform(QWidget *host, Kind kind, Direction direction, double seconds,
                         const std::function<void()> &change, std::function<void()> completion) {
    g_lastKind = kind;
    // With no host, instant animations, a non-positive duration or a hidden host, nothing is
    // photographed; the change and then the completion run at once.
    if (!host || Animation::isInstant() || seconds <= 0 || !host->isVisible()) {
        if (change)
            change();
        if (completion)
            completion();
        return;
    }
    // The first picture is grabbed before the change runs.
    performFromSnapshot(host, host->grab(), kind, direction, seconds, change,
                        std::move(completion));
}

void Transition::performFromSnapshot(QWidget *host, const QPixmap &before, Kind kind,
                                     Direction direction, double seconds,
                                     const std::function<void()> &change,
                                     std::function<void()> completion) {
    // The change runs before the checks, so it runs exactly once on every path through here.
    if (change)
        change();
    if (!host || Animation::isInstant() || seconds <= 0 || !host->isVisible()) {
        if (completion)
            completion();
        return;
    }
    // The second picture is whatever the host renders once the change has returned.
    const QPixmap after = host->grab();
    QPointer<TransitionOverlay> overlay =
        new TransitionOverlay(host, before, after, kind, direction);
    ++g_runningTransitions;
    Animation::animateProgress(
        seconds,
        [overlay](qreal t) {
            if (overlay)
                overlay->setProgress(t);
        },
        [overlay, completion](bool) {
            // The counter falls and the completion runs whatever the callback's flag says.
            --g_runningTransitions;
            if (overlay)
                overlay->deleteLater();
            if (completion)
                completion();
        },
        AnimationCurve::EaseInOut, nullptr);
}

} // namespace platform::ui

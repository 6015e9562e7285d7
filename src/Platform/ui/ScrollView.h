#pragma once

#include "Platform/ui/LayerGuard.h"

#include "Platform/WeakDelegate.h"
#include "Platform/ui/View.h"

#include <QElapsedTimer>
#include <QMarginsF>
#include <QPointer>

class QVariantAnimation;

namespace platform {
class Timer;
}

namespace platform::ui {

class ScrollView;

// Every callback is optional.
class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView *sv) { Q_UNUSED(sv); }
    virtual void scrollViewWillBeginDragging(ScrollView *sv) { Q_UNUSED(sv); }
    virtual void scrollViewDidEndDragging(ScrollView *sv, bool willDecelerate) {
        Q_UNUSED(sv);
        Q_UNUSED(willDecelerate);
    }
    virtual void scrollViewWillBeginDecelerating(ScrollView *sv) { Q_UNUSED(sv); }
    virtual void scrollViewDidEndDecelerating(ScrollView *sv) { Q_UNUSED(sv); }
    virtual void scrollViewDidEndScrollingAnimation(ScrollView *sv) { Q_UNUSED(sv); }
};

// A scroll view written for this program. Content goes into contentView(), in content
// coordinates; the content offset is the content point at the view's top-left corner.
//
// Dragging (mouse drag, wheel, or a scripted drag) moves the content with the finger; past an
// edge it moves half as far when bouncing is on (and not at all when it is off). The callbacks
// come in this order: scrollViewWillBeginDragging, scrollViewDidScroll for each move,
// scrollViewDidEndDragging(willDecelerate), and when it decelerates (released with speed, out
// of bounds, or paging to a page) scrollViewWillBeginDecelerating, scrollViewDidScroll...,
// scrollViewDidEndDecelerating. setContentOffset(animated) ends with
// scrollViewDidEndScrollingAnimation. The wheel is a drag that ends 150 ms after its last step.
//
// A widget of the content that takes the keyboard (by the keys or by code, not by a click) is
// scrolled into sight; a paging view comes to rest on its page.
class ScrollView : public View {
    Q_OBJECT
public:
    explicit ScrollView(QWidget *parent = nullptr);
    explicit ScrollView(const QRectF &frame, QWidget *parent = nullptr);
    ~ScrollView() override;

    QWidget *contentView() const { return m_content; }
    void addContentSubview(QWidget *w);

    void setContentSize(const QSizeF &size);
    QSizeF contentSize() const { return m_contentSize; }
    void setContentOffset(const QPointF &offset, bool animated = false);
    QPointF contentOffset() const { return m_offset; }
    void setContentInset(const QMarginsF &inset);
    QMarginsF contentInset() const { return m_inset; }
    void scrollRectToVisible(const QRectF &rect, bool animated);

    void setPagingEnabled(bool paging) { m_paging = paging; }
    bool isPagingEnabled() const { return m_paging; }
    void setBounces(bool bounces) { m_bounces = bounces; }
    bool bounces() const { return m_bounces; }
    void setAlwaysBounceVertical(bool b) { m_alwaysBounceV = b; }
    void setAlwaysBounceHorizontal(bool b) { m_alwaysBounceH = b; }
    void setScrollEnabled(bool enabled) { m_scrollEnabled = enabled; }
    bool isScrollEnabled() const { return m_scrollEnabled; }
    void setDirectionalLockEnabled(bool lock) { m_directionalLock = lock; }
    void setShowsVerticalScrollIndicator(bool shows) { m_showsV = shows; }
    void setShowsHorizontalScrollIndicator(bool shows) { m_showsH = shows; }
    void setScrollsToTop(bool) {}

    bool isDragging() const { return m_dragging; }
    bool isDecelerating() const { return m_decelerating; }
    // Lowest and highest offsets a resting view may have.
    QPointF minimumOffset() const;
    QPointF maximumOffset() const;
    bool canScrollHorizontally() const;
    bool canScrollVertically() const;

    void setDelegate(ScrollViewDelegate *d) { m_delegate = d; }
    ScrollViewDelegate *scrollDelegate() const { return m_delegate.get(); }

    // Scripted drag for tests: the finger moves by each translation in turn (relative to where
    // the drag began), then lifts with `releaseVelocity` in points per second (finger motion).
    void scriptedDrag(const QList<QPointF> &translations, const QPointF &releaseVelocity = {});
    // The same in one call: moves the finger by `translation` in `steps` even steps.
    void scriptedDragBy(const QPointF &translation, int steps = 4,
                        const QPointF &releaseVelocity = {});

    // Drag input (from the touch router, the wheel or scripts), in global coordinates.
    void beginDrag(const QPointF &globalPos);
    void dragTo(const QPointF &globalPos);
    void endDrag(const QPointF &globalPos, const QPointF &velocity);
    QPointF currentVelocity() const;
    void stopScrolling();
    // A press and release without a drag at `contentPos` on `target`.
    virtual void handleTap(const QPointF &contentPos, QWidget *target);

protected:
    // Called after every offset change (before scrollViewDidScroll).
    virtual void contentOffsetChanged() {}
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void applyOffset(const QPointF &offset, bool notify = true);
    void updateContentGeometry();
    ScrollViewDelegate *delegateForCallbacks() const { return m_delegate.get(); }

private:
    QPointF clampOffset(const QPointF &o) const;
    QPointF rubberBand(const QPointF &raw) const;
    void startDeceleration(const QPointF &target, double seconds);
    void animateTo(const QPointF &target, double seconds, bool deceleration);
    void finishAnimation();
    QPointF pageTarget(const QPointF &velocity) const;
    QWidget *m_content = nullptr;
    QSizeF m_contentSize;
    QPointF m_offset;
    QMarginsF m_inset;
    bool m_paging = false;
    bool m_bounces = true;
    bool m_alwaysBounceV = false;
    bool m_alwaysBounceH = false;
    bool m_scrollEnabled = true;
    bool m_directionalLock = false;
    bool m_showsV = true;
    bool m_showsH = true;
    bool m_dragging = false;
    bool m_decelerating = false;
    bool m_animatingOffset = false;
    QPointF m_dragStartGlobal;
    QPointF m_dragStartOffset;
    int m_lockAxis = 0; // 0 none, 1 horizontal, 2 vertical
    struct Sample {
        QPointF pos;
        qint64 ms;
    };
    QList<Sample> m_samples;
    QVariantAnimation *m_anim = nullptr;
    QPointF m_animFrom, m_animTo;
    Timer *m_wheelTimer = nullptr;
    bool m_wheelDragging = false;
    QPointF m_wheelFinger;
    WeakDelegate<ScrollViewDelegate> m_delegate;
};

} // namespace platform::ui

#pragma once

#include "Platform/ui/View.h"
#include "Views/Bookshelf/ZVRLatestBookViewDelegate.h"

#include <QList>
#include <QPointer>

#include <memory>

class ZVRBook;
class ZVRLatestBookView;

// The head row of the shelf: up to three recently read downloaded books drawn as a stack of
// covers whose bottoms line up, the middle one larger, each overlapping the one before by 10
// points, the most recently read in front. A tap on a cover opens that book
// ("StartReadingEvent").
class ZVRBookshelfFirstItemView_new : public platform::ui::View, public ZVRLatestBookViewDelegate {
    Q_OBJECT
public:
    static constexpr qreal kRowHeight = 145;
    static constexpr qreal kCoverWidth = 90;
    static constexpr qreal kCoverHeight = 120;
    static constexpr qreal kOverlap = 10;

    ZVRBookshelfFirstItemView_new(const QRectF &frame, const QList<std::shared_ptr<ZVRBook>> &books,
                                  QWidget *parent = nullptr);

    // The frames of the covers for `count` books on a screen `screenWidth` wide, first book first.
    static QList<QRectF> coverFrames(int count, qreal screenWidth);
    // The covers, first (front-most) book first.
    QList<ZVRLatestBookView *> latestBookViews() const;

    void latestBookViewDidTaped(ZVRLatestBookView *view,
                                const std::shared_ptr<ZVRBook> &book) override;

private:
    QList<QPointer<ZVRLatestBookView>> m_views;
};

/*
 * Builds the shelf's head row from the given books. coverFrames works out where each cover goes,
 * and the constructor makes one ZVRLatestBookView per frame, with this row as its delegate. A tap
 * on a cover posts StartReadingEvent with that book's id.
 */
#include "Views/Bookshelf/ZVRBookshelfFirstItemView_new.h"

#include "Models/ZVRBook.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Screen.h"
#include "Views/Bookshelf/ZVRLatestBookView.h"

using namespace platform::ui;

ZVRBookshelfFirstItemView_new::ZVRBookshelfFirstItemView_new(
    const QRectF &frame, const QList<std::shared_ptr<ZVRBook>> &books, QWidget *parent)
    : View(frame, parent) {
    setObjectName(QStringLiteral("ZVRBookshelfFirstItemView_new"));
    // One frame per book, so frames[i] and books[i] line up.
    const QList<QRectF> frames = coverFrames(int(books.size()), platform::Screen::width());
    for (int i = 0; i < frames.size(); ++i) {
        auto *v = new ZVRLatestBookView(frames[i]);
        v->setBook(books[i]);
        v->setDelegate(this);
        // Each cover goes behind the ones before it.
        platform::ui::insertSubviewAtIndex(this, v, 0);
        m_views.append(v);
    }
}

QList<QRectF> ZVRBookshelfFirstItemView_new::coverFrames(int count, qreal screenWidth) {
    QList<QRectF> frames;
    // Centres the covers' unscaled widths, then moves them 5 points right. On a 320-point screen
    // with 3 covers, x starts at 30: 90×120 at (30,25), then 99×132 at (110,13), then 81×108 at
    // (199,37). All bottoms sit at kRowHeight, 145.
    qreal x = (screenWidth - kCoverWidth * count) / 2 + 5;
    for (int i = 0; i < count; ++i) {
        // Scales 1.0, 1.1 and 0.9 for the first, second and third cover.
        const qreal scale = (9 + 6 % (5 - i)) / 10.0;
        const qreal w = kCoverWidth * scale;
        const qreal h = kCoverHeight * scale;
        frames.append(QRectF(x, kRowHeight - h, w, h));
        // The next cover starts kOverlap points before this cover's right edge.
        x += w - kOverlap;
    }
    return frames;
}

QList<ZVRLatestBookView *> ZVRBookshelfFirstItemView_new::latestBookViews() const {
    QList<ZVRLatestBookView *> views;
    // A QPointer goes null once its cover is deleted, and such covers are left out.
    for (const auto &v : m_views)
        if (v)
            views.append(v);
    return views;
}

void ZVRBookshelfFirstItemView_new::latestBookViewDidTaped(ZVRLatestBookView *,
                                                           const std::shared_ptr<ZVRBook> &book) {
    if (!book)
        return;
    // The id is sent as a decimal string under "bookID", the same key ZVRBookshelfItemView uses.
    platform::NotificationCenter::defaultCenter().post(
        QStringLiteral("StartReadingEvent"),
        QVariantMap{{QStringLiteral("bookID"), QString::number(book->bookId)}});
}

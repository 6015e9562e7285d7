/*
 * One bookmark row: the constructor creates the excerpt, date and page labels and a one-pixel
 * rule, then layoutSubviews places them from the view's current width and height. The rule always
 * sits on the bottom edge.
 */
#include "Views/Reading/ZVRBookmarkCellView.h"

#include "Platform/ui/ImageView.h"
#include "Platform/ui/Label.h"

using namespace platform::ui;

ZVRBookmarkCellView::ZVRBookmarkCellView(const QRectF &frame, QWidget *parent)
    : View(frame, parent) {
    contentLabel = new Label(this);
    contentLabel->setObjectName(QStringLiteral("contentLabel"));
    // f is a copy of the label's font; after the 14-pixel excerpt, the same copy at 11 pixels is
    // shared by the date and page labels.
    QFont f = contentLabel->font();
    f.setPixelSize(14);
    contentLabel->setFont(f);
    contentLabel->setNumberOfLines(2);
    dateLabel = new Label(this);
    dateLabel->setObjectName(QStringLiteral("dateLabel"));
    f.setPixelSize(11);
    dateLabel->setFont(f);
    pageNumber = new Label(this);
    pageNumber->setObjectName(QStringLiteral("pageNumber"));
    pageNumber->setFont(f);
    pageNumber->setTextAlignment(Qt::AlignRight);
    bookMarkLine = new ImageView(Image::named(QStringLiteral("bookmark-line.png")), this);
    bookMarkLine->setObjectName(QStringLiteral("bookMarkLine"));
    // Called once here so the frames exist before any resize.
    layoutSubviews();
}

void ZVRBookmarkCellView::layoutSubviews() {
    // For the 268 x 60 row: excerpt 252 wide, date 188 wide, page number from 198 to 260, rule at
    // y 59.
    const qreal w = width();
    contentLabel->setFrame(QRectF(8, 4, w - 16, 36));
    dateLabel->setFrame(QRectF(8, 40, w - 80, 16));
    pageNumber->setFrame(QRectF(w - 70, 40, 62, 16));
    bookMarkLine->setFrame(QRectF(0, height() - 1, w, 1));
}

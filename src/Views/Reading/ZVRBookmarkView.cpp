/*
 * Shows the bookmark list in the drawer. The owner sets bookId, accountId and edition, then calls
 * getBookmark. getBookmark replaces the list from the store, shows either the empty-state view or
 * the table, and reloads the table. The table then asks this view for row counts, heights and
 * cells, building reusable rows around a ZVRBookmarkCellView. Selecting a row hands the chosen
 * mark on through the notification centre.
 */
#include "Views/Reading/ZVRBookmarkView.h"

#include "Models/ZVRBookMark.h"
#include "Platform/NotificationCenter.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/Label.h"
#include "Utils/ZVRDBAction.h"
#include "Views/Reading/ZVRBookmarkCellView.h"
#include "Views/Reading/ZVRReadingColors.h"

using namespace platform::ui;

// Three stacked children all fill the bounds: a background picture, the empty-state view, then the
// table on top.
ZVRBookmarkView::ZVRBookmarkView(const QRectF &frame, QWidget *parent) : View(frame, parent) {
    setObjectName(QStringLiteral("bmView"));
    bgImageView = new ImageView(this);
    bgImageView->setObjectName(QStringLiteral("bgImageView"));
    bookmarkImage = new View(this);
    bookmarkImage->setObjectName(QStringLiteral("bookmarkImage"));
    // The empty message is laid out for the 268-wide drawer column, 60 points down.
    auto *empty = new Label(QRectF(0, 60, 268, 30), bookmarkImage);
    empty->setTextAlignment(Qt::AlignHCenter);
    empty->setTextColor(QColor(153, 153, 153));
    empty->setText(QStringLiteral("暂无书签"));
    bookmarkTable = new TableView(this);
    bookmarkTable->setObjectName(QStringLiteral("bookmarkTable"));
    bookmarkTable->setSeparatorStyle(SeparatorStyle::None);
    // The drawer's background (day or night) shows through.
    bookmarkTable->setBackgroundColor(Qt::transparent);
    // This view answers both the data-source and the delegate calls for its own table.
    bookmarkTable->setDataSource(this);
    bookmarkTable->setDelegate(this);
    layoutSubviews();
}

void ZVRBookmarkView::layoutSubviews() {
    const QRectF b = bounds();
    bgImageView->setFrame(b);
    bookmarkImage->setFrame(b);
    bookmarkTable->setFrame(b);
}

void ZVRBookmarkView::getBookmark() {
    // The whole list is replaced on each call; an empty result shows the message and hides the
    // table.
    bookmark = ZVRDBAction::sharedDBAction().queryBookmark(bookId, accountId, edition);
    // No bookmark: the panel says so (the empty table would cover the words).
    bookmarkImage->setHidden(!bookmark.isEmpty());
    bookmarkTable->setHidden(bookmark.isEmpty());
    bookmarkTable->reloadData();
}

int ZVRBookmarkView::numberOfRowsInSection(TableView *, int) {
    // A single section is assumed; the section argument is ignored.
    return int(bookmark.size());
}

qreal ZVRBookmarkView::heightForRowAtIndexPath(TableView *, const IndexPath &) {
    // Fixed at 60 to match the 268 x 60 cell view built below.
    return 60;
}

TableViewCell *ZVRBookmarkView::cellForRowAtIndexPath(TableView *tv, const IndexPath &ip) {
    static const QString kId = QStringLiteral("UITableViewCell");
    // A new cell gets its ZVRBookmarkCellView once, tagged 5; both new and reused cells find it
    // again by that tag.
    TableViewCell *cell = tv->dequeueReusableCellWithIdentifier(kId);
    if (!cell) {
        cell = new TableViewCell(kId);
        cell->setSelectionStyle(CellSelectionStyle::None);
        cell->setBackgroundColor(Qt::transparent);
        auto *v = new ZVRBookmarkCellView(QRectF(0, 0, 268, 60), cell->contentView());
        v->setTag(5);
    }
    auto *v =
        qobject_cast<ZVRBookmarkCellView *>(platform::ui::viewWithTag(cell->contentView(), 5));
    // value() yields a null pointer for a row past the list, so such a row comes back with its old
    // contents.
    const auto mark = bookmark.value(ip.row);
    if (!v || !mark)
        return cell;
    // The colours are set on every call because a reused cell may have been coloured in the other
    // mode.
    const bool night = ZVRReadingColors::nightMode();
    // The excerpt is the page's text as laid out: its line breaks are spaces on one line.
    v->contentLabel->setText(mark->log.simplified());
    v->dateLabel->setText(mark->markTime);
    // The page-number label is always left empty.
    v->pageNumber->setText(QString());
    // By night in the screens' text, readable on the dark drawer.
    const ZVRReadingColors colors = ZVRReadingColors::forNight(true);
    v->pageNumber->setTextColor(night ? colors.secondaryText : QColor(56, 56, 56));
    v->contentLabel->setTextColor(night ? colors.text : QColor(153, 153, 153));
    v->dateLabel->setTextColor(night ? colors.secondaryText : QColor(83, 71, 71));
    return cell;
}

void ZVRBookmarkView::didSelectRowAtIndexPath(TableView *, const IndexPath &ip) {
    // A row past the list is ignored.
    const auto mark = bookmark.value(ip.row);
    if (!mark)
        return;
    QVariantMap object;
    // The mark travels as the shared pointer itself, so the receiver gets the same object the list
    // holds.
    object.insert(QStringLiteral("bookmark"), QVariant::fromValue(mark));
    platform::NotificationCenter::defaultCenter().post(QStringLiteral("gotoBookMark"), object);
}

/*
 * Fills one table row of the catalog grid with up to ZVRCatalogGrid::kColumns book tiles.
 * ZVRCatalogGrid turns a book count, row and column into a book index, or a negative value when
 * that slot is empty. Tiles are made on first use, tagged kFirstTileTag plus their slot, and found
 * again by that tag when the dequeued cell is refilled for another row.
 */
#include "Views/Store/ZVRSubCatalogBookItemCell.h"

#include "Logic/Store/ZVRSubCatalogModel.h"
#include "Models/ZVRBook.h"

using namespace platform::ui;

ZVRSubCatalogBookItemCell::ZVRSubCatalogBookItemCell(QWidget *parent)
    : TableViewCell(kReuseIdentifier, parent) {
    setObjectName(QStringLiteral("ZVRSubCatalogBookItemCell"));
    setSelectionStyle(CellSelectionStyle::None);
    setBackgroundColor(Qt::transparent);
    setSeparatorVisible(false);
}

QRectF ZVRSubCatalogBookItemCell::getFrameByColumn(int columns, int index) const {
    // The frame depends on the cell's current bounds. The only caller passes a column counted from
    // 1.
    return ZVRCatalogGrid::tileFrame(columns, index, platform::ui::bounds(this).size());
}

ZVRSubCatalogBookItemView *ZVRSubCatalogBookItemCell::tile(int slot) const {
    return qobject_cast<ZVRSubCatalogBookItemView *>(
        platform::ui::viewWithTag(contentView(), kFirstTileTag + slot));
}

void ZVRSubCatalogBookItemCell::initTableViewCellContextWithBooks(
    const QList<std::shared_ptr<ZVRBook>> &books, int row,
    ZVRSubCatalogBookItemDelegate *delegate) {
    const auto count = books.size();
    // An empty list, or a row whose first slot has no book, returns at once and leaves the cell's
    // tiles as they were.
    if (count == 0 || ZVRCatalogGrid::bookIndex(count, row, 0) < 0)
        return;
    for (int k = 0; k < ZVRCatalogGrid::kColumns; ++k) {
        const int index = ZVRCatalogGrid::bookIndex(count, row, k);
        ZVRSubCatalogBookItemView *t = tile(k);
        // Empty slots keep their tile but hide it and clear its delegate.
        if (index < 0) {
            if (t) {
                platform::ui::setHidden(t, true);
                t->setDelegate(nullptr);
            }
            continue;
        }
        if (!t) {
            // The tag set here lets tile(k) find this view on the next fill.
            t = new ZVRSubCatalogBookItemView(getFrameByColumn(ZVRCatalogGrid::kColumns, k + 1),
                                              contentView());
            platform::ui::setTag(t, kFirstTileTag + k);
        }
        t->setDelegate(delegate);
        t->updateViewContext(books.at(index));
        platform::ui::setHidden(t, false);
    }
}

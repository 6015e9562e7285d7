#pragma once

#include "Platform/ui/TableView.h"
#include "Views/Store/ZVRSubCatalogBookItemView.h"

#include <QList>

#include <memory>

class ZVRBook;

// One row of a category's grid: up to three book tiles (tags 2001 to 2003), made on first use
// and reused with the cell (identifier "SubCatalogBookItemCell").
class ZVRSubCatalogBookItemCell : public platform::ui::TableViewCell {
    Q_OBJECT
public:
    static inline const QString kReuseIdentifier = QStringLiteral("SubCatalogBookItemCell");
    static constexpr int kFirstTileTag = 2001;

    explicit ZVRSubCatalogBookItemCell(QWidget *parent = nullptr);

    // Fills the row `row` of `books`: slot k shows book 3 × row + k when it exists; the tile of
    // a slot past the last book is hidden and loses its delegate. Nothing for an empty list or a
    // row past the last book.
    void initTableViewCellContextWithBooks(const QList<std::shared_ptr<ZVRBook>> &books, int row,
                                           ZVRSubCatalogBookItemDelegate *delegate);
    // The frame of tile `index` (1-based) of `columns` in this cell.
    QRectF getFrameByColumn(int columns, int index) const;
    // The tile of slot k (0 to 2), or null before it was first needed.
    ZVRSubCatalogBookItemView *tile(int slot) const;
};

#pragma once

#include "Platform/ui/TableView.h"

#include <QList>
#include <QPointer>

#include <memory>

class ZVRBook;
class ZVRBookshelfItemView;
class ZVRBookshelfFirstItemView_new;
class ZVRBookshelfViewController;

// A row of the bookshelf: the head row (section 0 outside edit and search mode) or a grid row of
// up to three book items (tags 2, 3 and 4 by column). The screen sets its three properties,
// then asks it to fill itself from the list in use.
class ZVRBookshelfTableCell : public platform::ui::TableViewCell {
    Q_OBJECT
public:
    static constexpr int kHeadRowTag = 1;
    static constexpr int kColumns = 3;

    explicit ZVRBookshelfTableCell(const QString &reuseIdentifier = QString(),
                                   QWidget *parent = nullptr);

    void setBookshelfViewController(ZVRBookshelfViewController *vc);
    ZVRBookshelfViewController *bookshelfViewController() const;
    void setIsEditeState(bool edit) { m_isEditeState = edit; }
    bool isEditeState() const { return m_isEditeState; }
    void setIsSearching(bool searching) { m_isSearching = searching; }
    bool isSearching() const { return m_isSearching; }

    // Fills the cell for the row at `indexPath` of `books`.
    void initTableViewCellContextWithBooks(const QList<std::shared_ptr<ZVRBook>> &books,
                                           const platform::ui::IndexPath &indexPath);
    // The frame of item `index` (1-based) in a row of `columns` columns, from the cell's size.
    QRectF getFrameByColumn(int columns, int index) const;

    // The items of the row, by column (tags 2 to 4); none for the head row.
    QList<ZVRBookshelfItemView *> itemViews() const;
    ZVRBookshelfItemView *itemViewWithTag(int tag) const;
    ZVRBookshelfFirstItemView_new *headRowView() const;

private:
    void fillHeadRow(const QList<std::shared_ptr<ZVRBook>> &books);
    void fillGridRow(const QList<std::shared_ptr<ZVRBook>> &books, int row);
    QPointer<ZVRBookshelfViewController> m_bookshelf;
    bool m_isEditeState = false;
    bool m_isSearching = false;
};

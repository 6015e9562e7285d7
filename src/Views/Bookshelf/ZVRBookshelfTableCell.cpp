/*
 * Fills one bookshelf row in one of two ways, chosen by section and the edit and search flags: a
 * head row built once from the first three books in download state 4, or a grid row. A grid row
 * keeps its item views by tag (column plus one) and reuses, creates or removes them on each fill.
 * Item frames come from the cell's own size, so the cell's frame must be set before a fill.
 */
#include "Views/Bookshelf/ZVRBookshelfTableCell.h"

#include "Models/ZVRBook.h"
#include "Models/ZVRBookDownload.h"
#include "Utils/ZVRDBAction.h"
#include "Views/Bookshelf/ZVRBookshelfFirstItemView_new.h"
#include "Views/Bookshelf/ZVRBookshelfItemView.h"
#include "Views/Bookshelf/ZVRBookshelfViewController.h"

#include <cmath>

using namespace platform::ui;

ZVRBookshelfTableCell::ZVRBookshelfTableCell(const QString &reuseIdentifier, QWidget *parent)
    : TableViewCell(reuseIdentifier, parent) {
    setObjectName(QStringLiteral("ZVRBookshelfTableCell"));
    setBackgroundColor(Qt::transparent);
}

void ZVRBookshelfTableCell::setBookshelfViewController(ZVRBookshelfViewController *vc) {
    m_bookshelf = vc;
}

ZVRBookshelfViewController *ZVRBookshelfTableCell::bookshelfViewController() const {
    return m_bookshelf;
}

void ZVRBookshelfTableCell::initTableViewCellContextWithBooks(
    const QList<std::shared_ptr<ZVRBook>> &books, const IndexPath &indexPath) {
    // The head-row test is the same one the screen uses when it counts rows. Section 0 gets the
    // head only outside edit and search mode; every other row is a grid row indexed by its row
    // number.
    if (indexPath.section == 0 && !m_isEditeState && !m_isSearching)
        fillHeadRow(books);
    else
        fillGridRow(books, indexPath.row);
    setBackgroundColor(Qt::transparent);
}

void ZVRBookshelfTableCell::fillHeadRow(const QList<std::shared_ptr<ZVRBook>> &books) {
    // A cell that already holds the head keeps it as built, so its books are not refreshed on
    // later fills.
    if (viewWithTag(kHeadRowTag))
        return;
    QList<std::shared_ptr<ZVRBook>> latest;
    for (const auto &book : books) {
        if (latest.size() == 3)
            break;
        // Books are taken in list order, so the head shows the first three in download state 4.
        // Null entries and entries without a download record are skipped.
        if (book && book->bookDownload && book->bookDownload->downloadState == 4)
            latest.append(book);
    }
    auto *head = new ZVRBookshelfFirstItemView_new(
        QRectF(0, 0, 320, ZVRBookshelfFirstItemView_new::kRowHeight), latest);
    head->setTag(kHeadRowTag);
    platform::ui::addSubview(contentView(), head);
}

void ZVRBookshelfTableCell::fillGridRow(const QList<std::shared_ptr<ZVRBook>> &books, int row) {
    const int n = int(books.size());
    // Row r shows books 3r to 3r+2. Example: with 7 books, row 2 gives last = 7, so column 1 shows
    // book 6 and columns 2 and 3 lose their items. With 6 books, row 2 passes this test but then
    // removes every item.
    if (n == 0 || 3 * row > n)
        return;
    const int last = qMin(3 * row + 3, n);
    for (int i = 1; i <= kColumns; ++i) {
        const int tag = i + 1;
        ZVRBookshelfItemView *item = itemViewWithTag(tag);
        if (3 * row + i > last) {
            if (item)
                platform::ui::removeFromSuperview(item);
            continue;
        }
        std::shared_ptr<ZVRBook> book = books[3 * row + i - 1];
        // Only the local pointer is replaced; the caller's list keeps its own record. When no
        // stored state exists, the list's record is used.
        if (book && book->bookId == 0) {
            // The sample book is shown with its reading state, whichever account read it.
            if (auto sample = ZVRDBAction::sharedDBAction().queryBookStateByBookID(0))
                book = sample;
        }
        if (!item) {
            item = new ZVRBookshelfItemView(getFrameByColumn(kColumns, i));
            item->setTag(tag);
            platform::ui::addSubview(contentView(), item);
        }
        // The delegate is set on every fill, so reused items follow the current screen; it is null
        // once the screen is gone.
        item->setDelegate(m_bookshelf.data());
        item->updateViewContext(book, m_isEditeState);
    }
}

QRectF ZVRBookshelfTableCell::getFrameByColumn(int columns, int index) const {
    const qreal cw = frame().width();
    const qreal ch = frame().height();
    if (columns > 1) {
        // Example on a 320 x 165 cell with three columns: w = trunc((320 - 25 - 60) / 3) = 78 and
        // h = 145. The columns then start at x = 15, 123 and 231, with 30 points between them.
        const qreal w = std::trunc((cw - 25 - (30 * columns - 30)) / columns);
        const qreal h = std::trunc(ch - 20);
        return QRectF((index - 1) * (w + 30) + 15, 15, w, h);
    }
    return QRectF(15, 15, cw - 25, ch - 20);
}

QList<ZVRBookshelfItemView *> ZVRBookshelfTableCell::itemViews() const {
    QList<ZVRBookshelfItemView *> items;
    for (int tag = 2; tag <= 4; ++tag)
        if (auto *item = itemViewWithTag(tag))
            items.append(item);
    return items;
}

ZVRBookshelfItemView *ZVRBookshelfTableCell::itemViewWithTag(int tag) const {
    // Only direct children of the content view are searched, so an item nested deeper is not
    // found.
    const auto items =
        contentView()->findChildren<ZVRBookshelfItemView *>(QString(), Qt::FindDirectChildrenOnly);
    for (auto *item : items)
        if (item->tag() == tag)
            return item;
    return nullptr;
}

ZVRBookshelfFirstItemView_new *ZVRBookshelfTableCell::headRowView() const {
    return qobject_cast<ZVRBookshelfFirstItemView_new *>(
        platform::ui::viewWithTag(contentView(), kHeadRowTag));
}

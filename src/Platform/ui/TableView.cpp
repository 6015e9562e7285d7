/*
 * Runs a table on a ScrollView. computeLayout asks the data source and delegate for sections, row
 * heights and header and footer views, storing each row's top in m_sections. layoutCells then
 * gives cells only to rows in the visible span, keeping them in m_visible and sending the rest to
 * m_pool by reuse identifier. Selection (m_selected) and the keyboard row (m_keyRow) are index
 * paths, applied to whichever cell shows them. Nothing is laid out until reloadData sets m_loaded;
 * after that, scrolling and resizing lay out again.
 */
#include "Platform/ui/TableView.h"

#include "Platform/ui/Font.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/KeyboardFocus.h"
#include "Platform/ui/Label.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

namespace platform::ui {

// ---- TableViewCell ----

TableViewCell::TableViewCell(const QString &reuseIdentifier, QWidget *parent)
    : View(parent), m_reuseIdentifier(reuseIdentifier) {
    setBackgroundColor(Qt::white);
    // The labels and image view live in this content widget, which layoutSubviews sizes to the
    // cell.
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("cellContent"));
    m_content->setAttribute(Qt::WA_TranslucentBackground);
    m_content->show();
}

Label *TableViewCell::textLabel() {
    // Made on first request; layoutSubviews runs at once so the new label gets a frame.
    if (!m_textLabel) {
        m_textLabel = new Label(m_content);
        m_textLabel->setFont(Font::boldSystemFont(18));
        layoutSubviews();
    }
    return m_textLabel;
}

Label *TableViewCell::detailTextLabel() {
    if (!m_detailLabel) {
        m_detailLabel = new Label(m_content);
        m_detailLabel->setFont(Font::systemFont(14));
        m_detailLabel->setTextColor(grey(0.5));
        layoutSubviews();
    }
    return m_detailLabel;
}

ImageView *TableViewCell::imageView() {
    if (!m_imageView) {
        m_imageView = new ImageView(m_content);
        layoutSubviews();
    }
    return m_imageView;
}

void TableViewCell::setSelected(bool selected) {
    m_selected = selected;
    // Only the text label is highlighted, and style None leaves it plain even though m_selected is
    // stored.
    if (m_textLabel)
        m_textLabel->setHighlighted(selected && m_selectionStyle != CellSelectionStyle::None);
    update();
}

void TableViewCell::setSeparatorVisible(bool visible) {
    m_separator = visible;
    update();
}

void TableViewCell::setSeparatorColor(const QColor &color) {
    m_separatorColor = color;
    update();
}

void TableViewCell::prepareForReuse() {
    setSelected(false);
    // Picture loads started for the old row must not land in the new one.
    for (ImageView *iv : findChildren<ImageView *>())
        iv->cancelImageLoad();
}

void TableViewCell::layoutSubviews() {
    m_content->setGeometry(rect());
    qreal x = 10;
    // The picture is scaled to fit a square the height of the cell: a 200×100 image in a 44-point
    // cell becomes 44×22 at x 10, and the text starts at x 64.
    if (m_imageView && !m_imageView->image().isNull()) {
        const QSizeF s =
            m_imageView->image().size().scaled(QSizeF(height(), height()), Qt::KeepAspectRatio);
        m_imageView->setFrame(QRectF(x, (height() - s.height()) / 2, s.width(), s.height()));
        x += s.width() + 10;
    }
    // With both labels the text takes the upper half and the detail the lower half; a detail label
    // without a text label gets no frame here.
    if (m_textLabel && m_detailLabel) {
        m_textLabel->setFrame(QRectF(x, 4, width() - x - 10, height() / 2 - 4));
        m_detailLabel->setFrame(QRectF(x, height() / 2, width() - x - 10, height() / 2 - 4));
    } else if (m_textLabel) {
        m_textLabel->setFrame(QRectF(x, 0, width() - x - 10, height()));
    }
}

void TableViewCell::paintEvent(QPaintEvent *event) {
    View::paintEvent(event);
    QPainter p(this);
    // Selection is painted over the whole cell after the background: blue for Blue, light grey for
    // any other style except None.
    if (m_selected && m_selectionStyle != CellSelectionStyle::None)
        p.fillRect(rect(),
                   m_selectionStyle == CellSelectionStyle::Blue ? rgb(4, 128, 230) : grey(0.85));
    if (m_separator)
        p.fillRect(QRectF(15, height() - 1, width() - 15, 1), m_separatorColor);
}

// ---- TableView ----

TableView::TableView(QWidget *parent) : ScrollView(parent) {
    setAlwaysBounceVertical(true);
    setBackgroundColor(Qt::white);
}

TableView::TableView(const QRectF &frame, QWidget *parent) : TableView(parent) {
    setFrame(frame);
}

TableView::~TableView() = default;

void TableView::setDelegate(TableViewDelegate *d) {
    m_tableDelegate = d;
    // The table keeps its own reference for the TableViewDelegate calls and also gives the
    // delegate to the scroll view.
    ScrollView::setDelegate(d);
}

int TableView::numberOfRowsInSection(int section) const {
    if (section < 0 || section >= int(m_sections.size()))
        return 0;
    return int(m_sections[size_t(section)].rowHeights.size());
}

void TableView::recycle(TableViewCell *cell) {
    if (!cell)
        return;
    cell->hide();
    // A cell with no identifier could never be dequeued, so it is deleted later instead of pooled.
    if (cell->reuseIdentifier().isEmpty()) {
        cell->deleteLater();
        return;
    }
    // m_pool can hold several cells per identifier; this walk over equal keys stops a cell from
    // being pooled twice.
    for (auto it = m_pool.constFind(cell->reuseIdentifier());
         it != m_pool.constEnd() && it.key() == cell->reuseIdentifier(); ++it)
        if (it.value() == cell)
            return;
    m_pool.insert(cell->reuseIdentifier(), cell);
}

TableViewCell *TableView::dequeueReusableCellWithIdentifier(const QString &identifier) {
    // Pooled entries are QPointers, so a cell destroyed while pooled is dropped and the search
    // goes on.
    while (true) {
        auto it = m_pool.find(identifier);
        if (it == m_pool.end())
            return nullptr;
        QPointer<TableViewCell> cell = it.value();
        m_pool.erase(it);
        if (!cell)
            continue;
        // prepareForReuse clears the selection and cancels picture loads before the caller fills
        // the cell.
        cell->prepareForReuse();
        return cell;
    }
}

TableViewCell *TableView::cellForRowAtIndexPath(const IndexPath &indexPath) const {
    auto it = m_visible.find(indexPath);
    return it == m_visible.end() ? nullptr : it.value().data();
}

QList<TableViewCell *> TableView::visibleCells() const {
    QList<TableViewCell *> out;
    for (auto it = m_visible.begin(); it != m_visible.end(); ++it)
        if (it.value())
            out.append(it.value());
    return out;
}

QList<IndexPath> TableView::indexPathsForVisibleRows() const {
    QList<IndexPath> out;
    for (auto it = m_visible.begin(); it != m_visible.end(); ++it)
        if (it.value())
            out.append(it.key());
    return out;
}

IndexPath TableView::indexPathForCell(const TableViewCell *cell) const {
    for (auto it = m_visible.begin(); it != m_visible.end(); ++it)
        if (it.value() == cell)
            return it.key();
    // {-1, -1} is the invalid path, given when the cell is not on screen.
    return IndexPath{-1, -1};
}

IndexPath TableView::indexPathForRowAtPoint(const QPointF &p) const {
    // A linear scan over every row, with the point in content coordinates; headers and footers
    // match no row.
    for (size_t s = 0; s < m_sections.size(); ++s) {
        const Section &sec = m_sections[s];
        for (size_t r = 0; r < sec.rowTops.size(); ++r) {
            if (p.y() >= sec.rowTops[r] && p.y() < sec.rowTops[r] + sec.rowHeights[r])
                return IndexPath{int(s), int(r)};
        }
    }
    return IndexPath{-1, -1};
}

QRectF TableView::rectForRowAtIndexPath(const IndexPath &ip) const {
    if (ip.section < 0 || ip.section >= int(m_sections.size()))
        return {};
    const Section &sec = m_sections[size_t(ip.section)];
    if (ip.row < 0 || ip.row >= int(sec.rowTops.size()))
        return {};
    return QRectF(0, sec.rowTops[size_t(ip.row)], width(), sec.rowHeights[size_t(ip.row)]);
}

QRectF TableView::rectForHeaderInSection(int section) const {
    if (section < 0 || section >= int(m_sections.size()))
        return {};
    const Section &sec = m_sections[size_t(section)];
    return QRectF(0, sec.top, width(), sec.headerHeight);
}

void TableView::scrollToRowAtIndexPath(const IndexPath &ip, ScrollPosition position,
                                       bool animated) {
    const QRectF r = rectForRowAtIndexPath(ip);
    // An out-of-range path gives an empty rect, so nothing scrolls.
    if (r.isNull())
        return;
    QPointF o = contentOffset();
    switch (position) {
    case ScrollPosition::Top:
        o.setY(r.top());
        break;
    case ScrollPosition::Middle:
        // Example: a 44-point row at 440 in a 400-point table gives offset 462 − 200 = 262, which
        // is then clamped to the scroll range.
        o.setY(r.center().y() - height() / 2);
        break;
    case ScrollPosition::Bottom:
        o.setY(r.bottom() - height());
        break;
    case ScrollPosition::None:
        scrollRectToVisible(r, animated);
        return;
    }
    o.setY(qBound(minimumOffset().y(), o.y(), maximumOffset().y()));
    setContentOffset(o, animated);
}

void TableView::selectRowAtIndexPath(const IndexPath &ip, bool animated) {
    Q_UNUSED(animated);
    // Only one cell shows selection: the old one is cleared first; rows off screen are styled by
    // layoutCells when they come back.
    if (m_selected.isValid() && m_selected != ip) {
        if (TableViewCell *old = cellForRowAtIndexPath(m_selected))
            old->setSelected(false);
    }
    m_selected = ip;
    if (TableViewCell *cell = cellForRowAtIndexPath(ip))
        cell->setSelected(true);
}

void TableView::deselectRowAtIndexPath(const IndexPath &ip, bool animated) {
    Q_UNUSED(animated);
    if (TableViewCell *cell = cellForRowAtIndexPath(ip))
        cell->setSelected(false);
    if (m_selected == ip)
        m_selected = IndexPath{-1, -1};
}

void TableView::setTableHeaderView(QWidget *view) {
    // The old header is deleted later, but a header passed in again is kept.
    if (m_tableHeader && m_tableHeader != view)
        m_tableHeader->deleteLater();
    m_tableHeader = view;
    if (view)
        addContentSubview(view);
    // Before the first load, layout waits for reloadData.
    if (m_loaded) {
        computeLayout();
        layoutCells();
    }
}

void TableView::setTableFooterView(QWidget *view) {
    if (m_tableFooter && m_tableFooter != view)
        m_tableFooter->deleteLater();
    m_tableFooter = view;
    if (view)
        addContentSubview(view);
    if (m_loaded) {
        computeLayout();
        layoutCells();
    }
}

void TableView::setBackgroundView(QWidget *view) {
    if (m_backgroundView && m_backgroundView != view)
        m_backgroundView->deleteLater();
    m_backgroundView = view;
    if (view) {
        ui::addSubview(this, view);
        // Lowered so it sits behind the content; resizeEvent keeps it the size of the table.
        view->lower();
        ui::setFrame(view, QRectF(0, 0, width(), height()));
    }
}

void TableView::reloadData() {
    // Stops re-entry from data source or delegate calls made during layoutCells.
    if (m_laying)
        return;
    m_loaded = true;
    // Every shown cell is pooled, or deleted if it has no identifier, so the data source hands out
    // cells afresh; the selection is dropped as well.
    const auto visible = m_visible;
    m_visible.clear();
    for (auto it = visible.begin(); it != visible.end(); ++it)
        recycle(it.value());
    m_selected = IndexPath{-1, -1};
    computeLayout();
    layoutCells();
    updateKeyboardTarget();
}

void TableView::computeLayout() {
    // Headers and footers are asked for again on every layout, so the previous ones are deleted
    // later.
    for (Section &s : m_sections) {
        if (s.header)
            s.header->deleteLater();
        if (s.footer)
            s.footer->deleteLater();
    }
    m_sections.clear();
    TableViewDataSource *ds = m_dataSource.get();
    TableViewDelegate *d = m_tableDelegate.get();
    qreal y = 0;
    if (m_tableHeader && !m_tableHeader->isHidden())
        y += ui::frame(m_tableHeader).height();
    // A negative section count counts as zero, and so does a missing data source.
    const int sections = ds ? qMax(0, ds->numberOfSectionsInTableView(this)) : 0;
    for (int s = 0; s < sections; ++s) {
        Section sec;
        sec.top = y;
        const QString title = ds->titleForHeaderInSection(this, s);
        qreal hh = d ? d->heightForHeaderInSection(this, s) : -1;
        // Header height: the delegate's value if it is not negative, else the table's section
        // header height if set, else 22 with a title and 0 without one.
        if (hh < 0)
            hh = m_sectionHeaderHeight >= 0 ? m_sectionHeaderHeight : (title.isEmpty() ? 0 : 22);
        // A header of zero height gets no view; when the delegate gives none, a non-empty title
        // gets a bold white label.
        QWidget *hv = (hh > 0 && d) ? d->viewForHeaderInSection(this, s) : nullptr;
        if (!hv && hh > 0 && !title.isEmpty()) {
            auto *l = new Label();
            l->setText(QStringLiteral("  ") + title);
            l->setFont(Font::boldSystemFont(15));
            l->setTextColor(Qt::white);
            l->setBackgroundColor(rgb(144, 159, 177, 0.9));
            hv = l;
        }
        sec.headerHeight = hh;
        sec.header = hv;
        if (hv)
            addContentSubview(hv);
        y += hh;
        const int rows = qMax(0, ds->numberOfRowsInSection(this, s));
        sec.rowTops.reserve(size_t(rows));
        sec.rowHeights.reserve(size_t(rows));
        for (int r = 0; r < rows; ++r) {
            // A negative height means m_rowHeight. Example: after a 22-point header at y 0, three
            // 44-point rows get tops 22, 66 and 110, and with no footer the section ends at 154.
            qreal h = d ? d->heightForRowAtIndexPath(this, IndexPath{s, r}) : -1;
            if (h < 0)
                h = m_rowHeight;
            sec.rowTops.push_back(y);
            sec.rowHeights.push_back(h);
            y += h;
        }
        qreal fh = d ? d->heightForFooterInSection(this, s) : -1;
        if (fh < 0)
            fh = m_sectionFooterHeight >= 0 ? m_sectionFooterHeight : 0;
        QWidget *fv = (fh > 0 && d) ? d->viewForFooterInSection(this, s) : nullptr;
        sec.footerHeight = fh;
        sec.footer = fv;
        if (fv)
            addContentSubview(fv);
        y += fh;
        sec.bottom = y;
        m_sections.push_back(sec);
    }
    if (m_tableFooter && !m_tableFooter->isHidden())
        y += ui::frame(m_tableFooter).height();
    // The content width follows the table's width; the height is the whole stack.
    setContentSize(QSizeF(width(), y));
    placeTableViews();
}

void TableView::placeTableViews() {
    qreal y = 0;
    if (m_tableHeader) {
        const QRectF f = ui::frame(m_tableHeader);
        // A header with no width takes the table's width and always sits at content y 0.
        ui::setFrame(m_tableHeader,
                     QRectF(f.x(), 0, f.width() > 0 ? f.width() : width(), f.height()));
        if (!m_tableHeader->isHidden())
            y = f.height();
    }
    if (m_tableFooter) {
        const QRectF f = ui::frame(m_tableFooter);
        // The footer goes under the last section, or right under the header when there are no
        // sections.
        const qreal top = m_sections.empty() ? y : m_sections.back().bottom;
        ui::setFrame(m_tableFooter,
                     QRectF(f.x(), top, f.width() > 0 ? f.width() : width(), f.height()));
    }
}

void TableView::layoutCells() {
    if (m_laying)
        return;
    m_laying = true;
    TableViewDataSource *ds = m_dataSource.get();
    const qreal top = contentOffset().y();
    // The visible span is in content coordinates: offset 100 in a 400-point table covers 100 to
    // 500.
    const qreal bottom = top + height();
    QMap<IndexPath, QRectF> wanted;
    for (size_t s = 0; s < m_sections.size(); ++s) {
        const Section &sec = m_sections[s];
        if (sec.bottom <= top || sec.top >= bottom)
            continue;
        // First row whose bottom is below the top edge.
        auto first = std::upper_bound(sec.rowTops.begin(), sec.rowTops.end(), top);
        // Example: with tops 22, 66 and 110 and a top edge of 80, upper_bound lands on index 2;
        // stepping back gives row 1, which starts at 66 and covers 80.
        size_t r = first == sec.rowTops.begin() ? 0 : size_t(first - sec.rowTops.begin()) - 1;
        for (; r < sec.rowTops.size() && sec.rowTops[r] < bottom; ++r) {
            const qreal h = sec.rowHeights[r];
            // Rows of zero height never get a cell.
            if (h <= 0 || sec.rowTops[r] + h <= top)
                continue;
            wanted.insert(IndexPath{int(s), int(r)}, QRectF(0, sec.rowTops[r], width(), h));
        }
    }
    // Cells that left the screen go back to the pool.
    for (auto it = m_visible.begin(); it != m_visible.end();) {
        // Entries whose cell has been destroyed are dropped as well.
        if (!wanted.contains(it.key()) || !it.value()) {
            recycle(it.value());
            it = m_visible.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = wanted.begin(); it != wanted.end(); ++it) {
        QPointer<TableViewCell> cell = m_visible.value(it.key());
        const bool fresh = !cell;
        if (fresh && ds) {
            // Only rows without a cell ask the data source; rows already shown keep their cell.
            cell = ds->cellForRowAtIndexPath(this, it.key());
            if (!cell)
                continue;
            // The data source may hand back a cell shown for another row.
            for (auto v = m_visible.begin(); v != m_visible.end();) {
                if (v.value() == cell && v.key() != it.key())
                    v = m_visible.erase(v);
                else
                    ++v;
            }
            // Takes the cell out of the pool in case the data source returned a pooled cell
            // without dequeuing it.
            m_pool.remove(cell->reuseIdentifier(), cell);
            m_visible.insert(it.key(), cell);
        }
        if (!cell)
            continue;
        if (cell->parentWidget() != contentView())
            cell->setParent(contentView());
        ui::setFrame(cell, it.value());
        cell->setSeparatorVisible(m_separatorStyle == SeparatorStyle::SingleLine);
        cell->setSeparatorColor(m_separatorColor);
        // Styling is applied again on every pass, so a selection made while a row was off screen
        // shows when it comes back.
        cell->setSelected(m_selected == it.key());
        cell->show();
        // willDisplayCell is called only when the row has just been given a cell.
        if (fresh) {
            if (auto *d = m_tableDelegate.get())
                d->willDisplayCell(this, cell, it.key());
        }
    }
    // Section headers stay at the top edge while their section scrolls under them.
    const qreal pin = contentOffset().y() + contentInset().top();
    for (const Section &sec : m_sections) {
        if (sec.header) {
            qreal y = sec.top;
            if (pin > y)
                y = qMin(pin, sec.bottom - sec.footerHeight - sec.headerHeight);
            ui::setFrame(sec.header, QRectF(0, y, width(), sec.headerHeight));
            sec.header->show();
            // Raised so rows passing under a pinned header stay beneath it.
            sec.header->raise();
        }
        if (sec.footer) {
            ui::setFrame(sec.footer,
                         QRectF(0, sec.bottom - sec.footerHeight, width(), sec.footerHeight));
            sec.footer->show();
        }
    }
    updateHeaderSight();
    m_laying = false;
}

void TableView::updateHeaderSight() {
    if (!m_tableHeader)
        return;
    const QRectF f = ui::frame(m_tableHeader);
    const qreal top = contentOffset().y();
    // Out only when the header lies wholly above or below the visible span.
    const bool out = f.bottom() <= top || f.top() >= top + height();
    // A field being typed in keeps the keyboard until the typing ends.
    if (out && m_tableHeader->isAncestorOf(KeyboardFocus::focusWidgetOf(this)))
        return;
    KeyboardFocus::setOutOfSight(m_tableHeader, out);
}

void TableView::contentOffsetChanged() {
    // Scrolling lays out cells again, so rows coming in get cells and rows going out are pooled.
    if (m_loaded)
        layoutCells();
    if (KeyboardFocus::hasKeyboard(this))
        markKeyRow();
}

void TableView::resizeEvent(QResizeEvent *event) {
    ScrollView::resizeEvent(event);
    if (m_backgroundView)
        ui::setFrame(m_backgroundView, QRectF(0, 0, width(), height()));
    if (m_loaded) {
        // A size change redoes everything, because the content width and header and footer widths
        // follow the table's width.
        computeLayout();
        layoutCells();
    }
}

void TableView::showEvent(QShowEvent *event) {
    ScrollView::showEvent(event);
    // A table fills itself the first time it is shown, unless its owner already did.
    if (!m_loaded)
        reloadData();
}

void TableView::handleTap(const QPointF &contentPos, QWidget *target) {
    Q_UNUSED(target);
    if (!m_allowsSelection)
        return;
    // A tap outside every row gives an invalid path, which chooseRow ignores.
    chooseRow(indexPathForRowAtPoint(contentPos));
}

void TableView::chooseRow(const IndexPath &ip) {
    if (!ip.isValid())
        return;
    // The selection is set before the delegate is told, so the delegate sees the new m_selected
    // and may deselect it.
    selectRowAtIndexPath(ip);
    if (auto *d = m_tableDelegate.get())
        d->didSelectRowAtIndexPath(this, ip);
}

// ---- The keyboard ----

void TableView::setAllowsSelection(bool allows) {
    m_allowsSelection = allows;
    updateKeyboardTarget();
}

void TableView::updateKeyboardTarget() {
    bool rows = false;
    for (const Section &sec : m_sections)
        rows = rows || !sec.rowHeights.empty();
    // The table is a keyboard target only while selection is allowed and some section has a row;
    // otherwise the key row is forgotten.
    if (m_allowsSelection && rows) {
        KeyboardFocus::makeTarget(this);
    } else {
        KeyboardFocus::removeTarget(this);
        m_keyRow = IndexPath{-1, -1};
    }
    if (KeyboardFocus::hasKeyboard(this))
        markKeyRow();
}

bool TableView::rowTakesTouches(const IndexPath &ip) const {
    // A row takes touches only while its cell is on screen, visible and accepts input.
    const TableViewCell *cell = cellForRowAtIndexPath(ip);
    return cell && cell->isVisible() && ui::isUserInteractionEnabled(cell) &&
           !cell->testAttribute(Qt::WA_TransparentForMouseEvents);
}

// Moves by delta within the section, then crosses sections to their first row going down or their
// last going up, skipping empty ones. Example: down from {0,2} in a three-row section gives {1,0},
// or {2,0} when section 1 is empty. Past either end the path is invalid.
IndexPath TableView::rowAfter(const IndexPath &ip, int delta) const {
    const int sections = int(m_sections.size());
    const int step = delta > 0 ? 1 : -1;
    // From nowhere: the first row going down, the last going up.
    int s = ip.isValid() ? ip.section : (step > 0 ? 0 : sections - 1);
    int r = ip.isValid() ? ip.row + delta : (step > 0 ? 0 : numberOfRowsInSection(s) - 1);
    while (s >= 0 && s < sections) {
        if (r >= 0 && r < numberOfRowsInSection(s))
            return IndexPath{s, r};
        s += step;
        if (s >= 0 && s < sections)
            r = step > 0 ? 0 : numberOfRowsInSection(s) - 1;
    }
    return IndexPath{-1, -1};
}

void TableView::moveKeyRow(int delta) {
    const IndexPath from = m_keyRow;
    IndexPath ip = from;
    // Rows are tried one at a time, each scrolled into view first so it has a cell for
    // rowTakesTouches; the guard stops after 100000 tries.
    for (int guard = 0; guard < 100000; ++guard) {
        ip = rowAfter(ip, delta);
        if (!ip.isValid())
            break;
        scrollToRowAtIndexPath(ip, ScrollPosition::None, false);
        if (rowTakesTouches(ip)) {
            m_keyRow = ip;
            markKeyRow();
            return;
        }
    }
    // Nothing further that takes touches: the row stays where it was.
    if (from.isValid())
        scrollToRowAtIndexPath(from, ScrollPosition::None, false);
    markKeyRow();
}

void TableView::markKeyRow() {
    KeyboardFocus::setMarkedArea(this,
                                 m_keyRow.isValid() ? cellForRowAtIndexPath(m_keyRow) : nullptr);
}

void TableView::focusInEvent(QFocusEvent *event) {
    ScrollView::focusInEvent(event);
    // When focus comes back, the key row is kept if its cell still takes touches.
    if (m_keyRow.isValid() && rowTakesTouches(m_keyRow)) {
        markKeyRow();
        return;
    }
    // The chosen row when it shows, else the first row on screen that takes touches.
    m_keyRow = IndexPath{-1, -1};
    if (m_selected.isValid() && rowTakesTouches(m_selected)) {
        m_keyRow = m_selected;
    } else {
        const qreal top = contentOffset().y();
        for (auto it = m_visible.begin(); it != m_visible.end(); ++it) {
            // Takes the first entry in m_visible's key order whose row reaches below the top edge.
            if (rowTakesTouches(it.key()) && rectForRowAtIndexPath(it.key()).bottom() > top) {
                m_keyRow = it.key();
                break;
            }
        }
    }
    if (m_keyRow.isValid())
        scrollToRowAtIndexPath(m_keyRow, ScrollPosition::None, false);
    markKeyRow();
}

void TableView::keyPressEvent(QKeyEvent *event) {
    // Only the table's own keys: a key a row's view let pass chooses nothing.
    if (!KeyboardFocus::hasKeyboard(this) ||
        (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        ScrollView::keyPressEvent(event);
        return;
    }
    if (KeyboardFocus::isPressKey(event)) {
        event->accept();
        // An auto-repeated press key is accepted but chooses nothing, so holding the key chooses
        // once.
        if (!event->isAutoRepeat() && m_allowsSelection && m_keyRow.isValid() &&
            rowTakesTouches(m_keyRow))
            chooseRow(m_keyRow);
        return;
    }
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        event->accept();
        // Down moves one row forward and Up one row back, to the next row that takes touches.
        moveKeyRow(event->key() == Qt::Key_Down ? 1 : -1);
        return;
    }
    ScrollView::keyPressEvent(event);
}

} // namespace platform::ui

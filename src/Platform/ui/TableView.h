#pragma once

#include "Platform/ui/LayerGuard.h"

#include "Platform/ui/ScrollView.h"

#include <QHash>
#include <QMap>
#include <QMultiHash>
#include <vector>

namespace platform::ui {

class TableView;
class Label;
class ImageView;

struct IndexPath {
    int section = 0;
    int row = 0;
    static IndexPath forRow(int row, int section) { return IndexPath{section, row}; }
    bool isValid() const { return section >= 0 && row >= 0; }
    bool operator==(const IndexPath &o) const { return section == o.section && row == o.row; }
    bool operator!=(const IndexPath &o) const { return !(*this == o); }
    bool operator<(const IndexPath &o) const {
        return section != o.section ? section < o.section : row < o.row;
    }
};

enum class CellSelectionStyle { None, Blue, Gray };
enum class SeparatorStyle { None, SingleLine };
enum class ScrollPosition { None, Top, Middle, Bottom };

// A row of a table. Put subviews into contentView(). A cell made with a reuse identifier goes
// back to its table's pool when it leaves the screen and comes out again through
// dequeueReusableCellWithIdentifier(), after prepareForReuse() (which cancels the picture loads
// of its image views).
class TableViewCell : public View {
    Q_OBJECT
public:
    explicit TableViewCell(const QString &reuseIdentifier = QString(), QWidget *parent = nullptr);

    QString reuseIdentifier() const { return m_reuseIdentifier; }
    QWidget *contentView() const { return m_content; }
    Label *textLabel();
    Label *detailTextLabel();
    ImageView *imageView();
    void setSelectionStyle(CellSelectionStyle style) { m_selectionStyle = style; }
    CellSelectionStyle selectionStyle() const { return m_selectionStyle; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    void setSeparatorVisible(bool visible);
    void setSeparatorColor(const QColor &color);

    virtual void prepareForReuse();

protected:
    void layoutSubviews() override;
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_reuseIdentifier;
    QWidget *m_content = nullptr;
    Label *m_textLabel = nullptr;
    Label *m_detailLabel = nullptr;
    ImageView *m_imageView = nullptr;
    CellSelectionStyle m_selectionStyle = CellSelectionStyle::Blue;
    bool m_selected = false;
    bool m_separator = false;
    QColor m_separatorColor{224, 224, 224};
};

class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(TableView *tv) {
        Q_UNUSED(tv);
        return 1;
    }
    virtual int numberOfRowsInSection(TableView *tv, int section) = 0;
    // The cell for a row; may come from dequeueReusableCellWithIdentifier(). A null cell
    // leaves the row empty.
    virtual TableViewCell *cellForRowAtIndexPath(TableView *tv, const IndexPath &indexPath) = 0;
    virtual QString titleForHeaderInSection(TableView *tv, int section) {
        Q_UNUSED(tv);
        Q_UNUSED(section);
        return {};
    }
};

// Heights below 0 mean "use the table's value".
class TableViewDelegate : public ScrollViewDelegate {
public:
    virtual qreal heightForRowAtIndexPath(TableView *tv, const IndexPath &indexPath) {
        Q_UNUSED(tv);
        Q_UNUSED(indexPath);
        return -1;
    }
    virtual qreal heightForHeaderInSection(TableView *tv, int section) {
        Q_UNUSED(tv);
        Q_UNUSED(section);
        return -1;
    }
    virtual qreal heightForFooterInSection(TableView *tv, int section) {
        Q_UNUSED(tv);
        Q_UNUSED(section);
        return -1;
    }
    // A header view is owned by the table from then on (made again at each reload).
    virtual QWidget *viewForHeaderInSection(TableView *tv, int section) {
        Q_UNUSED(tv);
        Q_UNUSED(section);
        return nullptr;
    }
    virtual QWidget *viewForFooterInSection(TableView *tv, int section) {
        Q_UNUSED(tv);
        Q_UNUSED(section);
        return nullptr;
    }
    virtual void willDisplayCell(TableView *tv, TableViewCell *cell, const IndexPath &indexPath) {
        Q_UNUSED(tv);
        Q_UNUSED(cell);
        Q_UNUSED(indexPath);
    }
    virtual void didSelectRowAtIndexPath(TableView *tv, const IndexPath &indexPath) {
        Q_UNUSED(tv);
        Q_UNUSED(indexPath);
    }
    virtual void didDeselectRowAtIndexPath(TableView *tv, const IndexPath &indexPath) {
        Q_UNUSED(tv);
        Q_UNUSED(indexPath);
    }
};

// A table written for this program: sections of rows with their heights, section header and
// footer views (headers stay at the top while their section scrolls), a table header and footer
// view, cells made only for the rows on screen and reused by identifier. It bounces vertically
// even when its rows do not fill it.
class TableView : public ScrollView {
    Q_OBJECT
public:
    explicit TableView(QWidget *parent = nullptr);
    explicit TableView(const QRectF &frame, QWidget *parent = nullptr);
    ~TableView() override;

    void setDataSource(TableViewDataSource *ds) { m_dataSource = ds; }
    TableViewDataSource *dataSource() const { return m_dataSource.get(); }
    void setDelegate(TableViewDelegate *d);
    TableViewDelegate *delegate() const { return m_tableDelegate.get(); }

    void reloadData();
    // Row changes redraw the table (no row animations here).
    void insertRowsAtIndexPaths(const QList<IndexPath> &, int = 0) { reloadData(); }
    void deleteRowsAtIndexPaths(const QList<IndexPath> &, int = 0) { reloadData(); }
    void reloadRowsAtIndexPaths(const QList<IndexPath> &, int = 0) { reloadData(); }
    void beginUpdates() {}
    void endUpdates() { reloadData(); }

    TableViewCell *dequeueReusableCellWithIdentifier(const QString &identifier);
    // The cell on screen at the index path, or none.
    TableViewCell *cellForRowAtIndexPath(const IndexPath &indexPath) const;
    QList<TableViewCell *> visibleCells() const;
    QList<IndexPath> indexPathsForVisibleRows() const;
    IndexPath indexPathForCell(const TableViewCell *cell) const; // (-1, -1) when not shown
    IndexPath indexPathForRowAtPoint(const QPointF &contentPoint) const;
    QRectF rectForRowAtIndexPath(const IndexPath &indexPath) const;
    QRectF rectForHeaderInSection(int section) const;
    void scrollToRowAtIndexPath(const IndexPath &indexPath, ScrollPosition position, bool animated);

    int numberOfSections() const { return int(m_sections.size()); }
    int numberOfRowsInSection(int section) const;

    void setRowHeight(qreal h) { m_rowHeight = h; }
    qreal rowHeight() const { return m_rowHeight; }
    void setSectionHeaderHeight(qreal h) { m_sectionHeaderHeight = h; }
    void setSectionFooterHeight(qreal h) { m_sectionFooterHeight = h; }
    void setSeparatorStyle(SeparatorStyle s) { m_separatorStyle = s; }
    SeparatorStyle separatorStyle() const { return m_separatorStyle; }
    void setSeparatorColor(const QColor &c) { m_separatorColor = c; }
    // A table whose rows can be chosen is reached by Tab; the arrow keys then move between the
    // rows that take touches (the row is outlined) and Space, Return or Enter chooses one as a
    // tap does.
    void setAllowsSelection(bool allows);
    bool allowsSelection() const { return m_allowsSelection; }
    IndexPath indexPathForSelectedRow() const { return m_selected; }
    void selectRowAtIndexPath(const IndexPath &indexPath, bool animated = false);
    void deselectRowAtIndexPath(const IndexPath &indexPath, bool animated = false);

    // Header and footer views of the whole table (owned by the table; the old one is deleted).
    // A header scrolled wholly out of sight (above the top edge, or under a negative top inset)
    // is out of sight for the keyboard (KeyboardFocus::setOutOfSight) until it shows again.
    void setTableHeaderView(QWidget *view);
    QWidget *tableHeaderView() const { return m_tableHeader; }
    void setTableFooterView(QWidget *view);
    QWidget *tableFooterView() const { return m_tableFooter; }
    void setBackgroundView(QWidget *view);

    void handleTap(const QPointF &contentPos, QWidget *target) override;

protected:
    void contentOffsetChanged() override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Section {
        qreal top = 0;
        qreal headerHeight = 0;
        qreal footerHeight = 0;
        std::vector<qreal> rowTops;
        std::vector<qreal> rowHeights;
        qreal bottom = 0;
        QPointer<QWidget> header;
        QPointer<QWidget> footer;
    };
    void computeLayout();
    void layoutCells();
    void recycle(TableViewCell *cell);
    void placeTableViews();
    void updateHeaderSight();
    // The keyboard's row.
    void chooseRow(const IndexPath &indexPath);
    void updateKeyboardTarget();
    bool rowTakesTouches(const IndexPath &indexPath) const;
    IndexPath rowAfter(const IndexPath &indexPath, int delta) const;
    void moveKeyRow(int delta);
    void markKeyRow();
    WeakDelegate<TableViewDataSource> m_dataSource;
    WeakDelegate<TableViewDelegate> m_tableDelegate;
    std::vector<Section> m_sections;
    QMap<IndexPath, QPointer<TableViewCell>> m_visible;
    QMultiHash<QString, QPointer<TableViewCell>> m_pool;
    QPointer<QWidget> m_tableHeader;
    QPointer<QWidget> m_tableFooter;
    QPointer<QWidget> m_backgroundView;
    qreal m_rowHeight = 44;
    qreal m_sectionHeaderHeight = -1;
    qreal m_sectionFooterHeight = -1;
    SeparatorStyle m_separatorStyle = SeparatorStyle::SingleLine;
    QColor m_separatorColor{224, 224, 224};
    bool m_allowsSelection = true;
    IndexPath m_selected{-1, -1};
    IndexPath m_keyRow{-1, -1};
    bool m_laying = false;
    bool m_loaded = false;
};

} // namespace platform::ui

#pragma once

#include "Platform/ui/TableView.h"
#include "Views/Common/StateView.h"

// A table whose footer loads more rows when the user pulls more than 26 points past the end.
// The owner forwards its scroll callbacks: tableViewDidDragging() while the user drags,
// tableViewDidEndDragging() when the drag ends (2 means: load more now).
class PullToRefreshTableView : public platform::ui::TableView {
    Q_OBJECT
public:
    static constexpr qreal kPullDistance = 26;

    explicit PullToRefreshTableView(const QRectF &frame, QWidget *parent = nullptr);

    StateView *footerView() const { return m_footerView; }
    void tableViewDidDragging();
    int tableViewDidEndDragging();
    // Reloads the rows and tells the footer whether everything is loaded.
    void reloadData(bool allLoaded);
    using platform::ui::TableView::reloadData;
    // The offset a drag must pass to load more.
    qreal loadMoreThreshold() const;

private:
    StateView *m_footerView = nullptr;
};

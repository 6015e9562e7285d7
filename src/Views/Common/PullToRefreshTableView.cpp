/*
 * Drives a load-more footer from the owner's scroll callbacks. While the user drags, it switches
 * the footer between Normal and ReleaseToLoadMore. On release it may switch the footer to Loading,
 * and reloadData sets it to Normal or AllLoaded.
 */
#include "Views/Common/PullToRefreshTableView.h"

using namespace platform::ui;

PullToRefreshTableView::PullToRefreshTableView(const QRectF &frame, QWidget *parent)
    : TableView(frame, parent) {
    setObjectName(QStringLiteral("PullToRefreshTableView"));
    m_footerView = new StateView(QRectF(0, 0, frame.width(), StateView::kHeight), 1);
    setTableFooterView(m_footerView);
}

qreal PullToRefreshTableView::loadMoreThreshold() const {
    const qreal contentHeight = contentSize().height();
    const qreal tableHeight = frame().height();
    // The threshold is the largest scroll offset plus 26. Content 1000 high in a 400-high table
    // gives 626; content shorter than the table gives just 26.
    return contentHeight > tableHeight ? contentHeight - tableHeight + kPullDistance
                                       : kPullDistance;
}

void PullToRefreshTableView::tableViewDidDragging() {
    const int state = m_footerView->currentState();
    if (state == StateView::Loading || state == StateView::AllLoaded)
        return;
    m_footerView->changeState(contentOffset().y() > loadMoreThreshold()
                                  ? StateView::ReleaseToLoadMore
                                  : StateView::Normal);
}

int PullToRefreshTableView::tableViewDidEndDragging() {
    const int state = m_footerView->currentState();
    if (state == StateView::Loading)
        return 0;
    // Returns StateView::Loading (2) once per load. Releases during loading return 0, and an
    // AllLoaded footer never starts a load.
    if (contentOffset().y() > loadMoreThreshold() && state != StateView::AllLoaded) {
        m_footerView->changeState(StateView::Loading);
        return StateView::Loading;
    }
    return 0;
}

void PullToRefreshTableView::reloadData(bool allLoaded) {
    TableView::reloadData();
    setContentInset(QMarginsF());
    m_footerView->changeState(allLoaded ? StateView::AllLoaded : StateView::Normal);
    m_footerView->updateTimeLabel();
}

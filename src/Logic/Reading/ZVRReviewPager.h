#pragma once

#include "Models/Requests/ZVRBookReviewRequest.h"
#include "Services/ZVRServiceDelegate.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class ZVRBookReview;
class ZVRBookReviewService;

// A book's reviews, page by page, as the review screen and the end-of-book panel list them.
//
// The first page asks for `start` 0 and `firstPageSize` reviews; later pages for `start` = the
// number of reviews shown + 1 and `laterPageSize`. A later page is asked for when a drag ends
// with the content scrolled past its end, no later page is loading, the total is known and
// fewer reviews are shown than the total. Each query uses a new review service, released once
// its answer has been handled. A failed query shows the server's message (alterErrorMessage)
// and ends the loading state as a page does.
class ZVRReviewPager : public QObject, public ZVRServiceDelegate<ZVRBookReviewRequest> {
    Q_OBJECT
public:
    static inline const QString kMoreText = QStringLiteral("上拉显示更多");

    ZVRReviewPager(qint64 bookId, int firstPageSize, int laterPageSize, QObject *parent = nullptr);
    ~ZVRReviewPager() override;

    // Sends the first query.
    void loadFirstPage();
    // A drag ended with the content at `contentOffsetY` of `contentHeight`, in a table
    // `tableHeight` high: asks for the next page when the rules above allow it. True when it did.
    bool dragEnded(double contentOffsetY, double contentHeight, double tableHeight);

    qint64 bookId() const { return m_bookId; }
    const QList<std::shared_ptr<ZVRBookReview>> &reviews() const { return m_reviews; }
    int total() const { return m_total; }
    // A later page is loading (the footer's spinner).
    bool isLoadingMore() const { return m_loading; }
    // A query is on its way (any page).
    bool isQueryRunning() const { return m_service != nullptr; }
    // Whether the footer offers more ("上拉显示更多").
    bool showsMoreFooter() const;
    // The queries sent so far, as (start, page size).
    const QList<QPair<int, int>> &queries() const { return m_queries; }

    void requestDidSuccess(const std::shared_ptr<ZVRBookReviewRequest> &reply) override;
    void requestDidFailed(const std::shared_ptr<ZVRBookReviewRequest> &reply) override;

Q_SIGNALS:
    // The list, the total or the loading state changed: the table reloads.
    void changed();
    // A query failed (after its message was shown).
    void failed();

private:
    void send(int start, int size);
    void endLoading();

    qint64 m_bookId = 0;
    int m_firstSize = 0;
    int m_laterSize = 0;
    int m_pageSize = 0;
    QList<std::shared_ptr<ZVRBookReview>> m_reviews;
    int m_total = 0;
    bool m_loading = false;
    std::unique_ptr<ZVRBookReviewService> m_service;
    QList<QPair<int, int>> m_queries;
};

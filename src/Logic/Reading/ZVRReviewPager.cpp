#include "Logic/Reading/ZVRReviewPager.h"

#include "Models/Requests/ZVRBookReviewRequest.h"
#include "Models/ZVRBookReview.h"
#include "Services/ZVRBookReviewService.h"
#include "Utils/ZVRCommon.h"

ZVRReviewPager::ZVRReviewPager(qint64 bookId, int firstPageSize, int laterPageSize, QObject *parent)
    : QObject(parent), m_bookId(bookId), m_firstSize(firstPageSize), m_laterSize(laterPageSize),
      m_pageSize(firstPageSize) {}

ZVRReviewPager::~ZVRReviewPager() = default;

void ZVRReviewPager::loadFirstPage() {
    m_reviews.clear();
    m_total = 0;
    m_loading = false;
    m_pageSize = m_firstSize;
    send(0, m_pageSize);
}

bool ZVRReviewPager::dragEnded(double contentOffsetY, double contentHeight, double tableHeight) {
    if (!(contentOffsetY > contentHeight - tableHeight))
        return false;
    if (m_loading || m_total <= 0 || m_reviews.size() >= m_total)
        return false;
    m_loading = true;
    Q_EMIT changed();
    send(int(m_reviews.size()) + 1, m_pageSize);
    return true;
}

bool ZVRReviewPager::showsMoreFooter() const {
    return !m_loading && m_reviews.size() < m_total;
}

void ZVRReviewPager::send(int start, int size) {
    auto query = std::make_shared<ZVRBookReviewRequest>();
    query->bookId = m_bookId;
    query->start = start;
    query->maximumSize = size;
    m_queries.append({start, size});
    // A new service for every query; one still on its way is dropped with its answer.
    m_service = std::make_unique<ZVRBookReviewService>();
    m_service->setDelegate(this);
    m_service->getBookReview(query);
}

void ZVRReviewPager::requestDidSuccess(const std::shared_ptr<ZVRBookReviewRequest> &page) {
    // The service goes once its answer is handled (from the event loop: it is answering now).
    if (m_service)
        m_service.release()->deleteLater();
    if (!page)
        return;
    // After the first page every page has the later size.
    m_pageSize = m_laterSize;
    m_total = page->total;
    m_reviews.append(page->bookReviewList);
    endLoading();
}

void ZVRReviewPager::requestDidFailed(const std::shared_ptr<ZVRBookReviewRequest> &reply) {
    if (m_service)
        m_service.release()->deleteLater();
    if (reply)
        ZVRCommon::alterErrorMessage(*reply);
    endLoading();
    Q_EMIT failed();
}

void ZVRReviewPager::endLoading() {
    m_loading = false;
    Q_EMIT changed();
}

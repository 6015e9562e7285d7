/*
 * Loads one topic's book list page by page through a book list service and tells the view what
 * changed through signals. initDataAndView resets the shared request to start 1 and sends the
 * first page. scrollViewDidEndDragging moves the request's start to one past the books already
 * held and sends the next page. Each send drops any running service first, so only one reply is
 * awaited at a time. The delegate callbacks append the page, record the total and end the loading
 * state.
 */
#include "Logic/Store/ZVRSubSpecialModel.h"

#include "Models/Requests/ZVRBookListRequest.h"
#include "Services/ZVRBookListService.h"
#include "Utils/ZVRCommon.h"

ZVRSubSpecialModel::ZVRSubSpecialModel(QObject *parent) : QObject(parent) {}

ZVRSubSpecialModel::~ZVRSubSpecialModel() {
    // Detaches any running service so that its reply cannot reach a model that is being destroyed.
    endQuery();
}

void ZVRSubSpecialModel::initDataAndView() {
    if (!m_request)
        m_request = std::make_shared<ZVRBookListRequest>();
    // The start is 1-based, so the first page asks for books 1 to kPageSize.
    m_request->sid = m_sid;
    m_request->start = 1;
    m_request->rows = kPageSize;
    m_books.clear();
    m_total.reset();
    // Read before the reset, so the footer is told to stop only when it was spinning.
    const bool wasLoadingMore = m_loadingMore;
    m_loadingMore = false;
    emit booksChanged();
    if (wasLoadingMore)
        emit loadingMoreChanged(false);
    send();
    // Emitted after send(), so isLoadingFirstPage() already reads true here: a service is held and
    // no next page is loading.
    emit firstPageLoadingChanged(true);
}

void ZVRSubSpecialModel::send() {
    // Clearing the old delegate means a late answer to the replaced query is ignored.
    endQuery();
    m_service = new ZVRBookListService(this);
    m_service->setDelegate(this);
    m_service->setN(2);
    m_service->getSpecialBookList(m_request);
}

void ZVRSubSpecialModel::endQuery() {
    if (!m_service)
        return;
    m_service->setDelegate(nullptr);
    m_service->deleteLater(); // may be inside its own answer
    m_service = nullptr;
}

bool ZVRSubSpecialModel::hasMore() const {
    // Without a known total there is never a next page. With a total of 23, holding 20 books gives
    // true and holding 23 gives false.
    return m_total && m_books.size() < *m_total;
}

std::shared_ptr<ZVRBook> ZVRSubSpecialModel::bookAt(int row) const {
    return row >= 0 && row < m_books.size() ? m_books.at(row) : nullptr;
}

qreal ZVRSubSpecialModel::topInsetForOffset(qreal offsetY, qreal current) {
    if (offsetY < 0)
        return current;
    return offsetY <= kInsetLimit ? -offsetY : -kInsetLimit;
}

bool ZVRSubSpecialModel::scrollViewDidEndDragging(qreal offsetY, qreal contentHeight,
                                                  qreal tableHeight) {
    // A held service means a page is still on its way, whether it is the first or a later one, so
    // no second request starts.
    if (m_loadingMore || m_service || !m_request)
        return false;
    // Past the end means the offset exceeds the content height minus the table height. Content
    // 1000 high in a table 600 high needs an offset above 400.
    if (!(offsetY > contentHeight - tableHeight) || !hasMore())
        return false;
    m_loadingMore = true;
    // With 20 books held, the next page starts at 21. A failed page leaves the count unchanged, so
    // the next drag asks for the same place again.
    m_request->start = int(m_books.size()) + 1;
    emit loadingMoreChanged(true);
    send();
    return true;
}

void ZVRSubSpecialModel::requestDidSuccess(const std::shared_ptr<ZVRBookListRequest> &list) {
    // A reply that comes while no next page is loading answers the first page.
    const bool first = !m_loadingMore;
    endQuery();
    // Each reply's total replaces the previous one. A reply with no list appends nothing.
    m_total = list->total;
    m_books += list->bookList.value_or(BookList());
    if (first)
        emit firstPageLoadingChanged(false);
    emit booksChanged();
    loadDataEnd();
}

void ZVRSubSpecialModel::requestDidFailed(const std::shared_ptr<ZVRBookListRequest> &reply) {
    const bool first = !m_loadingMore;
    endQuery();
    if (first)
        emit firstPageLoadingChanged(false);
    ZVRCommon::alterErrorMessage(*reply);
    // The books loaded so far stay; the loading ends so that a later drag asks again.
    loadDataEnd();
}

void ZVRSubSpecialModel::loadDataEnd() {
    // Emitted after a first page too, where m_loadingMore was already false, so listeners can
    // re-read hasMore().
    m_loadingMore = false;
    emit loadingMoreChanged(false);
}

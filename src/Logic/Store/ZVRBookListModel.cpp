/*
 * Keeps a paged list of store books of one kind, chosen by m_n: 1 and 2 a list by sid, 3 the
 * "特价图书" books, 4 the free books, any other value a search. start() and each "updateStore"
 * notification check the network and, when online, reload from the first entry. A drag past the
 * end asks for the next page. One query runs at a time, and each answer appends its books and
 * stores the total.
 */
#include "Logic/Store/ZVRBookListModel.h"

#include "Models/Requests/ZVRBookListRequest.h"
#include "Platform/NotificationCenter.h"
#include "Services/ZVRBookListService.h"
#include "Utils/ZVRCheckNetwork.h"
#include "Utils/ZVRCommon.h"

ZVRBookListModel::ZVRBookListModel(QObject *parent)
    : QObject(parent), m_request(std::make_shared<ZVRBookListRequest>()) {}

// The observer and the running query's delegate both point at this object, so both are removed
// before it goes.
ZVRBookListModel::~ZVRBookListModel() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    endQuery();
}

QString ZVRBookListModel::title() const {
    switch (m_n) {
    case 1:
        return m_name0;
    case 2:
        return m_name1;
    case 3:
        return QStringLiteral("特价图书");
    case 4:
        return QStringLiteral("免费图书");
    default:
        return QStringLiteral("搜索图书");
    }
}

void ZVRBookListModel::start() {
    // The observer is added on the first call only; later calls just check the network again.
    if (!m_started) {
        m_started = true;
        platform::NotificationCenter::defaultCenter().addObserver(
            this, QStringLiteral("updateStore"),
            [this](const platform::Notification &) { updateUIWithNetWorkState(); });
    }
    updateUIWithNetWorkState();
}

void ZVRBookListModel::updateUIWithNetWorkState() {
    // Network status 0 counts as offline; the books shown stay and nothing is asked.
    const bool offline = ZVRCheckNetwork::curNetworkStatus() == 0;
    if (offline != m_offline) {
        m_offline = offline;
        emit offlineChanged(offline);
    }
    if (!offline)
        initDataAndView();
}

void ZVRBookListModel::initDataAndView() {
    // Fields of the kind; `start` back to the first entry.
    auto &r = *m_request;
    // Entries are counted from 1.
    r.start = 1;
    if (m_n == 1 || m_n == 2) {
        r.sid = m_sid;
        r.rows = kPageSize;
    } else {
        r.maximumSize = kPageSize;
        // The request type is 2 for the special-price list, 4 for the free list and 0 for a
        // search.
        r.type = m_n == 3 ? 2 : m_n == 4 ? 4 : 0;
        if (m_n != 3 && m_n != 4)
            r.searchKey = m_searchwords.isNull() ? QString(QLatin1String("")) : m_searchwords;
    }
    m_books.clear();
    // With no total, hasMore() is false until the first answer arrives.
    m_total.reset();
    const bool wasLoadingMore = m_loadingMore;
    m_loadingMore = false;
    emit booksChanged();
    if (wasLoadingMore)
        emit loadingMoreChanged(false);
    send();
    emit firstPageLoadingChanged(true);
}

void ZVRBookListModel::send() {
    endQuery(); // a query still running is replaced; its answer goes nowhere
    m_service = new ZVRBookListService(this);
    m_service->setDelegate(this);
    if (m_n == 1 || m_n == 2) {
        m_service->setN(2);
        m_service->getSpecialBookList(m_request);
    } else {
        m_service->getBookList(m_request);
    }
}

void ZVRBookListModel::endQuery() {
    if (!m_service)
        return;
    // The delegate is cleared first, so an answer arriving after deleteLater reaches no one.
    m_service->setDelegate(nullptr);
    m_service->deleteLater();
    m_service = nullptr;
}

bool ZVRBookListModel::hasMore() const {
    return m_total && m_books.size() < *m_total;
}

std::shared_ptr<ZVRBook> ZVRBookListModel::bookAt(int row) const {
    return row >= 0 && row < m_books.size() ? m_books.at(row) : nullptr;
}

bool ZVRBookListModel::scrollViewDidEndDragging(qreal offsetY, qreal contentHeight,
                                                qreal tableHeight) {
    // No second page is asked while a query runs, a page is loading or the device is offline.
    if (m_loadingMore || m_service || m_offline)
        return false;
    // This is true only when dragged past the bottom, e.g. content 1000 and table 600 need an
    // offset above 400.
    if (!(offsetY > contentHeight - tableHeight) || !hasMore())
        return false;
    m_loadingMore = true;
    // With 20 books loaded, the next page starts at entry 21.
    m_request->start = int(m_books.size()) + 1;
    emit loadingMoreChanged(true);
    send();
    return true;
}

void ZVRBookListModel::requestDidSuccess(const std::shared_ptr<ZVRBookListRequest> &list) {
    // This is read before endQuery; it tells whether this answer is the first page.
    const bool first = !m_loadingMore;
    endQuery();
    m_total = list->total;
    // An answer without a list adds no books but still sets the total.
    m_books += list->bookList.value_or(BookList());
    if (first)
        emit firstPageLoadingChanged(false);
    emit booksChanged();
    loadDataEnd();
}

void ZVRBookListModel::requestDidFailed(const std::shared_ptr<ZVRBookListRequest> &reply) {
    const bool first = !m_loadingMore;
    endQuery();
    if (first)
        emit firstPageLoadingChanged(false);
    ZVRCommon::alterErrorMessage(*reply);
    // The books loaded so far stay; the loading ends so that a later drag asks again.
    loadDataEnd();
}

void ZVRBookListModel::loadDataEnd() {
    m_loadingMore = false;
    emit loadingMoreChanged(false);
}

/*
 * Drives the search screen. m_n picks whether the rows come from the hot keywords or from the
 * books found. ask() replaces any running query with a new ZVRBookListService that asks either for
 * the keywords or for a book page with m_request. Every answer goes through requestDidSuccess,
 * which replaces the keywords and the total, and either replaces or appends the books depending on
 * m_isMoreData. m_loadingMore tracks a running next page, or a keyword reload started by cancel(),
 * while the footer spins; loadDataEnd() clears it.
 */
#include "Logic/Store/ZVRSearchModel.h"

#include "Models/Requests/ZVRBookListRequest.h"
#include "Services/ZVRBookListService.h"
#include "Utils/ZVRCommon.h"

QRectF ZVRSearchModel::searchBarFrame(bool keyboardShown) {
    return QRectF(0, keyboardShown ? 0 : 44, 320, 40);
}

QRectF ZVRSearchModel::tableFrame(bool keyboardShown, qreal viewHeight, qreal bottom) {
    const qreal top = keyboardShown ? 40 : 84;
    // The height never goes below zero. For example, view 480, bottom 49, keyboard hidden: 480 −
    // 84 − 49 = 347.
    return QRectF(0, top, 320, qMax<qreal>(0, viewHeight - top - bottom));
}

ZVRSearchModel::ZVRSearchModel(QObject *parent) : QObject(parent) {}

ZVRSearchModel::~ZVRSearchModel() {
    endQuery();
}

void ZVRSearchModel::start() {
    // The keywords already held are kept until the answer replaces them.
    m_request = std::make_shared<ZVRBookListRequest>();
    m_books.clear();
    m_isMoreData = false;
    m_n = kKeywords;
    emit reloaded();
    ask(true);
}

bool ZVRSearchModel::noWebService() {
    return !ZVRCommon::hasWebService();
}

void ZVRSearchModel::search(const QString &text) {
    if (noWebService())
        return; // the page says why: there is nothing to search
    m_isMoreData = false;
    m_books.clear();
    m_total.reset();
    m_request = std::make_shared<ZVRBookListRequest>();
    m_request->type = 0;
    m_request->start = 1;
    m_request->maximumSize = kPageSize;
    // A null text becomes an empty string, so searchKey is never null.
    m_request->searchKey = text.isNull() ? QString(QLatin1String("")) : text;
    m_n = kResults;
    const bool wasLoadingMore = m_loadingMore;
    m_loadingMore = false;
    // A next page that was loading is ended with its signal so the footer stops; ask() below drops
    // its query.
    if (wasLoadingMore)
        emit loadingMoreChanged(false);
    emit reloaded();
    ask(false);
}

void ZVRSearchModel::cancel() {
    m_n = kKeywords;
    // The notice speaks of the search that was cancelled; the keywords take its place.
    setNoResult(false);
    // While a page is loading, its query keeps running and no keyword query is sent; otherwise the
    // keyword answer is treated as more data, so the results shown stay and the notice is not
    // touched.
    if (!m_loadingMore) {
        m_isMoreData = true;
        m_loadingMore = true;
        if (!m_request)
            m_request = std::make_shared<ZVRBookListRequest>();
        m_request->start = int(m_books.size()) + 1;
        emit loadingMoreChanged(true);
        ask(true);
    }
    emit reloaded();
}

bool ZVRSearchModel::reloadKeywordsIfMissing() {
    if (m_n != kKeywords || !m_keywords.isEmpty() || m_service || noWebService())
        return false;
    start();
    return true;
}

void ZVRSearchModel::ask(bool keywords) {
    endQuery(); // a query still running is replaced; its answer goes nowhere
    if (noWebService()) {
        // Nothing to ask: a loading started for it ends at once.
        if (m_loadingMore)
            loadDataEnd();
        return;
    }
    m_service = new ZVRBookListService(this);
    m_service->setDelegate(this);
    if (keywords)
        m_service->getSearchKeywords(m_request);
    else
        m_service->getBookList(m_request);
}

void ZVRSearchModel::endQuery() {
    if (!m_service)
        return;
    m_service->setDelegate(nullptr);
    m_service->deleteLater(); // may be inside its own answer
    m_service = nullptr;
}

bool ZVRSearchModel::hasMore() const {
    // Without a total there is never more. For example, a total of 20 with 9 shown gives true.
    return m_total && m_books.size() < *m_total;
}

int ZVRSearchModel::rowCount() const {
    return int(m_n == kKeywords ? m_keywords.size() : m_books.size());
}

QString ZVRSearchModel::keywordAt(int row) const {
    return row >= 0 && row < m_keywords.size() ? m_keywords.at(row) : QString();
}

std::shared_ptr<ZVRBook> ZVRSearchModel::bookAt(int row) const {
    return row >= 0 && row < m_books.size() ? m_books.at(row) : nullptr;
}

bool ZVRSearchModel::scrollViewDidEndDragging(qreal offsetY, qreal contentHeight,
                                              qreal tableHeight) {
    if (m_n != kResults || m_loadingMore || m_service || !m_request)
        return false;
    // For example, content 1080 and table 347 need an offset above 733.
    if (!(offsetY > contentHeight - tableHeight) || !hasMore())
        return false;
    m_isMoreData = true;
    m_loadingMore = true;
    // Starts are 1-based, so with 9 books the next page starts at 10.
    m_request->start = int(m_books.size()) + 1;
    emit loadingMoreChanged(true);
    ask(false);
    return true;
}

void ZVRSearchModel::setNoResult(bool shown) {
    // Emits only on a change.
    if (m_noResult == shown)
        return;
    m_noResult = shown;
    emit noResultChanged(shown);
}

void ZVRSearchModel::requestDidSuccess(const std::shared_ptr<ZVRBookListRequest> &list) {
    endQuery();
    // Every answer replaces the keywords, a results page included; one without keywords empties
    // them.
    m_keywords = list->keywordsArray.value_or(QStringList());
    m_total = list->total;
    const BookList books = list->bookList.value_or(BookList());
    if (!m_isMoreData) {
        m_books.clear();
        // A fresh answer replaces the results and shows the notice only when both the books and
        // the keywords are empty; a next page appends and leaves the notice as it was.
        setNoResult(books.isEmpty() && m_keywords.isEmpty());
    }
    m_books += books;
    emit reloaded();
    loadDataEnd();
}

void ZVRSearchModel::requestDidFailed(const std::shared_ptr<ZVRBookListRequest> &reply) {
    endQuery();
    // The notice is hidden so it does not sit beside the error message.
    setNoResult(false);
    ZVRCommon::alterErrorMessage(*reply);
    // The loading ends, so that a later drag past the end asks again.
    loadDataEnd();
}

void ZVRSearchModel::loadDataEnd() {
    m_loadingMore = false;
    emit loadingMoreChanged(false);
}

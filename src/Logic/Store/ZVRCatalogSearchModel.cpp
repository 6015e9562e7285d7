/*
 * Holds one type-1 search over a category as a growing list: doSearch() resets it and asks the
 * first page, later pages come from drags or keys through askNextPage(), and each reply appends
 * its books and records the total that hasMore() compares against. One ZVRBookListService runs at
 * a time; a new send drops the previous one.
 */
#include "Logic/Store/ZVRCatalogSearchModel.h"

#include "Models/ZVRBook.h"
#include "Services/ZVRBookListService.h"
#include "Utils/ZVRCommon.h"

ZVRCatalogSearchModel::ZVRCatalogSearchModel(QObject *parent)
    : QObject(parent), m_request(std::make_shared<ZVRBookListRequest>()) {
    // Type 1 and nine per page stay fixed; only the words, the category and the start change.
    m_request->type = 1;
    m_request->start = 1;
    m_request->maximumSize = kPageSize;
}

ZVRCatalogSearchModel::~ZVRCatalogSearchModel() {
    endQuery();
}

void ZVRCatalogSearchModel::doSearch(const QString &text, int catalogId) {
    m_books.clear();
    m_total.reset();
    m_loadingMore = false;
    // The view is emptied at once, before the first page's answer.
    emit booksChanged();
    // The words travel as a JSON value of the request body, exactly as typed.
    m_request->searchKey = text.isNull() ? QString(QLatin1String("")) : text;
    m_request->catalogId = catalogId;
    // A new search starts at the first result, whatever page the last one reached.
    m_request->start = 1;
    send();
}

void ZVRCatalogSearchModel::cancel() {
    endQuery();
    if (m_loadingMore)
        loadDataEnd();
}

bool ZVRCatalogSearchModel::scrollViewDidEndDragging(qreal offsetY, qreal contentHeight,
                                                     qreal frameHeight) {
    // Example: content 900 high in a frame 600 high asks only for offsets above 300.
    if (!(offsetY > contentHeight - frameHeight))
        return false;
    return askNextPage();
}

bool ZVRCatalogSearchModel::loadMoreByKeys() {
    return askNextPage();
}

bool ZVRCatalogSearchModel::askNextPage() {
    // A first page still in flight blocks paging too, and with no total yet there is nothing more
    // to ask.
    if (m_loadingMore || m_service || !hasMore())
        return false;
    m_loadingMore = true;
    // The next page starts after the books held, e.g. 9 held gives start 10.
    m_request->start = int(m_books.size()) + 1;
    emit loadingMoreChanged(true);
    send();
    return true;
}

void ZVRCatalogSearchModel::send() {
    endQuery();
    m_service = new ZVRBookListService(this);
    m_service->setDelegate(this);
    m_service->getBookList(m_request);
}

void ZVRCatalogSearchModel::endQuery() {
    if (!m_service)
        return;
    m_service->setDelegate(nullptr);
    m_service->deleteLater();
    m_service = nullptr;
}

void ZVRCatalogSearchModel::requestDidSuccess(const std::shared_ptr<ZVRBookListRequest> &reply) {
    endQuery();
    m_total = reply->total;
    emit finishedSearch();
    m_books += reply->bookList.value_or(BookList());
    emit booksChanged();
    loadDataEnd();
}

void ZVRCatalogSearchModel::requestDidFailed(const std::shared_ptr<ZVRBookListRequest> &reply) {
    endQuery();
    ZVRCommon::alterErrorMessage(*reply);
    // The loading ends so that a later drag asks again.
    loadDataEnd();
}

// Every reply, good or failed, ends here, so a later drag or key can ask again.
void ZVRCatalogSearchModel::loadDataEnd() {
    m_loadingMore = false;
    emit loadingMoreChanged(false);
}

/*
 * Pages through one category's books nine at a time, with search inside it, and supplies the grid
 * arithmetic its screen uses. A single request object is edited in place and sent by send(), which
 * first drops any query still running; each reply decides from m_loadingMore whether it starts the
 * list or extends it. The list and total seen without search words are backed up on each such
 * reply, so cancelling a search restores them, and a first-page search that finds nothing asks the
 * results panel.
 */
#include "Logic/Store/ZVRSubCatalogModel.h"

#include "Logic/Store/ZVRCatalogSearchModel.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRCatalog.h"
#include "Services/ZVRBookListService.h"
#include "Utils/ZVRCommon.h"

#include <cmath>

int ZVRCatalogGrid::rowCount(qsizetype count, int columns) {
    if (count <= 0 || columns <= 0)
        return 0;
    // Rounds up: 7 books in 3 columns are 2 + 1 = 3 rows; no books, or no columns, give 0.
    return int(count / columns + (count % columns != 0 ? 1 : 0));
}

int ZVRCatalogGrid::bookIndex(qsizetype count, int row, int slot, int columns) {
    if (row < 0 || slot < 0 || slot >= columns)
        return -1;
    const qsizetype index = qsizetype(row) * columns + slot;
    // Row 2, slot 1 is index 7, which for 7 books is past the end and gives -1.
    return index < count ? int(index) : -1;
}

QRectF ZVRCatalogGrid::tileFrame(int columns, int index, const QSizeF &cellSize) {
    const qreal width = cellSize.width() - 28;
    if (columns > 1) {
        // Tiles share the width left after 14-point sides and 16-point gaps, rounded down: a 320
        // cell gives floor((292 - 32) / 3) = 86, so tile 2 starts at 14 + 86 + 16 = 116.
        const qreal w = std::floor((width - 16 * (columns - 1)) / columns);
        return QRectF(14 + (index - 1) * (w + 16), 16, w, std::floor(cellSize.height() - 16));
    }
    return QRectF(14, 16, width, cellSize.height() - 16);
}

ZVRCatalogGrid::KeyMove ZVRCatalogGrid::keyMove(int key, int index, qsizetype count,
                                                int rowsInSight, int columns) {
    KeyMove move;
    if (count <= 0 || columns <= 0 || index < 0 || index >= count)
        return move;
    const int last = int(count - 1);
    // Dividing both indices by the column count compares rows: with 8 books, index 6 and last 7
    // are both row 2.
    const bool onLastRow = index / columns == last / columns;
    const int page = qMax(1, rowsInSight) * columns;
    switch (key) {
    case Qt::Key_Up:
        move.to = index >= columns ? index - columns : index;
        break;
    case Qt::Key_PageUp:
        // Going back a page never leaves the column: index 4 with a 6-book page stops at 4 % 3 = 1
        // rather than going negative.
        move.to = qMax(index % columns, index - page);
        break;
    case Qt::Key_Home:
        move.to = 0;
        break;
    case Qt::Key_Down:
        // Moving from a fuller row into a shorter last row lands on the last book: index 5 of 7
        // goes to min(8, 6) = 6.
        move.to = onLastRow ? index : qMin(index + columns, last);
        move.pastTheEnd = onLastRow;
        break;
    case Qt::Key_PageDown:
        move.to = onLastRow ? index : qMin(index + page, last);
        move.pastTheEnd = onLastRow;
        break;
    case Qt::Key_End:
        move.to = last;
        move.pastTheEnd = onLastRow;
        break;
    default:
        break;
    }
    return move;
}

ZVRSubCatalogModel::ZVRSubCatalogModel(QObject *parent)
    : QObject(parent), m_request(std::make_shared<ZVRBookListRequest>()) {}

ZVRSubCatalogModel::~ZVRSubCatalogModel() {
    endQuery();
}

QString ZVRSubCatalogModel::title() const {
    return m_catalog ? m_catalog->title : QString();
}

int ZVRSubCatalogModel::catalogId() const {
    return m_catalog ? m_catalog->catalogId : 0;
}

QString ZVRSubCatalogModel::noResultText() const {
    return QStringLiteral("在“%1”中没有搜索到相关结果...").arg(title());
}

void ZVRSubCatalogModel::initDataAndView() {
    m_request->type = 0;
    // Type 0 with the category's id, from book 1; the list and total are cleared and announced
    // before the query goes out.
    m_request->catalogId = catalogId();
    m_request->maximumSize = kPageSize;
    m_request->start = 1;
    m_books.clear();
    m_total.reset();
    emit booksChanged();
    queryBookList();
}

void ZVRSubCatalogModel::queryBookList() {
    setWaiting(true);
    send();
}

void ZVRSubCatalogModel::send() {
    endQuery(); // a query still running is replaced; its answer goes nowhere
    m_service = new ZVRBookListService(this);
    m_service->setDelegate(this);
    m_service->getBookList(m_request);
}

void ZVRSubCatalogModel::endQuery() {
    if (!m_service)
        return;
    m_service->setDelegate(nullptr);
    m_service->deleteLater(); // may be inside its own answer
    m_service = nullptr;
}

void ZVRSubCatalogModel::setHeader(Header header) {
    m_header = header;
    emit headerChanged(header);
}

void ZVRSubCatalogModel::setWaiting(bool waiting) {
    if (m_waiting == waiting)
        return;
    m_waiting = waiting;
    emit waitingChanged(waiting);
}

void ZVRSubCatalogModel::setPanelShown(bool shown) {
    if (m_panelShown == shown)
        return;
    m_panelShown = shown;
    emit panelShownChanged(shown);
}

void ZVRSubCatalogModel::searchBarSearchButtonClicked(const QString &words) {
    m_searchText = words;
    // Clearing m_loadingMore makes the reply a first page, even when it replaces a next-page query
    // still on its way.
    m_loadingMore = false;
    // The words travel as a JSON value of the request body, exactly as typed; the request
    // keeps type 0 and the category.
    m_request->searchKey = words.isNull() ? QString(QLatin1String("")) : words;
    m_request->start = 1;
    // A new search takes the last one's results panel away until it needs it again.
    if (m_panel)
        m_panel->cancel();
    setPanelShown(false);
    setWaiting(true);
    m_loading = true;
    send();
    emit searchBarReset(false);
}

void ZVRSubCatalogModel::searchBarCancelButtonClicked() {
    setPanelShown(false);
    if (m_panel)
        m_panel->cancel();
    // A search still on its way is dropped: its answer must not replace the list restored here.
    endQuery();
    setWaiting(false);
    m_searchText.clear();
    m_request->searchKey = QString();
    m_request->start = 1;
    // The backups hold the list and total from the last reply without search words, so the list
    // from before the search returns.
    m_total = m_backupTotal;
    m_books = m_backupBooks;
    setHeader(Header::SearchBar);
    emit booksChanged();
    loadDataEnd();
    m_topInset = kHiddenSearchInset;
    emit topInsetChanged(m_topInset);
    emit searchBarReset(true);
}

bool ZVRSubCatalogModel::scrollViewDidEndDragging(qreal offsetY, qreal contentHeight,
                                                  qreal frameHeight) {
    // The reveal happens only while the bar is hidden and the category has books (a header).
    if (offsetY < kRevealOffset && m_topInset != 0 && m_header != Header::None) {
        m_topInset = 0;
        emit topInsetChanged(m_topInset);
    }
    // Past the end means the offset goes beyond the last full screen: content 900 in a 500 frame
    // needs an offset above 400.
    if (!(offsetY > contentHeight - frameHeight))
        return false;
    return askNextPage();
}

bool ZVRSubCatalogModel::loadMoreByKeys() {
    return askNextPage();
}

bool ZVRSubCatalogModel::askNextPage() {
    // No page is loading (a query of any kind on its way counts), the total is known and
    // fewer books are held.
    if (m_loading || m_loadingMore || m_service || !hasMore())
        return false;
    loadDataBegin();
    return true;
}

void ZVRSubCatalogModel::loadDataBegin() {
    m_loading = true;
    m_loadingMore = true;
    emit loadingMoreChanged(true);
    // The next page starts after the books held: with 9 books it asks from 10.
    m_request->start = int(m_books.size()) + 1;
    send();
}

void ZVRSubCatalogModel::loadDataEnd() {
    m_loading = false;
    m_loadingMore = false;
    emit loadingMoreChanged(false);
}

void ZVRSubCatalogModel::requestDidSuccess(const std::shared_ptr<ZVRBookListRequest> &reply) {
    endQuery();
    setWaiting(false);
    m_total = reply->total;
    // m_loadingMore is set only by loadDataBegin, so any other query's reply starts the list.
    const bool firstPage = !m_loadingMore;
    const BookList found = reply->bookList.value_or(BookList());
    if (firstPage) {
        if (!found.isEmpty()) {
            m_books.clear();
            setHeader(Header::SearchBar);
        } else if (m_searchText.isEmpty()) {
            setHeader(Header::None);
        } else {
            // The list shown before the search stays under the notice.
            setHeader(Header::SearchBarNoResult);
        }
    }
    m_books += found;
    emit booksChanged();
    // Only replies without search words refresh the backups, so a search's results never become
    // what cancel restores.
    if (m_searchText.isEmpty()) {
        m_backupBooks = m_books;
        m_backupTotal = m_total;
    }
    loadDataEnd();
    if (firstPage && !m_searchText.isEmpty() && found.isEmpty()) {
        // The panel is made and connected once, then reused by later searches.
        if (!m_panel) {
            m_panel = new ZVRCatalogSearchModel(this);
            connect(m_panel, &ZVRCatalogSearchModel::finishedSearch, this,
                    &ZVRSubCatalogModel::finishedSearch);
        }
        m_panel->doSearch(m_request->searchKey, catalogId());
    }
}

void ZVRSubCatalogModel::requestDidFailed(const std::shared_ptr<ZVRBookListRequest> &reply) {
    endQuery();
    setWaiting(false);
    ZVRCommon::alterErrorMessage(*reply);
    // The loading ends with the failure, so that a later drag asks again.
    loadDataEnd();
}

void ZVRSubCatalogModel::finishedSearch() {
    // Only a search still standing shows its panel, and only when it found something.
    if (m_panel && !m_searchText.isEmpty() && m_panel->mTotal().value_or(0) > 0)
        setPanelShown(true);
}

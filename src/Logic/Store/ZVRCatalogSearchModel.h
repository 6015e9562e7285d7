#pragma once

#include "Models/Requests/ZVRBookListRequest.h"
#include "Services/ZVRServiceDelegate.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class ZVRBook;
class ZVRBookListService;

// The results panel of a category's search, without its widgets: when the category's own search
// finds nothing, it asks the list again with the other search type (type 1, the category and
// the typed words), nine books at a time, and pages on as the category's list does. The view
// controller ZVRCatalogSearchViewController shows it. Main thread only.
class ZVRCatalogSearchModel : public QObject, public ZVRServiceDelegate<ZVRBookListRequest> {
    Q_OBJECT
public:
    using BookList = QList<std::shared_ptr<ZVRBook>>;
    static constexpr int kPageSize = 9;

    explicit ZVRCatalogSearchModel(QObject *parent = nullptr);
    ~ZVRCatalogSearchModel() override;

    // A new search: the list empties and the first page is asked for.
    void doSearch(const QString &text, int catalogId);
    // Drops a query still running (its answer goes nowhere) and ends any loading.
    void cancel();
    // A drag ended: asks for the next page when the offset is past the end, no page is loading
    // and fewer books are held than the total. True when it asked.
    bool scrollViewDidEndDragging(qreal offsetY, qreal contentHeight, qreal frameHeight);
    // A key went on past the last row (ZVRCatalogGrid::keyMove): the next page, as a pull past
    // the end asks for it. True when it asked.
    bool loadMoreByKeys();

    const BookList &books() const { return m_books; }
    std::optional<qint64> mTotal() const { return m_total; }
    const ZVRBookListRequest &request() const { return *m_request; }
    bool isLoading() const { return m_service != nullptr; }
    bool isLoadingMore() const { return m_loadingMore; }
    bool hasMore() const { return m_total && m_books.size() < *m_total; }

    void requestDidSuccess(const std::shared_ptr<ZVRBookListRequest> &reply) override;
    void requestDidFailed(const std::shared_ptr<ZVRBookListRequest> &reply) override;

signals:
    // A reply arrived and `mTotal` holds its total (sent before the books are added).
    void finishedSearch();
    void booksChanged();
    // A next page started, or the loading ended (the footer shows what is left, see hasMore()).
    void loadingMoreChanged(bool loading);

private:
    bool askNextPage();
    void send();
    void endQuery();
    void loadDataEnd();

    std::shared_ptr<ZVRBookListRequest> m_request;
    ZVRBookListService *m_service = nullptr;
    BookList m_books;
    std::optional<qint64> m_total;
    bool m_loadingMore = false;
};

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

// One whole list of store books, sixteen at a time, without its widgets: the five kinds of list,
// the paging, the network check and the restart on "updateStore". The view controller
// ZVRDetailListViewController shows it.
//
// Kinds (`n`): 1 and 2 the home page's two sections ("/Node/Books" with `sid` and `rows` 16),
// 3 special-price books (type 2), 4 free books (type 4), 5 and any other value the books of a
// search word (type 0 with `searchKey`); 3 to 5 ask "/SearchService.svc/GetBookList" with
// `maximumSize` 16. The next page asks with `start` = books held + 1.
//
// A failed page shows its message, keeps the books loaded so far and ends the loading, so a
// later drag past the end asks again. A restart replaces a query still running; its answer is
// dropped. Main thread only.
class ZVRBookListModel : public QObject, public ZVRServiceDelegate<ZVRBookListRequest> {
    Q_OBJECT
public:
    using BookList = QList<std::shared_ptr<ZVRBook>>;
    static constexpr int kPageSize = 16;

    explicit ZVRBookListModel(QObject *parent = nullptr);
    ~ZVRBookListModel() override;

    // Set by the opener before the screen loads.
    void setN(int n) { m_n = n; }
    int n() const { return m_n; }
    void setSid(qint64 sid) { m_sid = sid; }
    qint64 sid() const { return m_sid; }
    void setName0(const QString &name) { m_name0 = name; }
    void setName1(const QString &name) { m_name1 = name; }
    void setSearchwords(const QString &words) { m_searchwords = words; }
    QString searchwords() const { return m_searchwords; }
    // The title of the kind: `name0`, `name1`, "特价图书", "免费图书" or "搜索图书".
    QString title() const;

    // Starts observing "updateStore" and runs the network check.
    void start();
    // The network check: reachable starts over from the first page; not reachable shows the
    // notice and asks nothing.
    void updateUIWithNetWorkState();
    bool isOffline() const { return m_offline; }

    // Starts over from the first page.
    void initDataAndView();
    // A drag ended with the table's offset, content height and own height: asks for the next
    // page when the offset is past the end, no page is loading and fewer books are held than the
    // list's total. True when it asked.
    bool scrollViewDidEndDragging(qreal offsetY, qreal contentHeight, qreal tableHeight);

    const BookList &booksArray() const { return m_books; }
    std::shared_ptr<ZVRBook> bookAt(int row) const;
    std::optional<qint64> mTotal() const { return m_total; }
    const ZVRBookListRequest &request() const { return *m_request; }
    // The first page is on its way (the overlay shows).
    bool isLoadingFirstPage() const { return m_service && !m_loadingMore; }
    // A next page is on its way (the footer spins).
    bool isLoadingMore() const { return m_loadingMore; }
    // The footer offers more: a total is known and fewer books are held.
    bool hasMore() const;

    void requestDidSuccess(const std::shared_ptr<ZVRBookListRequest> &reply) override;
    void requestDidFailed(const std::shared_ptr<ZVRBookListRequest> &reply) override;

signals:
    void offlineChanged(bool offline);
    // The first page's overlay: shown while the first page loads.
    void firstPageLoadingChanged(bool loading);
    // A next page started (the footer spins) or the loading ended (the footer shows what is
    // left, see hasMore()).
    void loadingMoreChanged(bool loading);
    void booksChanged();

private:
    void send();
    void endQuery();
    void loadDataEnd();

    int m_n = 0;
    qint64 m_sid = 0;
    QString m_name0, m_name1, m_searchwords;
    std::shared_ptr<ZVRBookListRequest> m_request;
    ZVRBookListService *m_service = nullptr;
    BookList m_books;
    std::optional<qint64> m_total;
    bool m_loadingMore = false;
    bool m_offline = false;
    bool m_started = false;
};

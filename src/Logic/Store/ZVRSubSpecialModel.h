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

// One topic's books without the widgets: the topic's id, title, picture and description as its
// opener gives them, and its list node ("/Node/Books", `rows` 10) page by page; the next page when
// a drag ends past the end while fewer books are held than the node's total. The view controller
// ZVRSubSpecialViewController shows it.
//
// A failed page shows its message, keeps the books loaded so far and ends the loading, so a later
// drag past the end asks again. Main thread only.
class ZVRSubSpecialModel : public QObject, public ZVRServiceDelegate<ZVRBookListRequest> {
    Q_OBJECT
public:
    using BookList = QList<std::shared_ptr<ZVRBook>>;
    static constexpr int kPageSize = 10;
    // How far the table's top inset follows the offset.
    static constexpr qreal kInsetLimit = 25;

    explicit ZVRSubSpecialModel(QObject *parent = nullptr);
    ~ZVRSubSpecialModel() override;

    // Set by the opener before the screen loads.
    void setSid(qint64 sid) { m_sid = sid; }
    qint64 Sid() const { return m_sid; }
    void setName(const QString &name) { m_name = name; }
    QString name() const { return m_name; }
    void setUrl(const QString &url) { m_url = url; }
    QString url() const { return m_url; }
    void setDescribe(const QString &describe) { m_describe = describe; }
    QString describe() const { return m_describe; }

    // The first page (`initDataAndView`).
    void initDataAndView();
    // A drag ended with the table's offset, content height and own height: asks for the next page
    // when the offset is past the end, no page is loading and fewer books are held than the
    // total. True when it asked.
    bool scrollViewDidEndDragging(qreal offsetY, qreal contentHeight, qreal tableHeight);
    // The table's top inset while it scrolls: −y for 0 ≤ y ≤ 25, −25 beyond, `current` for a
    // negative offset.
    static qreal topInsetForOffset(qreal offsetY, qreal current);

    const BookList &booksArray() const { return m_books; }
    std::shared_ptr<ZVRBook> bookAt(int row) const;
    std::optional<qint64> mTotal() const { return m_total; }
    const ZVRBookListRequest &request() const { return *m_request; }
    bool isLoadingFirstPage() const { return m_service && !m_loadingMore; }
    bool isLoadingMore() const { return m_loadingMore; }
    // A total is known and fewer books are held.
    bool hasMore() const;

    void requestDidSuccess(const std::shared_ptr<ZVRBookListRequest> &reply) override;
    void requestDidFailed(const std::shared_ptr<ZVRBookListRequest> &reply) override;

signals:
    void firstPageLoadingChanged(bool loading);
    // A next page started (the footer spins) or the loading ended (see hasMore()).
    void loadingMoreChanged(bool loading);
    void booksChanged();

private:
    void send();
    void endQuery();
    void loadDataEnd();

    qint64 m_sid = 0;
    QString m_name, m_url, m_describe;
    std::shared_ptr<ZVRBookListRequest> m_request;
    ZVRBookListService *m_service = nullptr;
    BookList m_books;
    std::optional<qint64> m_total;
    bool m_loadingMore = false;
};

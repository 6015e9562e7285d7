#pragma once

#include "Models/Requests/ZVRBookListRequest.h"
#include "Services/ZVRServiceDelegate.h"

#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class ZVRBook;
class ZVRBookListService;

// The store search without its widgets: the hot keywords ("/Search/FrequencyKeywords"), a typed
// search ("/SearchService.svc/GetBookList", type 0, nine books a page) with its next pages, the
// no-result notice and the two modes of the table. The view controller ZVRSearchViewController
// shows it.
//
// The typed text goes to the server only as the JSON value "searchKey", exactly as typed: quotes,
// mark-up and characters outside the basic plane are searched for as they are. A failed page
// shows its message and ends the loading, so a later drag past the end asks again. Main thread
// only.
class ZVRSearchModel : public QObject, public ZVRServiceDelegate<ZVRBookListRequest> {
    Q_OBJECT
public:
    using BookList = QList<std::shared_ptr<ZVRBook>>;
    static constexpr int kPageSize = 9;
    // The table's modes (`n`).
    static constexpr int kResults = 0;
    static constexpr int kKeywords = 1;
    static constexpr qreal kKeywordRowHeight = 45;
    static constexpr qreal kResultRowHeight = 120;
    static constexpr qreal kHeaderHeight = 40;

    // Where the search bar and the table stand with the keyboard shown or hidden, for a view of
    // `viewHeight` with `bottom` points taken at its foot (the store's tab bar).
    static QRectF searchBarFrame(bool keyboardShown);
    static QRectF tableFrame(bool keyboardShown, qreal viewHeight, qreal bottom);

    explicit ZVRSearchModel(QObject *parent = nullptr);
    ~ZVRSearchModel() override;

    // Loading: an empty request and result list, mode 1, the hot keywords asked.
    void start();
    // The search button: a new request {type 0, start 1, maximumSize 9, searchKey: text}, mode 0.
    void search(const QString &text);
    // No web service is configured: nothing is asked, the table stays on the hot keywords with
    // its header, and the page says so with the words the start said
    // (ZVRCommon::NoWebServiceMessage) in place of keywords and results.
    static bool noWebService();
    // The cancel button: mode 1 and the hot keywords asked again (unless a page is loading).
    void cancel();
    // The screen is shown again: hot keywords that never came (a failed or offline first
    // load) are asked again. True when it asked.
    bool reloadKeywordsIfMissing();
    // A drag ended with the table's offset, content height and own height (mode 0): asks for the
    // next page when the offset is past the end, no page is loading and fewer results are shown
    // than the total. True when it asked.
    bool scrollViewDidEndDragging(qreal offsetY, qreal contentHeight, qreal tableHeight);

    int n() const { return m_n; }
    const QStringList &keywordsArray() const { return m_keywords; }
    const BookList &booksArray() const { return m_books; }
    std::optional<qint64> mTotal() const { return m_total; }
    const ZVRBookListRequest &request() const { return *m_request; }
    bool isMoreData() const { return m_isMoreData; }
    bool isLoadingMore() const { return m_loadingMore; }
    bool isLoading() const { return m_service != nullptr; }
    // The no-result label is shown.
    bool showsNoResult() const { return m_noResult; }
    // The footer offers more: a total is known and fewer results are shown.
    bool hasMore() const;

    // The table's rows in the current mode, and what a row holds.
    int rowCount() const;
    QString keywordAt(int row) const;
    std::shared_ptr<ZVRBook> bookAt(int row) const;

    void requestDidSuccess(const std::shared_ptr<ZVRBookListRequest> &reply) override;
    void requestDidFailed(const std::shared_ptr<ZVRBookListRequest> &reply) override;

signals:
    // The table's rows or mode changed: reload.
    void reloaded();
    void noResultChanged(bool shown);
    // A next page started (the footer spins) or the loading ended (see hasMore()).
    void loadingMoreChanged(bool loading);

private:
    void ask(bool keywords);
    void endQuery();
    void loadDataEnd();
    void setNoResult(bool shown);

    int m_n = kKeywords;
    QStringList m_keywords;
    BookList m_books;
    std::optional<qint64> m_total;
    std::shared_ptr<ZVRBookListRequest> m_request;
    ZVRBookListService *m_service = nullptr;
    bool m_isMoreData = false;
    bool m_loadingMore = false;
    bool m_noResult = false;
};

#pragma once

#include "Models/Requests/ZVRBookListRequest.h"
#include "Services/ZVRServiceDelegate.h"

#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>

#include <memory>
#include <optional>

class ZVRBook;
class ZVRBookListService;
class ZVRCatalog;
class ZVRCatalogSearchModel;

// The grid arithmetic of the category screens: books three to a row, and where each tile of a
// row sits in its cell.
class ZVRCatalogGrid {
public:
    static constexpr int kColumns = 3;
    // Rows for `count` books: count div 3, plus one for a last, partial row.
    static int rowCount(qsizetype count, int columns = kColumns);
    // The index of the book in slot `slot` (0-based) of `row`, or -1 past the last book.
    static int bookIndex(qsizetype count, int row, int slot, int columns = kColumns);
    // The frame of tile `index` (1-based) of `columns` in a cell of `cellSize`: 14 points at
    // the sides, 16 between tiles and above them.
    static QRectF tileFrame(int columns, int index, const QSizeF &cellSize);

    // Where a key takes the keyboard from book `index` of `count`: Up and Down a row, Page Up
    // and Page Down `rowsInSight` rows (at least one), Home the first book, End the last; kept
    // within the books held (going down into a shorter last row: its last book). A key going on
    // from the last row (Down, Page Down, End) is past the end: it asks for the books after the
    // last, as a pull past the end does. Any other key moves nothing (`to` -1).
    struct KeyMove {
        int to = -1;
        bool pastTheEnd = false;
    };
    static KeyMove keyMove(int key, int index, qsizetype count, int rowsInSight,
                           int columns = kColumns);
};

// One category's books without their widgets: the first page and the next ones (nine at a time),
// the search inside the category with its backup of the list, the header's state (the search
// bar, the no-result notice, the empty category), the search bar's reveal and the results panel
// (ZVRCatalogSearchModel) asked when a search finds nothing. The view controller
// ZVRSubCatalogViewController shows it. Main thread only.
class ZVRSubCatalogModel : public QObject, public ZVRServiceDelegate<ZVRBookListRequest> {
    Q_OBJECT
public:
    using BookList = QList<std::shared_ptr<ZVRBook>>;
    static constexpr int kPageSize = 9;
    // Offsets of the table while the search bar is hidden (-44) or shown (0) above the rows.
    static constexpr qreal kHiddenSearchInset = -44;
    // A drag that ends with the offset below this reveals the search bar.
    static constexpr qreal kRevealOffset = 42;

    // What the table's header holds.
    enum class Header {
        SearchBar,         // the search bar alone (40 points)
        SearchBarNoResult, // the search bar and the no-result notice (93 points)
        None,              // no header: the category holds no book ("该分类下没有数据。")
    };

    explicit ZVRSubCatalogModel(QObject *parent = nullptr);
    ~ZVRSubCatalogModel() override;

    void setCurCatalog(const std::shared_ptr<ZVRCatalog> &catalog) { m_catalog = catalog; }
    std::shared_ptr<ZVRCatalog> curCatalog() const { return m_catalog; }
    QString title() const;
    int catalogId() const;
    // The no-result notice's second line, with the category's title.
    QString noResultText() const;

    // The request of the category's books and the first page.
    void initDataAndView();
    void queryBookList();

    // The search bar's text as the user edits it (the replies read it).
    void setSearchText(const QString &text) { m_searchText = text; }
    QString searchText() const { return m_searchText; }
    // The search button: the category's books matching the words, from the first one.
    void searchBarSearchButtonClicked(const QString &words);
    // The cancel button: the list and total shown before the search come back.
    void searchBarCancelButtonClicked();

    // A drag ended with the table's offset, content height and own height: reveals the search
    // bar near the top, asks for the next page past the end. True when a page was asked for.
    bool scrollViewDidEndDragging(qreal offsetY, qreal contentHeight, qreal frameHeight);
    // A key went on past the last row (ZVRCatalogGrid::keyMove): the next page, as a pull past
    // the end asks for it. True when a page was asked for.
    bool loadMoreByKeys();

    const BookList &books() const { return m_books; }
    std::optional<qint64> mTotal() const { return m_total; }
    const ZVRBookListRequest &request() const { return *m_request; }
    Header header() const { return m_header; }
    bool isWaiting() const { return m_waiting; }
    bool isLoading() const { return m_loading; }
    bool isLoadingMore() const { return m_loadingMore; }
    // The footer offers more: a total is known and fewer books are held.
    bool hasMore() const { return m_total && m_books.size() < *m_total; }
    // The table's top inset: the search bar hidden (-44) or shown (0).
    qreal topInset() const { return m_topInset; }
    // The results panel, once a search has needed it; shown over the table while panelShown().
    ZVRCatalogSearchModel *searchPanel() const { return m_panel; }
    bool isPanelShown() const { return m_panelShown; }
    // The table bounces except while the results panel lies over it.
    bool tableBounces() const { return !m_panelShown; }
    const BookList &backupBooks() const { return m_backupBooks; }
    std::optional<qint64> backupTotal() const { return m_backupTotal; }

    void requestDidSuccess(const std::shared_ptr<ZVRBookListRequest> &reply) override;
    void requestDidFailed(const std::shared_ptr<ZVRBookListRequest> &reply) override;

signals:
    void waitingChanged(bool waiting);
    void booksChanged();
    void headerChanged(Header header);
    // A next page started, or the loading ended (the footer shows what is left).
    void loadingMoreChanged(bool loading);
    // The top inset moves to `inset` in a 0.2 s animation.
    void topInsetChanged(qreal inset);
    // The results panel shows over the table, or goes.
    void panelShownChanged(bool shown);
    // The search bar gives up the keyboard and is emptied (true) or keeps its text.
    void searchBarReset(bool emptied);

private:
    void send();
    void endQuery();
    bool askNextPage();
    void loadDataBegin();
    void loadDataEnd();
    void setHeader(Header header);
    void setWaiting(bool waiting);
    void setPanelShown(bool shown);
    void finishedSearch();

    std::shared_ptr<ZVRCatalog> m_catalog;
    std::shared_ptr<ZVRBookListRequest> m_request;
    ZVRBookListService *m_service = nullptr;
    ZVRCatalogSearchModel *m_panel = nullptr;
    BookList m_books, m_backupBooks;
    std::optional<qint64> m_total, m_backupTotal;
    QString m_searchText;
    Header m_header = Header::SearchBar;
    qreal m_topInset = kHiddenSearchInset;
    bool m_waiting = false;
    bool m_loading = false;
    bool m_loadingMore = false;
    bool m_panelShown = false;
};

#pragma once

#include "Models/Requests/ZVRBookByIdRequest.h"
#include "Services/ZVRServiceDelegate.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

class ZVRBook;
class ZVRBookByIdService;
class ZVRBookReview;
class ZVRReviewPager;

// The end-of-book reaction panel without widgets: the book as the store knows it (single-book
// query), then its reviews page by page (one review first, then three at a time). Read only.
//
// Rows: 0 the titles, 1 the cover and four facts, 2 the abstract with its toggle, 3 the
// reviews' header with the count, then one row per review. The abstract shows whole when it
// measures at most 45 points, else 45 points until the toggle opens it.
class ZVRReactionModel : public QObject, public ZVRServiceDelegate<ZVRBookByIdRequest> {
    Q_OBJECT
public:
    static constexpr double kCollapsedAbstractHeight = 45;
    static constexpr int kFixedRows = 4;

    explicit ZVRReactionModel(qint64 bookServerId, QObject *parent = nullptr);
    ~ZVRReactionModel() override;

    // False when the network is down: the alert "当前网络状态不好，请检查后重试。" is shown
    // and no panel may be made.
    static bool checkNetwork();

    // The book's record on this device. A book the web service does not know (server id 0, the
    // bundled sample book) shows these facts and asks the service nothing.
    void setLocalBook(const std::shared_ptr<ZVRBook> &book) { m_localBook = book; }
    bool isKnownToTheService() const { return m_bookId > 0; }

    // Starts the single-book query (the review query follows its answer).
    void queryBookById();
    // Starts the review list's first page.
    void queryBookReview();

    qint64 bookServerId() const { return m_bookId; }
    const std::shared_ptr<ZVRBook> &book() const { return m_book; }
    ZVRReviewPager *pager() const { return m_pager; }
    const QList<std::shared_ptr<ZVRBookReview>> &reviews() const;
    int total() const;
    // The progress overlay covers the panel while a query of the book or the first reviews runs.
    bool busy() const { return m_busy; }

    // ---- Rows ----
    int rowCount() const;
    // Row 0: the titles, a single blank for an empty one.
    QString chineseTitle() const;
    QString englishTitle() const;
    // Row 1: the cover's address and the four facts ("作   者： %@" ...).
    QString coverUrl() const;
    QStringList facts() const;
    // Row 2: "书籍简介:%@" with the Chinese abstract.
    QString abstractText() const;
    // The abstract's height in its font within the panel width - 40 (bound 1000), measured by
    // the panel when the book arrives.
    void setAbstractFullHeight(double height);
    double abstractFullHeight() const { return m_abstractFull; }
    double abstractHeight() const;
    bool abstractExpanded() const { return m_expanded; }
    QString abstractToggleTitle() const;
    QString abstractArrowImage() const;
    // The toggle: whole / collapsed.
    void hideAbstract();
    // Row 3: "(共%@条)" with the known total.
    QString reviewCountText() const;

    void requestDidSuccess(const std::shared_ptr<ZVRBookByIdRequest> &reply) override;
    void requestDidFailed(const std::shared_ptr<ZVRBookByIdRequest> &reply) override;

Q_SIGNALS:
    // Rows or the overlay changed: the panel reloads its table.
    void changed();
    // The book arrived (the panel measures the abstract).
    void bookArrived();

private:
    void setBusy(bool busy);

    qint64 m_bookId = 0;
    std::shared_ptr<ZVRBook> m_book;
    std::shared_ptr<ZVRBook> m_localBook;
    std::unique_ptr<ZVRBookByIdService> m_bookService;
    ZVRReviewPager *m_pager = nullptr;
    double m_abstractFull = 0;
    bool m_expanded = false;
    bool m_busy = false;
};

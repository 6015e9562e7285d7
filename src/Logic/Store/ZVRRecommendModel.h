#pragma once

#include "Models/Requests/ZVRBookListRequest.h"
#include "Services/ZVRServiceDelegate.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QVariantList>

#include <memory>
#include <optional>

class ZVRBook;
class ZVRBookListService;

// The store's home page without its widgets: one home-page query, the two book sections and the
// topics, the page's geometry (tiles, strips, lines, buttons; all in points of the 320-wide
// page) and what each tap opens. The view controller ZVRRecommendViewController draws it.
//
// The topic strip shows the first ⌈n/2⌉ topics; the others are left in the shared values
// (`array` of ZVRSharedValues) for the special-offer screen. A home reply with fewer than three
// sections leaves the missing ones empty. Main thread only.
class ZVRRecommendModel : public QObject, public ZVRServiceDelegate<ZVRBookListRequest> {
    Q_OBJECT
public:
    using BookList = QList<std::shared_ptr<ZVRBook>>;

    // ---- Geometry ----
    static constexpr qreal kPageWidth = 320;
    static constexpr qreal kContentHeight = 1425;
    static constexpr qreal kBannerHeight = 100;
    // A book tile of section 0 (`section` 1) or section 2 (`section` 2): three to a row.
    static QRectF tileFrame(int section, int index);
    // The title strips of the two sections.
    static QRectF titleStripFrame(int section);
    // The buttons below each grid ("allrecommendbtn.png", "allnewbookbtn.png").
    static QRectF allButtonFrame(int section);
    // The separator lines' y, in page order.
    static QList<qreal> separatorLines();
    // The horizontal topic strip, and topic j inside it.
    static QRectF topicStripFrame() { return QRectF(0, 693, 320, 90); }
    static QRectF topicFrame(int j) { return QRectF(170.0 * j + 20, 0, 150, 90); }
    // Topics the strip shows of n, and the strip's content width.
    static int shownTopicCount(int n) { return n > 0 ? (n + 1) / 2 : 0; }
    static qreal topicStripContentWidth(int n) { return 170.0 * shownTopicCount(n) + 20; }

    explicit ZVRRecommendModel(QObject *parent = nullptr);
    ~ZVRRecommendModel() override;

    // Starts the home-page query (once a reply has arrived, nothing is asked again). A first
    // load that failed or went out without a network is asked again by the next call: the
    // screen calls it whenever it is about to appear, and the model itself when the network
    // comes back ("updateStore" with a network).
    // With no web service configured nothing is asked (`noWebService`).
    void start();
    bool isLoading() const { return m_service != nullptr; }
    // No web service is configured: the page has nothing to show and says so instead, with the
    // words the start said (ZVRCommon::NoWebServiceMessage).
    static bool noWebService();
    bool hasLoaded() const { return m_loaded; }

    const BookList &booksArray() const { return m_books0; }
    const QVariantList &booksArray1() const { return m_topics; }
    const BookList &booksArray2() const { return m_books2; }
    // Every topic, in reply order; the strip shows the first shownTopicCount() of them.
    const QVariantList &secondArray() const { return m_secondArray; }
    QVariantList shownTopics() const;
    std::optional<qint64> mTotal() const { return m_total; }
    QString name0() const { return m_name0; }
    QString name1() const { return m_name1; }
    qint64 sid1() const { return m_sid1; }
    qint64 sid2() const { return m_sid2; }

    // What a tap opens (null or nothing for an index outside the lists).
    std::shared_ptr<ZVRBook> recommendBook(int index) const; // SelectRecommendbook:
    std::shared_ptr<ZVRBook> newBook(int index) const;       // SelectNewBook:
    struct ListTarget {
        int n = 0;      // 1 recommended books, 2 new books
        qint64 sid = 0; // the section's list node
        QString name;   // its title
    };
    ListTarget recommendAllBooks() const { return {1, m_sid1, m_name0}; }
    ListTarget newAllBooks() const { return {2, m_sid2, m_name1}; }
    struct TopicTarget {
        qint64 sid = 0;
        QString url, describe, name;
    };
    std::optional<TopicTarget> topic(int index) const; // selectspecialtitle:

    void requestDidSuccess(const std::shared_ptr<ZVRBookListRequest> &reply) override;
    void requestDidFailed(const std::shared_ptr<ZVRBookListRequest> &reply) override;

signals:
    void loadingChanged(bool loading);
    // The reply arrived: the sections can be built.
    void sectionsReady();
    // The query failed; its message has been shown.
    void loadFailed();

private:
    void buildSections();
    void endQuery();

    std::shared_ptr<ZVRBookListRequest> m_request;
    ZVRBookListService *m_service = nullptr;
    BookList m_books0, m_books2;
    QVariantList m_topics, m_secondArray;
    std::optional<qint64> m_total;
    QString m_name0, m_name1;
    qint64 m_sid1 = 0, m_sid2 = 0;
    bool m_loaded = false;
    bool m_observing = false;
};

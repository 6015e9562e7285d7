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

namespace platform {
class Timer;
}

// The special-offer tab without its widgets: the wait for the topics the home screen leaves
// (`array` of ZVRSharedValues), the special-price list (type 2), the topic strip and the free list
// (type 4), asked one after the other, and the page they make. The view controller
// SpecialViewController draws the pieces in the order they are laid out.
//
// The wait polls every 0.5 s on platform::Clock. It ends when topics are there, when the model
// goes, or after kGiveUpMs without any topic (at the first poll when no web service is
// configured): then `gaveUp()` is set and the screen shows the network notice instead of an
// empty page that would wait for ever, until it is shown again.
//
// Geometry (points of the 320-wide page): the special-price section's strip at the top, its tiles
// three to a row at y = 25 + 175·r, a line at y = 203 + 178·r after each row and the button below
// the last line; the topic strip below, between two lines; then the free section's strip, tiles
// from y = strip + 35, a line 178 below each row's top and the button. Main thread only.
class ZVRSpecialModel : public QObject, public ZVRServiceDelegate<ZVRBookListRequest> {
    Q_OBJECT
public:
    using BookList = QList<std::shared_ptr<ZVRBook>>;
    static constexpr int kPollMs = 500;
    static constexpr int kGiveUpMs = 30000;
    static constexpr int kPageSize = 9;

    // One thing of the page, in the order it is laid out. Frames are in page points, those of
    // topics inside their strip.
    struct Piece {
        enum class Kind {
            SectionStrip, // a section's title strip (section 1 special price, 2 free)
            Tile,         // a book tile (`index` in its section)
            Line,         // a separator line ("line.png", 320 × 1)
            AllButton,    // the button below a section's grid
            TopicStrip,   // the horizontal strip of topic pictures (`index`: content width)
            Topic,        // a topic picture inside the strip (`index` in `array`)
        };
        Kind kind;
        int section = 0; // 1 special price, 2 free, 0 the topic strip
        int index = 0;
        QRectF frame;
        bool operator==(const Piece &o) const {
            return kind == o.kind && section == o.section && index == o.index && frame == o.frame;
        }
    };

    explicit ZVRSpecialModel(QObject *parent = nullptr);
    ~ZVRSpecialModel() override;

    // Starts the 0.5 s poll (once).
    void start();
    // The screen is shown again: a page left unfinished by a failure is asked again. After a
    // wait that gave up, or a failed special-price list, the wait for the topics starts over
    // (`waitingForTopics`); after a failed free list, the free list is asked again. True when
    // it asked.
    bool reloadIfIncomplete();
    // One poll (`initdata`): takes the shared topic list; when it holds a topic, the poll stops
    // and the special-price list is asked.
    void initdata();
    bool isPolling() const;
    bool gaveUp() const { return m_gaveUp; }
    // Which reply comes next: 1 the special-price list, 2 the free list, 0 none.
    int m() const { return m_m; }
    bool isLoading() const { return m_service != nullptr; }

    const BookList &booksArray() const { return m_books; }
    const BookList &booksArray2() const { return m_books2; }
    // The shared topic list as it was taken (the same list object as the shared values').
    std::shared_ptr<QVariantList> booksArray1() const { return m_booksArray1; }
    // The topics of the strip.
    const QVariantList &array() const { return m_array; }
    std::optional<qint64> mTotal() const { return m_total; }
    qreal maxHeight() const { return m_maxHeight; }
    // The page's content height once the free section is laid out (0 before).
    qreal contentHeight() const { return m_contentHeight; }
    const QList<Piece> &pieces() const { return m_pieces; }
    const ZVRBookListRequest &request() const { return *m_request; }

    // What a tap opens (null or nothing outside the lists).
    std::shared_ptr<ZVRBook> specialBook(int index) const; // SelectRecommendbook:
    std::shared_ptr<ZVRBook> freeBook(int index) const;    // SelectNewBook:
    struct TopicTarget {
        qint64 sid = 0;
        QString url, describe, name;
    };
    std::optional<TopicTarget> topic(int index) const; // selectspecialtitle:
    // The topic's picture address ("url").
    QString topicPicture(int index) const;

    void requestDidSuccess(const std::shared_ptr<ZVRBookListRequest> &reply) override;
    void requestDidFailed(const std::shared_ptr<ZVRBookListRequest> &reply) override;

signals:
    // The progress overlay: shown while the free list is asked.
    void loadingChanged(bool loading);
    // Pieces from `from` on were laid out.
    void piecesAdded(int from);
    // The wait ended without topics.
    void waitGaveUp();
    // The wait for the topics starts over: the network notice goes, and the home page, which
    // leaves the topics, may be asked again.
    void waitingForTopics();

private:
    void send(int type);
    void endQuery();
    void add(Piece::Kind kind, int section, int index, const QRectF &frame);
    void layOutSpecialSection();
    void layOutTopicStrip();
    void layOutFreeSection();

    platform::Timer *m_time = nullptr;
    qint64 m_pollStartMs = 0;
    bool m_gaveUp = false;
    int m_m = 0;
    std::shared_ptr<ZVRBookListRequest> m_request;
    ZVRBookListService *m_service = nullptr;
    BookList m_books, m_books2;
    std::shared_ptr<QVariantList> m_booksArray1;
    QVariantList m_array;
    std::optional<qint64> m_total;
    qreal m_maxHeight = 0;
    qreal m_contentHeight = 0;
    QList<Piece> m_pieces;
};

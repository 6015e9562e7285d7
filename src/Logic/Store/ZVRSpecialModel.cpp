/*
 * Drives the special-offer page as a chain: a timer polls the shared topic list until it holds a
 * topic, then the special-price list is asked, its reply lays out the special section and topic
 * strip and asks the free list, and that reply lays out the free section. m_m names the awaited
 * reply, m_pieces grows in layout order, and m_maxHeight carries the running y from one section's
 * layout to the next.
 */
#include "Logic/Store/ZVRSpecialModel.h"

#include "Models/Requests/ZVRBookListRequest.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRJSONValue.h"
#include "Platform/Clock.h"
#include "Services/ZVRBookListService.h"
#include "Utils/ZVRCommon.h"
#include "Utils/ZVRSharedValues.h"

#include <QJsonObject>

namespace {
constexpr qreal kPageWidth = 320;

// Three tiles to a row, 100 apart from x = 18 and 175 apart from `top`: index 4 with top 25 is row
// 1, column 1, so (118, 200, 85, 165).
QRectF tileFrame(int index, qreal top) {
    return QRectF(18 + 100 * (index % 3), top + 175 * (index / 3), 85, 165);
}
} // namespace

ZVRSpecialModel::ZVRSpecialModel(QObject *parent)
    : QObject(parent), m_time(new platform::Timer(this)),
      m_booksArray1(std::make_shared<QVariantList>()) {
    m_time->setInterval(kPollMs);
    connect(m_time, &platform::Timer::timeout, this, &ZVRSpecialModel::initdata);
}

ZVRSpecialModel::~ZVRSpecialModel() {
    m_time->stop();
    endQuery();
}

void ZVRSpecialModel::start() {
    // No second poll while one runs, while a reply is awaited, after the wait gave up or once the
    // page has pieces; after giving up only reloadIfIncomplete restarts it.
    if (m_time->isActive() || m_m != 0 || m_gaveUp || !m_pieces.isEmpty())
        return;
    m_pollStartMs = platform::Clock::current().nowMs();
    m_time->start();
}

bool ZVRSpecialModel::reloadIfIncomplete() {
    // A positive content height is set only by the free section's layout, so it marks a finished
    // page; a running poll or query means the page is still coming.
    if (m_time->isActive() || m_service || m_contentHeight > 0)
        return false;
    if (!m_pieces.isEmpty()) {
        // The special-price section and the topic strip are there: only the free list failed.
        m_m = 2;
        send(4);
        emit loadingChanged(true);
        return true;
    }
    m_m = 0;
    m_gaveUp = false;
    m_pollStartMs = platform::Clock::current().nowMs();
    m_time->start();
    emit waitingForTopics();
    // Polls once right away instead of after the first 0.5 s interval.
    initdata();
    return true;
}

bool ZVRSpecialModel::isPolling() const {
    return m_time->isActive();
}

void ZVRSpecialModel::initdata() {
    // Copies the shared pointer, not the list, so booksArray1 is the same list object as the
    // shared values' until the next poll replaces it.
    m_booksArray1 = ZVRSharedValues::shared().array;
    if (m_booksArray1 && !m_booksArray1->isEmpty()) {
        m_time->stop();
        m_m = 1;
        send(2);
        return;
    }
    // Nothing came: the home page failed or left no topic. Waiting longer shows nothing; with
    // no web service configured nothing can come.
    if (!ZVRCommon::hasWebService() ||
        platform::Clock::current().nowMs() - m_pollStartMs >= kGiveUpMs) {
        m_time->stop();
        m_gaveUp = true;
        emit waitGaveUp();
    }
}

void ZVRSpecialModel::send(int type) {
    endQuery();
    // The request object is reused across sends; type, start and size are set afresh each time, so
    // every query asks books 1 to 9.
    if (!m_request)
        m_request = std::make_shared<ZVRBookListRequest>();
    m_request->type = type;
    m_request->start = 1;
    m_request->maximumSize = kPageSize;
    m_service = new ZVRBookListService(this);
    m_service->setDelegate(this);
    m_service->getBookList(m_request);
}

void ZVRSpecialModel::endQuery() {
    if (!m_service)
        return;
    m_service->setDelegate(nullptr);
    m_service->deleteLater(); // may be inside its own answer
    m_service = nullptr;
}

std::shared_ptr<ZVRBook> ZVRSpecialModel::specialBook(int index) const {
    return index >= 0 && index < m_books.size() ? m_books.at(index) : nullptr;
}

std::shared_ptr<ZVRBook> ZVRSpecialModel::freeBook(int index) const {
    return index >= 0 && index < m_books2.size() ? m_books2.at(index) : nullptr;
}

std::optional<ZVRSpecialModel::TopicTarget> ZVRSpecialModel::topic(int index) const {
    if (index < 0 || index >= m_array.size())
        return std::nullopt;
    const QJsonObject t = QJsonObject::fromVariantMap(m_array.at(index).toMap());
    TopicTarget target;
    target.sid = zvrjson::integerValue(t, QStringLiteral("id"));
    target.url = zvrjson::stringValue(t, QStringLiteral("url"));
    target.describe = zvrjson::stringValue(t, QStringLiteral("describe"));
    target.name = zvrjson::stringValue(t, QStringLiteral("name"));
    return target;
}

QString ZVRSpecialModel::topicPicture(int index) const {
    const auto t = topic(index);
    return t ? t->url : QString();
}

void ZVRSpecialModel::requestDidSuccess(const std::shared_ptr<ZVRBookListRequest> &list) {
    endQuery();
    emit loadingChanged(false);
    m_total = list->total;
    // Pieces below this count already existed, so piecesAdded(from) tells the view where the new
    // ones start.
    const int from = int(m_pieces.size());
    if (m_m == 1) {
        m_books += list->bookList.value_or(BookList());
        // An empty special list lays out no strip, tiles, lines or button, leaving m_maxHeight at
        // 0 so the topic strip starts at the top.
        if (!m_books.isEmpty())
            layOutSpecialSection();
        m_m = 2;
        layOutTopicStrip();
        emit piecesAdded(from);
        send(4);
        emit loadingChanged(true);
        return;
    }
    if (m_m == 2) {
        m_books2 += list->bookList.value_or(BookList());
        layOutFreeSection();
        m_m = 0;
        emit piecesAdded(from);
    }
}

void ZVRSpecialModel::requestDidFailed(const std::shared_ptr<ZVRBookListRequest> &reply) {
    endQuery();
    // The chain ends here: no topic strip after a failed special-price list, no free section
    // after a failed free list.
    m_m = 0;
    emit loadingChanged(false);
    ZVRCommon::alterErrorMessage(*reply);
}

void ZVRSpecialModel::add(Piece::Kind kind, int section, int index, const QRectF &frame) {
    m_pieces.append(Piece{kind, section, index, frame});
}

void ZVRSpecialModel::layOutSpecialSection() {
    add(Piece::Kind::SectionStrip, 1, 0, QRectF(0, 0, kPageWidth, 30));
    for (int i = 0; i < m_books.size(); ++i)
        add(Piece::Kind::Tile, 1, i, tileFrame(i, 25));
    // Rows round up: 7 books make (7 + 2) / 3 = 3 rows, with lines at 203, 381 and 559, the button
    // at 564 and m_maxHeight 604.
    const int rows = int((m_books.size() + 2) / 3);
    qreal last = 0;
    for (int r = 0; r < rows; ++r) {
        last = 203 + 178 * r;
        add(Piece::Kind::Line, 1, r, QRectF(0, last, kPageWidth, 1));
    }
    add(Piece::Kind::AllButton, 1, 0, QRectF(110, last + 5, 100, 30));
    m_maxHeight = last + 45;
}

void ZVRSpecialModel::layOutTopicStrip() {
    add(Piece::Kind::Line, 0, 0, QRectF(0, m_maxHeight - 5, kPageWidth, 1));
    m_array = m_booksArray1 ? *m_booksArray1 : QVariantList();
    const int count = int(m_array.size());
    // The strip piece's index holds the scrolled content width: three topics give 170 · 3 + 20 =
    // 530.
    add(Piece::Kind::TopicStrip, 0, 170 * count + 20, QRectF(0, m_maxHeight, kPageWidth, 90));
    for (int i = 0; i < count; ++i)
        add(Piece::Kind::Topic, 0, i, QRectF(170 * i + 20, 0, 150, 90));
    m_maxHeight += 95;
    add(Piece::Kind::Line, 0, 1, QRectF(0, m_maxHeight, kPageWidth, 1));
}

void ZVRSpecialModel::layOutFreeSection() {
    add(Piece::Kind::SectionStrip, 2, 0, QRectF(0, m_maxHeight, kPageWidth, 35));
    const qreal top = m_maxHeight + 35;
    for (int i = 0; i < m_books2.size(); ++i)
        add(Piece::Kind::Tile, 2, i, tileFrame(i, top));
    const int rows = int((m_books2.size() + 2) / 3);
    for (int r = 0; r < rows; ++r) {
        // Each row's line sits 178 below the row's top, and the last one becomes m_maxHeight; with
        // top 640, two rows give lines at 818 and 996.
        m_maxHeight = top + 178 + 178 * r;
        add(Piece::Kind::Line, 2, r, QRectF(0, m_maxHeight, kPageWidth, 1));
    }
    add(Piece::Kind::AllButton, 2, 0, QRectF(110, m_maxHeight + 5, 100, 30));
    // The content height ends 85 below the last line, past the 30-point button placed 5 below it.
    m_contentHeight = m_maxHeight + 85;
}

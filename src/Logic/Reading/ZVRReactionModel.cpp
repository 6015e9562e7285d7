/*
 * Drives the reaction panel's data. The single-book query runs through a ZVRBookByIdService
 * delegate, and the pager loads the reviews. The model also keeps a busy flag for the overlay and
 * the abstract's collapse state. For a known book, queryBookById comes first: its success sets the
 * book, emits bookArrived and only then starts queryBookReview. The one changed signal announces
 * every visible change.
 */
#include "Logic/Reading/ZVRReactionModel.h"

#include "Logic/Reading/ZVRReviewPager.h"
#include "Models/Requests/ZVRBookByIdRequest.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRBookReview.h"
#include "Services/ZVRBookByIdService.h"
#include "Utils/ZVRAlertUtil.h"
#include "Utils/ZVRCheckNetwork.h"
#include "Utils/ZVRCommon.h"

namespace {
// Empty text becomes a single blank so the label still has content; titles and facts use it.
QString orBlank(const QString &s) {
    return s.isEmpty() ? QStringLiteral(" ") : s;
}
} // namespace

ZVRReactionModel::ZVRReactionModel(qint64 bookServerId, QObject *parent)
    : QObject(parent), m_bookId(bookServerId),
      m_pager(new ZVRReviewPager(bookServerId, 1, 3, this)) {
    connect(m_pager, &ZVRReviewPager::changed, this, [this] {
        // Every review answer ends the wait, the first page's overlay included.
        if (!m_pager->isQueryRunning())
            setBusy(false);
        Q_EMIT changed();
    });
}

ZVRReactionModel::~ZVRReactionModel() = default;

bool ZVRReactionModel::checkNetwork() {
    if (ZVRCheckNetwork::curNetworkStatus() != 0)
        return true;
    ZVRAlertUtil::showAlertView(QStringLiteral("提示"),
                                QStringLiteral("当前网络状态不好，请检查后重试。"), nullptr, {},
                                QStringLiteral("确认"), QString());
    return false;
}

void ZVRReactionModel::queryBookById() {
    // bookArrived fires only when a local book was set; changed fires either way, so the panel
    // still reloads.
    if (!isKnownToTheService()) {
        // Nothing to ask: the book's own facts, no reviews and no error.
        m_book = m_localBook;
        if (m_book)
            Q_EMIT bookArrived();
        Q_EMIT changed();
        return;
    }
    auto query = std::make_shared<ZVRBookByIdRequest>();
    query->bookId = m_bookId;
    m_bookService = std::make_unique<ZVRBookByIdService>();
    m_bookService->setDelegate(this);
    setBusy(true);
    m_bookService->getBookById(query);
}

void ZVRReactionModel::queryBookReview() {
    // The overlay stays up until the pager's changed signal arrives with no query running.
    setBusy(true);
    m_pager->loadFirstPage();
}

const QList<std::shared_ptr<ZVRBookReview>> &ZVRReactionModel::reviews() const {
    return m_pager->reviews();
}

int ZVRReactionModel::total() const {
    return m_pager->total();
}

void ZVRReactionModel::setBusy(bool busy) {
    // Only a real change emits, so repeated setBusy(false) calls from the answer handlers do not
    // reload the table again.
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT changed();
}

void ZVRReactionModel::requestDidSuccess(const std::shared_ptr<ZVRBookByIdRequest> &answer) {
    // The pointer is released and the service is scheduled with deleteLater, so it is freed from
    // the event loop rather than within this callback.
    if (m_bookService)
        m_bookService.release()->deleteLater();
    setBusy(false);
    if (!answer)
        return;
    m_book = answer->book;
    Q_EMIT bookArrived();
    Q_EMIT changed();
    // Reviews are asked for only after the book arrived; a failed book query never starts them.
    queryBookReview();
}

void ZVRReactionModel::requestDidFailed(const std::shared_ptr<ZVRBookByIdRequest> &reply) {
    if (m_bookService)
        m_bookService.release()->deleteLater();
    setBusy(false);
    // The error alert needs a reply object; the panel reloads either way.
    if (reply)
        ZVRCommon::alterErrorMessage(*reply);
    Q_EMIT changed();
}

int ZVRReactionModel::rowCount() const {
    // Four fixed rows (titles, cover and facts, abstract, review header) come before the reviews:
    // with 2 reviews loaded there are 6 rows.
    return kFixedRows + int(reviews().size());
}

QString ZVRReactionModel::chineseTitle() const {
    return orBlank(m_book ? m_book->bookChineseTitle : QString());
}

QString ZVRReactionModel::englishTitle() const {
    return orBlank(m_book ? m_book->bookEnglishTitle : QString());
}

QString ZVRReactionModel::coverUrl() const {
    return m_book ? m_book->bookThumbnailURL : QString();
}

QStringList ZVRReactionModel::facts() const {
    const ZVRBook empty;
    const ZVRBook &b = m_book ? *m_book : empty;
    return {QStringLiteral("作   者： ") + orBlank(b.bookChineseAuthor),
            QStringLiteral("译   者： ") + orBlank(b.transtor),
            QStringLiteral("版   本： ") + orBlank(b.readableVersion),
            QStringLiteral("出版社： ") + orBlank(b.bookPublisher)};
}

QString ZVRReactionModel::abstractText() const {
    return QStringLiteral("书籍简介:") + (m_book ? m_book->bookChineseAbstract : QString());
}

void ZVRReactionModel::setAbstractFullHeight(double height) {
    m_abstractFull = height;
}

double ZVRReactionModel::abstractHeight() const {
    // A short abstract is shown whole whatever the toggle says. For example, 30 shows 30, while
    // 120 shows 45 collapsed and 120 expanded.
    if (m_abstractFull <= kCollapsedAbstractHeight)
        return m_abstractFull;
    return m_expanded ? m_abstractFull : kCollapsedAbstractHeight;
}

QString ZVRReactionModel::abstractToggleTitle() const {
    return m_expanded ? QStringLiteral("收起") : QStringLiteral("展开全部");
}

QString ZVRReactionModel::abstractArrowImage() const {
    return m_expanded ? QStringLiteral("upArrow.png") : QStringLiteral("downArrow.png");
}

void ZVRReactionModel::hideAbstract() {
    m_expanded = !m_expanded;
    Q_EMIT changed();
}

QString ZVRReactionModel::reviewCountText() const {
    return QStringLiteral("(共%1条)").arg(total());
}

/*
 * Holds the store home page's data and fixed layout. start() sends one recommend-list query
 * through a ZVRBookListService it owns, and that service answers through requestDidSuccess or
 * requestDidFailed. Success fills the two book lists and the topics, marks the model loaded and
 * copies the section titles and ids from the shared values. A non-null m_service means a query is
 * running, and endQuery() detaches it and schedules its deletion. The geometry functions are
 * static and return fixed page coordinates.
 */
#include "Logic/Store/ZVRRecommendModel.h"

#include "Models/Requests/ZVRBookListRequest.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRJSONValue.h"
#include "Platform/NotificationCenter.h"
#include "Services/ZVRBookListService.h"
#include "Utils/ZVRCheckNetwork.h"
#include "Utils/ZVRCommon.h"
#include "Utils/ZVRSharedValues.h"

#include <QJsonObject>

QRectF ZVRRecommendModel::tileFrame(int section, int index) {
    // Any section other than 2 uses the upper grid. For example, section 2, index 4 is column 1,
    // row 1: x 118, y 995.
    const qreal top = section == 2 ? 820 : 125;
    return QRectF(18 + 100 * (index % 3), top + 175 * (index / 3), 85, 165);
}

QRectF ZVRRecommendModel::titleStripFrame(int section) {
    return QRectF(0, section == 2 ? 795 : 100, 320, 35);
}

QRectF ZVRRecommendModel::allButtonFrame(int section) {
    return QRectF(110, section == 2 ? 1345 : 650, 100, 30);
}

QList<qreal> ZVRRecommendModel::separatorLines() {
    return {310, 485, 685, 790, 1005, 1180};
}

ZVRRecommendModel::ZVRRecommendModel(QObject *parent) : QObject(parent) {}

ZVRRecommendModel::~ZVRRecommendModel() {
    // The observer goes first and the query is detached, so neither a notification nor a late
    // answer reaches a destroyed model.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    endQuery();
}

void ZVRRecommendModel::start() {
    // The "updateStore" observer is added once however often start() runs.
    if (!m_observing) {
        m_observing = true;
        platform::NotificationCenter::defaultCenter().addObserver(
            this, QStringLiteral("updateStore"), [this](const platform::Notification &) {
                // A network report only calls start() again, and start() itself returns while
                // loaded or while a query is running.
                if (ZVRCheckNetwork::curNetworkStatus() != 0)
                    start();
            });
    }
    if (m_loaded || m_service || noWebService())
        return;
    // The request is made once and reused when a failed load is asked again.
    if (!m_request)
        m_request = std::make_shared<ZVRBookListRequest>();
    // Cleared before asking because the success handler appends to these lists rather than
    // replacing them.
    m_books0.clear();
    m_books2.clear();
    m_topics.clear();
    m_service = new ZVRBookListService(this);
    m_service->setDelegate(this);
    m_service->setN(1);
    m_service->getRecommendBookList(m_request);
    emit loadingChanged(true);
}

bool ZVRRecommendModel::noWebService() {
    return !ZVRCommon::hasWebService();
}

void ZVRRecommendModel::endQuery() {
    if (!m_service)
        return;
    // The delegate is cleared first so an answer still on its way calls nothing here.
    m_service->setDelegate(nullptr);
    m_service->deleteLater(); // may be inside its own answer
    m_service = nullptr;
}

QVariantList ZVRRecommendModel::shownTopics() const {
    // Five topics show the first three (⌈5/2⌉).
    return m_secondArray.mid(0, shownTopicCount(int(m_secondArray.size())));
}

std::shared_ptr<ZVRBook> ZVRRecommendModel::recommendBook(int index) const {
    return index >= 0 && index < m_books0.size() ? m_books0.at(index) : nullptr;
}

std::shared_ptr<ZVRBook> ZVRRecommendModel::newBook(int index) const {
    return index >= 0 && index < m_books2.size() ? m_books2.at(index) : nullptr;
}

std::optional<ZVRRecommendModel::TopicTarget> ZVRRecommendModel::topic(int index) const {
    if (index < 0 || index >= m_secondArray.size())
        return std::nullopt;
    const QJsonObject t = QJsonObject::fromVariantMap(m_secondArray.at(index).toMap());
    TopicTarget target;
    target.sid = zvrjson::integerValue(t, QStringLiteral("id"));
    target.url = zvrjson::stringValue(t, QStringLiteral("url"));
    target.describe = zvrjson::stringValue(t, QStringLiteral("describe"));
    target.name = zvrjson::stringValue(t, QStringLiteral("name"));
    return target;
}

void ZVRRecommendModel::requestDidSuccess(const std::shared_ptr<ZVRBookListRequest> &list) {
    // The query ends first, so isLoading() is already false when the signals below go out.
    endQuery();
    m_loaded = true;
    m_total = list->total;
    // A list missing from the reply adds nothing.
    m_books0 += list->bookList.value_or(BookList());
    m_topics += list->bookList1.value_or(QVariantList());
    m_books2 += list->bookList2.value_or(BookList());
    buildSections();
    emit loadingChanged(false);
    emit sectionsReady();
}

void ZVRRecommendModel::requestDidFailed(const std::shared_ptr<ZVRBookListRequest> &reply) {
    endQuery();
    emit loadingChanged(false);
    // m_loaded stays false, so the next start() asks again.
    ZVRCommon::alterErrorMessage(*reply);
    emit loadFailed();
}

void ZVRRecommendModel::buildSections() {
    auto &shared = ZVRSharedValues::shared();
    // The titles and ids the home reply left in the shared values.
    m_name0 = shared.name0;
    m_name1 = shared.name1;
    m_sid1 = shared.sid1;
    m_sid2 = shared.sid2;
    m_secondArray = m_topics;
    // The topics the strip does not show go to the special-offer screen, in place.
    const int shown = shownTopicCount(int(m_topics.size()));
    // With five topics, shown is 3, so topics 3 and 4 replace whatever the shared array held.
    QVariantList &left = *shared.array;
    left.clear();
    for (int i = shown; i < m_topics.size(); ++i)
        left.append(m_topics.at(i));
}

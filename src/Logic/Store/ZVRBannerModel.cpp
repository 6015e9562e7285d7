/*
 * Fetches the banner list and, for a tapped book banner, that book's record. It is the delegate of
 * both services and makes a new service for each query, releasing it in that query's answer.
 * m_isGoing blocks further taps while a book query runs. m_loaded records a successful list, so
 * reloadIfMissing asks again only when none has come and none is on its way.
 */
#include "Logic/Store/ZVRBannerModel.h"

#include "Models/Requests/ZVRBannerListRequest.h"
#include "Models/Requests/ZVRBookByIdRequest.h"
#include "Services/ZVRBannerService.h"
#include "Services/ZVRBookByIdService.h"
#include "Utils/ZVRCommon.h"

namespace {
// With the delegate cleared, a late answer no longer reaches the model. Nulling the pointer is
// also how reloadIfMissing tells that no query is running.
template <typename S> void release(S *&service) {
    if (!service)
        return;
    service->setDelegate(nullptr);
    service->deleteLater(); // may be inside its own answer
    service = nullptr;
}
} // namespace

ZVRBannerModel::ZVRBannerModel(QObject *parent) : QObject(parent) {}

ZVRBannerModel::~ZVRBannerModel() {
    release(m_bannerService);
    release(m_bookByIdService);
}

// Any banner query still running is replaced, and the banners gathered so far are cleared.
void ZVRBannerModel::start() {
    m_isGoing = false;
    m_banners.clear();
    release(m_bannerService);
    m_bannerService = new ZVRBannerService(this);
    m_bannerService->setDelegate(this);
    m_bannerService->getBanner();
}

bool ZVRBannerModel::reloadIfMissing() {
    if (m_loaded || m_bannerService)
        return false;
    start();
    return true;
}

void ZVRBannerModel::openBannerTargetView(const ZVRBanner &banner) {
    if (m_isGoing)
        return;
    if (banner.targetType == ZVRBanner::TargetBook) {
        auto request = std::make_shared<ZVRBookByIdRequest>();
        // A source that is not a number becomes book id 0, and the query is still sent.
        request->bookId = banner.targetSource.trimmed().toLongLong();
        release(m_bookByIdService);
        m_bookByIdService = new ZVRBookByIdService(this);
        m_bookByIdService->setDelegate(this);
        m_bookByIdService->getBookById(request);
        m_isGoing = true;
    } else if (banner.targetType == ZVRBanner::TargetWebPage) {
        emit goSubjectView(banner.targetSource);
    }
}

void ZVRBannerModel::requestDidSuccess(const std::shared_ptr<ZVRBannerListRequest> &reply) {
    // A reply without a list counts as an empty one; it still marks the banners as loaded and
    // emits bannersArrived.
    m_banners += reply->bannerList.value_or(QList<ZVRBanner>());
    m_loaded = true;
    release(m_bannerService);
    emit bannersArrived();
}

// m_loaded stays false here, so a later reloadIfMissing asks again.
void ZVRBannerModel::requestDidFailed(const std::shared_ptr<ZVRBannerListRequest> &reply) {
    ZVRCommon::alterErrorMessage(*reply);
    release(m_bannerService);
}

void ZVRBannerModel::requestDidSuccess(const std::shared_ptr<ZVRBookByIdRequest> &reply) {
    release(m_bookByIdService);
    m_isGoing = false;
    emit goBookDetail(reply->book, true);
}

void ZVRBannerModel::requestDidFailed(const std::shared_ptr<ZVRBookByIdRequest> &reply) {
    ZVRCommon::alterErrorMessage(*reply);
    release(m_bookByIdService);
    // Taps work again, and the null book with false tells the view there is nothing to open.
    m_isGoing = false;
    emit goBookDetail(nullptr, false);
}

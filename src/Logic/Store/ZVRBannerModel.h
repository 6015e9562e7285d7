#pragma once

#include "Models/Requests/ZVRBannerListRequest.h"
#include "Models/Requests/ZVRBookByIdRequest.h"
#include "Models/ZVRBanner.h"
#include "Services/ZVRServiceDelegate.h"

#include <QList>
#include <QObject>

#include <memory>

class ZVRBook;
class ZVRBannerService;
class ZVRBookByIdService;

// The banners of the store's carousel and what a tap on one opens, without widgets. The view
// controller ZVRBannerViewController shows them through ZVRBannerView.
//
// A banner of type 1 names a book of the store: its record is fetched with the single-book
// query and then opened; further taps are ignored while that query runs. Type 0 opens its web
// page; any other type opens nothing. Failures show their message; a banner list that never
// came is asked again by `reloadIfMissing`.
class ZVRBannerModel : public QObject,
                       public ZVRServiceDelegate<ZVRBannerListRequest>,
                       public ZVRServiceDelegate<ZVRBookByIdRequest> {
    Q_OBJECT
public:
    explicit ZVRBannerModel(QObject *parent = nullptr);
    ~ZVRBannerModel() override;

    // Starts the banner query.
    void start();
    // Starts it again when no banner list has come yet (a failed or offline first load) and
    // none is on its way. True when it asked.
    bool reloadIfMissing();
    const QList<ZVRBanner> &banners() const { return m_banners; }
    // A book query for a tapped banner is running.
    bool isGoing() const { return m_isGoing; }

    // A tap on a banner.
    void openBannerTargetView(const ZVRBanner &banner);

    void requestDidSuccess(const std::shared_ptr<ZVRBannerListRequest> &reply) override;
    void requestDidFailed(const std::shared_ptr<ZVRBannerListRequest> &reply) override;
    void requestDidSuccess(const std::shared_ptr<ZVRBookByIdRequest> &reply) override;
    void requestDidFailed(const std::shared_ptr<ZVRBookByIdRequest> &reply) override;

signals:
    // The banners arrived (the carousel is made from them when there is at least one).
    void bannersArrived();
    // goBookDetail:isGo: — the book to open (true), or none after a failure (false).
    void goBookDetail(const std::shared_ptr<ZVRBook> &book, bool isGo);
    // goSubjectView: — the web page to open.
    void goSubjectView(const QString &url);

private:
    ZVRBannerService *m_bannerService = nullptr;
    ZVRBookByIdService *m_bookByIdService = nullptr;
    QList<ZVRBanner> m_banners;
    bool m_isGoing = false;
    bool m_loaded = false;
};

/*
 * Shows the placeholder picture and starts the model when the view loads, then builds the carousel
 * view once the model reports banners. The model's navigation results go on to this controller's
 * delegate, and taps from the carousel go back to the model.
 */
#include "Views/Store/ZVRBannerViewController.h"

#include "Logic/Store/ZVRBannerModel.h"
#include "Models/ZVRBannerList.h"
#include "Platform/ui/ProgressHUD.h"
#include "Views/Store/ZVRBannerView.h"

using namespace platform::ui;

ZVRBannerViewController::ZVRBannerViewController(QObject *parent)
    : ViewController(parent), m_model(new ZVRBannerModel(this)) {
    setObjectName(QStringLiteral("ZVRBannerViewController"));
    connect(m_model, &ZVRBannerModel::bannersArrived, this, &ZVRBannerViewController::makeCarousel);
    connect(m_model, &ZVRBannerModel::goBookDetail, this,
            [this](const std::shared_ptr<ZVRBook> &book, bool isGo) {
                // Only when a book actually came and the view has loaded are its HUDs cleared; a
                // failed query (isGo false) leaves them.
                if (isGo && isViewLoaded())
                    ProgressHUD::hideAllHUDsForView(view());
                if (auto *d = m_delegate.get())
                    d->goBookDetail(book, isGo);
            });
    connect(m_model, &ZVRBannerModel::goSubjectView, this, [this](const QString &url) {
        if (auto *d = m_delegate.get())
            d->goSubjectView(url);
    });
}

ZVRBannerViewController::~ZVRBannerViewController() = default;

void ZVRBannerViewController::viewDidLoad() {
    QWidget *v = view();
    setFrame(v, QRectF(0, 0, 320, kHeight));
    m_placeholder = new ImageView(Image::named(QStringLiteral("banner.png")), v);
    m_placeholder->setObjectName(QStringLiteral("bannerPlaceholder"));
    m_placeholder->setFrame(QRectF(0, 0, bounds(v).width(), kHeight));
    m_model->start();
}

void ZVRBannerViewController::makeCarousel() {
    // The carousel is built at most once and never for an empty list, so a later bannersArrived
    // changes nothing.
    if (m_bannerView || m_model->banners().isEmpty())
        return;
    ZVRBannerList list;
    list.bannerList = m_model->banners();
    list.isAutoShow = true;
    m_bannerView = new ZVRBannerView(QRectF(0, 0, bounds(view()).width(), kHeight), list, view());
    m_bannerView->setDelegate(this);
    // Raised above the placeholder, which stays underneath it.
    m_bannerView->raise();
}

void ZVRBannerViewController::startPageAction() {
    if (m_bannerView)
        m_bannerView->startTimer();
}

void ZVRBannerViewController::viewDidDisappear(bool animated) {
    ViewController::viewDidDisappear(animated);
    // The timer thus runs only between startPageAction and the view disappearing.
    if (m_bannerView)
        m_bannerView->stopTimer();
}

void ZVRBannerViewController::openBannerTargetView(const ZVRBanner &banner) {
    m_model->openBannerTargetView(banner);
}

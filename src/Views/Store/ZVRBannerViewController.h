#pragma once

#include "Platform/WeakDelegate.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/ViewController.h"
#include "Views/Store/ZVRBannerContentView.h"
#include "Views/Store/ZVRBannerView.h"

#include <QPointer>

#include <memory>

class ZVRBannerModel;
class ZVRBook;

class ZVRBannerViewControllerDelegate {
public:
    virtual ~ZVRBannerViewControllerDelegate() = default;
    // The book a banner opened (isGo true), or none after its query failed (false).
    virtual void goBookDetail(const std::shared_ptr<ZVRBook> &book, bool isGo) {
        Q_UNUSED(book);
        Q_UNUSED(isGo);
    }
    // The web page a banner opened.
    virtual void goSubjectView(const QString &url) { Q_UNUSED(url); }
};

// The banner carousel at the top of the store's home page (100 points high): the placeholder
// "banner.png" until the banners arrive, then ZVRBannerView over it. Its rules are
// ZVRBannerModel's.
class ZVRBannerViewController : public platform::ui::ViewController, public ZVRBannerViewDelegate {
    Q_OBJECT
public:
    static constexpr qreal kHeight = 100;

    explicit ZVRBannerViewController(QObject *parent = nullptr);
    ~ZVRBannerViewController() override;

    void setDelegate(ZVRBannerViewControllerDelegate *d) { m_delegate = d; }
    ZVRBannerModel *model() const { return m_model; }
    ZVRBannerView *bannerView() const { return m_bannerView; }

    // Starts the carousel's timer (the owner calls it whenever it is about to appear).
    void startPageAction();
    void openBannerTargetView(const ZVRBanner &banner) override;

protected:
    void viewDidLoad() override;
    void viewDidDisappear(bool animated) override;

private:
    void makeCarousel();

    ZVRBannerModel *m_model = nullptr;
    QPointer<ZVRBannerView> m_bannerView;
    QPointer<platform::ui::ImageView> m_placeholder;
    platform::WeakDelegate<ZVRBannerViewControllerDelegate> m_delegate;
};

#pragma once

#include "Models/ZVRBanner.h"
#include "Platform/WeakDelegate.h"
#include "Platform/ui/ImageView.h"

class ZVRBannerViewDelegate {
public:
    virtual ~ZVRBannerViewDelegate() = default;
    virtual void openBannerTargetView(const ZVRBanner &banner) { Q_UNUSED(banner); }
};

// One page of the carousel: the banner's picture ("banner.png" while it loads), stretched over
// the page; a tap reports the banner to the delegate.
class ZVRBannerContentView : public platform::ui::ImageView {
    Q_OBJECT
public:
    ZVRBannerContentView(const QRectF &frame, const ZVRBanner &banner, const QString &groupId,
                         QWidget *parent = nullptr);

    const ZVRBanner &bannerParam() const { return m_banner; }
    QString groupIdentifier() const { return m_group; }
    void setDelegate(ZVRBannerViewDelegate *d) { m_delegate = d; }

    void tapped();

private:
    ZVRBanner m_banner;
    QString m_group;
    platform::WeakDelegate<ZVRBannerViewDelegate> m_delegate;
};

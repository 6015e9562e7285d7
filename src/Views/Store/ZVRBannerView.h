#pragma once

#include "Models/ZVRBannerList.h"
#include "Platform/ui/PageControl.h"
#include "Platform/ui/ScrollView.h"
#include "Platform/ui/View.h"
#include "Views/Store/ZVRBannerContentView.h"

class ZVRBannerCarousel;

// The carousel's widgets: a paging scroll view holding one ZVRBannerContentView per loaded page
// (tag page + 1) and the page dots. ZVRBannerCarousel decides the pages, the wrap and the timer;
// this view carries them out and reports the scroll view's callbacks to it. A tap on a page goes
// on to the view's own delegate.
class ZVRBannerView : public platform::ui::View,
                      public platform::ui::ScrollViewDelegate,
                      public ZVRBannerViewDelegate {
    Q_OBJECT
public:
    // Makes no pages when the list is empty.
    ZVRBannerView(const QRectF &frame, const ZVRBannerList &list, QWidget *parent = nullptr);
    ~ZVRBannerView() override;

    void setDelegate(ZVRBannerViewDelegate *d) { m_delegate = d; }
    ZVRBannerCarousel *carousel() const { return m_carousel; }
    platform::ui::ScrollView *scrollView() const { return m_scrollView; }
    platform::ui::PageControl *pageControl() const { return m_pageControl; }
    const QList<ZVRBanner> &bannerList() const;
    int currentPage() const;

    void startTimer();
    void stopTimer();

    // Scroll view callbacks.
    void scrollViewDidScroll(platform::ui::ScrollView *sv) override;
    void scrollViewWillBeginDragging(platform::ui::ScrollView *sv) override;
    void scrollViewDidEndDragging(platform::ui::ScrollView *sv, bool willDecelerate) override;
    void scrollViewDidEndDecelerating(platform::ui::ScrollView *sv) override;
    void scrollViewDidEndScrollingAnimation(platform::ui::ScrollView *sv) override;
    // The page dots were touched.
    void valueChanged();
    // A page was tapped.
    void openBannerTargetView(const ZVRBanner &banner) override;

private:
    void loadPage(int page);
    void unloadPage(int page);

    ZVRBannerCarousel *m_carousel = nullptr;
    platform::ui::ScrollView *m_scrollView = nullptr;
    platform::ui::PageControl *m_pageControl = nullptr;
    platform::WeakDelegate<ZVRBannerViewDelegate> m_delegate;
};

/*
 * Builds the carousel's widgets and wires them both ways to ZVRBannerCarousel. The carousel's
 * signals scroll the view, add or drop page views and move the dots, while the scroll view's
 * callbacks and dot touches go back to it. Page views are made on loadPage and torn down on
 * unloadPage, found again by their tag.
 */
#include "Views/Store/ZVRBannerView.h"

#include "Logic/Store/ZVRBannerCarousel.h"

using namespace platform::ui;

ZVRBannerView::ZVRBannerView(const QRectF &frame, const ZVRBannerList &list, QWidget *parent)
    : View(frame, parent), m_carousel(new ZVRBannerCarousel(this)) {
    setObjectName(QStringLiteral("ZVRBannerView"));
    setBackgroundColor(Qt::transparent);
    const qreal w = frame.width(), h = frame.height();

    m_scrollView = new ScrollView(QRectF(0, 0, w, h), this);
    m_scrollView->setObjectName(QStringLiteral("bannerScrollView"));
    m_scrollView->setPagingEnabled(true);
    m_scrollView->setBounces(false);
    m_scrollView->setAlwaysBounceHorizontal(false);
    m_scrollView->setAlwaysBounceVertical(false);
    m_scrollView->setShowsHorizontalScrollIndicator(false);
    m_scrollView->setShowsVerticalScrollIndicator(false);
    m_scrollView->setScrollsToTop(false);
    m_scrollView->setBackgroundColor(Qt::transparent);
    m_scrollView->setClipsToBounds(true);
    m_scrollView->setDelegate(this);

    const int n = int(list.bannerList.size());
    // With two or more banners the content is two pages wider than the banner count, leaving room
    // for the carousel's wrap; e.g. 3 banners in a 320-wide view give 5 pages, 1600 wide. One
    // banner, or none, gets no extra pages.
    const int pages = n >= 2 ? n + 2 : n;
    m_scrollView->setContentSize(QSizeF(w * pages, h));

    const qreal dotsWidth = ZVRBannerCarousel::dotsWidth(n);
    m_pageControl = new PageControl(QRectF((w - dotsWidth) / 2, h - 20, dotsWidth, 12), this);
    m_pageControl->setObjectName(QStringLiteral("bannerPageControl"));
    // Dots are only counted and shown for two or more banners.
    m_pageControl->setNumberOfPages(n >= 2 ? n : 0);
    m_pageControl->setCurrentPage(0);
    m_pageControl->setBackgroundColor(Qt::transparent);
    m_pageControl->setHidden(n < 2);
    connect(m_pageControl, &PageControl::valueChanged, this, &ZVRBannerView::valueChanged);

    connect(m_carousel, &ZVRBannerCarousel::scrollToPage, this, [this](int page, bool animated) {
        m_scrollView->setContentOffset(QPointF(page * m_scrollView->width(), 0), animated);
    });
    connect(m_carousel, &ZVRBannerCarousel::loadPage, this, &ZVRBannerView::loadPage);
    connect(m_carousel, &ZVRBannerCarousel::unloadPage, this, &ZVRBannerView::unloadPage);
    connect(m_carousel, &ZVRBannerCarousel::dotChanged, m_pageControl,
            &PageControl::setCurrentPage);
    // The connections are all made before setBanners, so any page load, scroll or dot change the
    // carousel emits from it reaches this view.
    m_carousel->setAutoShow(true);
    m_carousel->setBanners(list.bannerList);
}

ZVRBannerView::~ZVRBannerView() {
    // The carousel is a child of this view and is destroyed only after this body runs, so its
    // timer is stopped while the widgets still exist.
    m_carousel->stopTimer();
}

const QList<ZVRBanner> &ZVRBannerView::bannerList() const {
    return m_carousel->bannerList();
}

int ZVRBannerView::currentPage() const {
    return m_carousel->currentPage();
}

void ZVRBannerView::startTimer() {
    m_carousel->startTimer();
}

void ZVRBannerView::stopTimer() {
    m_carousel->stopTimer();
}

void ZVRBannerView::loadPage(int page) {
    QWidget *content = m_scrollView->contentView();
    // A page already loaded is left as it is, so a repeated loadPage for the same page adds no
    // second view.
    if (platform::ui::viewWithTag(content, page + 1))
        return;
    const qreal w = m_scrollView->width(), h = m_scrollView->height();
    auto *pageView = new ZVRBannerContentView(
        QRectF(page * w, 0, w, h), m_carousel->bannerList().at(page), QStringLiteral("1"));
    pageView->setTag(page + 1);
    pageView->setDelegate(this);
    m_scrollView->addContentSubview(pageView);
}

void ZVRBannerView::unloadPage(int page) {
    // Unloading a page that was never loaded does nothing.
    if (QWidget *old = platform::ui::viewWithTag(m_scrollView->contentView(), page + 1)) {
        if (auto *image = qobject_cast<ImageView *>(old))
            image->setImage(Image());
        platform::ui::removeFromSuperview(old);
    }
}

void ZVRBannerView::scrollViewDidScroll(ScrollView *sv) {
    m_carousel->scrollViewDidScroll(sv->contentOffset().x(), sv->width());
}

void ZVRBannerView::scrollViewWillBeginDragging(ScrollView *) {
    m_carousel->scrollViewWillBeginDragging();
}

void ZVRBannerView::scrollViewDidEndDragging(ScrollView *, bool) {
    m_carousel->scrollViewDidEndDragging();
}

void ZVRBannerView::scrollViewDidEndDecelerating(ScrollView *) {
    // The end of a drag's deceleration and the end of a programmatic scroll animation both count,
    // for the carousel, as the scroll having ended.
    m_carousel->scrollViewDidEndScrolling();
}

void ZVRBannerView::scrollViewDidEndScrollingAnimation(ScrollView *) {
    m_carousel->scrollViewDidEndScrolling();
}

void ZVRBannerView::valueChanged() {
    // The page control has already moved to the touched dot; its new page is what the carousel
    // gets.
    m_carousel->dotTapped(m_pageControl->currentPage());
}

void ZVRBannerView::openBannerTargetView(const ZVRBanner &banner) {
    if (auto *d = m_delegate.get())
        d->openBannerTargetView(banner);
}

#pragma once

#include "Models/ZVRBanner.h"

#include <QList>
#include <QObject>
#include <QSet>

namespace platform {
class Timer;
}

// The paging of the store's banner carousel, without its widgets: the pages, the page on screen,
// the dots, which pages are loaded, the endless wrap and the automatic advance on the program's
// clock (platform::Clock, so tests drive it).
//
// With n >= 2 banners the pages are the banners with a copy of the last one in front and a copy
// of the first one at the end (n + 2 pages); the carousel starts on page 1 and a move that ends
// on a copy jumps without animation to the banner it copies. One banner is one page, with no
// dots and no timer (nowhere to go); no banner makes no carousel.
//
// The view reports its scroll view's callbacks here and carries out what the signals ask:
// scroll to a page (offset = page × page width), load or unload the picture of a page, show a
// dot.
class ZVRBannerCarousel : public QObject {
    Q_OBJECT
public:
    static constexpr float kShowTimePerAD = 5.0f; // seconds per banner

    explicit ZVRBannerCarousel(QObject *parent = nullptr);
    ~ZVRBannerCarousel() override;

    // Builds the pages from the banners, moves to the first real banner and starts the timer.
    void setBanners(const QList<ZVRBanner> &banners);

    int bannerCount() const { return m_count; }
    // The pages: n + 2 for n >= 2 banners, else n.
    const QList<ZVRBanner> &bannerList() const { return m_pages; }
    int pageCount() const { return int(m_pages.size()); }
    int currentPage() const { return m_currentPage; }
    // The dot shown: the position of the banner on screen among the n banners.
    int currentDot() const { return m_currentDot; }
    // Dots: n for n >= 2 banners, none for fewer.
    int numberOfDots() const { return m_count >= 2 ? m_count : 0; }
    // Width of the row of dots: 16 × pages − 42 (16·n − 10) for n >= 2 banners, else 0.
    static qreal dotsWidth(int bannerCount);
    // The pages whose pictures are loaded now.
    QSet<int> loadedPages() const { return m_loaded; }
    bool pageControlUsed() const { return m_pageControlUsed; }

    bool isAutoShow() const { return m_isAutoShow; }
    void setAutoShow(bool autoShow) { m_isAutoShow = autoShow; }
    bool isTimerRunning() const;
    // Stops any running timer, then, when the carousel advances by itself and has somewhere to
    // go, schedules the advance every 5.0 s.
    void startTimer();
    void stopTimer();
    // One automatic advance: scroll, animated, to the next page.
    void changeScrollContentView();

    // The page under an offset: the page whose centre is nearest.
    static int pageForOffset(qreal x, qreal pageWidth);
    // The dot of a page among n banners.
    static int dotForPage(int page, int bannerCount);

    // ---- The scroll view's callbacks ----
    void scrollViewDidScroll(qreal offsetX, qreal pageWidth);
    void scrollViewWillBeginDragging();
    void scrollViewDidEndDragging();
    // The end of a swipe's deceleration or of an animated move (the same for both).
    void scrollViewDidEndScrolling();
    // The page dots were touched; `dot` is the dot they now show.
    void dotTapped(int dot);

signals:
    void scrollToPage(int page, bool animated);
    void loadPage(int page);
    void unloadPage(int page);
    void dotChanged(int dot);

private:
    void load(int page);
    void unload(int page);
    void setDot(int dot);

    QList<ZVRBanner> m_pages;
    int m_count = 0;
    int m_currentPage = 0;
    int m_currentDot = 0;
    bool m_isAutoShow = true;
    bool m_pageControlUsed = false;
    QSet<int> m_loaded;
    platform::Timer *m_timer;
};

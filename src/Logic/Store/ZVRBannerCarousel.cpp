/*
 * Keeps the carousel's page list, including the wrap copies, along with the current page, the
 * current dot, the set of loaded pages and a timer. The view feeds it scroll callbacks and carries
 * out its signals. setBanners resets everything. Each timer tick asks for an animated move to the
 * next page. Scroll reports update the page and dot and keep three pages loaded around it. The end
 * of a move jumps from a copy to the banner it copies. A dot tap marks the move as dot-driven, so
 * scroll reports are ignored until that move ends.
 */
#include "Logic/Store/ZVRBannerCarousel.h"

#include "Platform/Clock.h"
#include "Platform/Log.h"

#include <cmath>

ZVRBannerCarousel::ZVRBannerCarousel(QObject *parent)
    : QObject(parent), m_timer(new platform::Timer(this)) {
    connect(m_timer, &platform::Timer::timeout, this, &ZVRBannerCarousel::changeScrollContentView);
}

ZVRBannerCarousel::~ZVRBannerCarousel() = default;

// The timer stops first so it cannot advance the new pages. Loaded pages are forgotten without
// unloadPage signals.
void ZVRBannerCarousel::setBanners(const QList<ZVRBanner> &banners) {
    stopTimer();
    m_loaded.clear();
    m_pageControlUsed = false;
    m_count = int(banners.size());
    m_pages = banners;
    // Example: banners A, B, C give the pages C A B C A, five in all, with page 1 being A.
    if (m_count >= 2) {
        m_pages.append(banners.first());
        m_pages.prepend(banners.last());
    }
    m_currentPage = 0;
    m_currentDot = 0;
    if (m_count == 0)
        return;
    if (m_count == 1) {
        // One page: shown where it is; no dots and no timer.
        load(0);
        return;
    }
    emit scrollToPage(1, false);
    // The move loads the pages around page 1 through the scroll callback; a view that has not
    // laid out yet reports nothing, so make sure they are there.
    m_currentPage = 1;
    setDot(0);
    for (int p = 0; p <= 2; ++p)
        load(p);
    startTimer();
}

// Example: 3 banners give 16 × 5 − 42 = 38.
qreal ZVRBannerCarousel::dotsWidth(int bannerCount) {
    return bannerCount >= 2 ? 16.0 * (bannerCount + 2) - 42.0 : 0.0;
}

bool ZVRBannerCarousel::isTimerRunning() const {
    return m_timer->isActive();
}

void ZVRBannerCarousel::startTimer() {
    stopTimer();
    if (!m_isAutoShow || m_count < 2)
        return;
    m_timer->start(int(kShowTimePerAD * 1000));
}

void ZVRBannerCarousel::stopTimer() {
    m_timer->stop();
}

void ZVRBannerCarousel::changeScrollContentView() {
    if (m_count < 2)
        return;
    // The target never passes the last page, a copy of the first banner; scrollViewDidEndScrolling
    // then jumps back to page 1.
    emit scrollToPage(qMin(m_currentPage + 1, pageCount() - 1), true);
}

int ZVRBannerCarousel::pageForOffset(qreal x, qreal pageWidth) {
    if (pageWidth <= 0)
        return 0;
    // The page changes at half a width. With a width of 320, x = 150 gives floor(−0.03) + 1 = 0,
    // and x = 170 gives floor(0.03) + 1 = 1.
    return int(std::floor((x - pageWidth / 2) / pageWidth)) + 1;
}

// Example with 3 banners: page 0 (a copy of C) shows dot 2, page 4 (a copy of A) shows dot 0, and
// page 2 shows dot 1.
int ZVRBannerCarousel::dotForPage(int page, int bannerCount) {
    if (bannerCount < 2)
        return 0;
    if (page <= 0)
        return bannerCount - 1;
    if (page >= bannerCount + 1)
        return 0;
    return page - 1;
}

void ZVRBannerCarousel::scrollViewDidScroll(qreal offsetX, qreal pageWidth) {
    // During a dot-driven move, the pages scrolled past change neither the dot nor what is loaded.
    if (m_pageControlUsed || m_count == 0)
        return;
    const int page = pageForOffset(offsetX, pageWidth);
    m_currentPage = page;
    setDot(dotForPage(page, m_count));
    // The pages two away are dropped and the current page plus its neighbours are loaded; load and
    // unload ignore pages out of range and repeats.
    unload(page - 2);
    unload(page + 2);
    load(page - 1);
    load(page);
    load(page + 1);
}

void ZVRBannerCarousel::scrollViewWillBeginDragging() {
    stopTimer();
}

void ZVRBannerCarousel::scrollViewDidEndDragging() {
    startTimer();
}

void ZVRBannerCarousel::scrollViewDidEndScrolling() {
    if (m_pageControlUsed) {
        m_pageControlUsed = false;
        startTimer();
    }
    if (m_count < 2)
        return;
    // Example with 3 banners: ending on page 0 jumps to page 3 (C), and ending on page 4 jumps to
    // page 1 (A). Neither jump is animated.
    if (m_currentPage <= 0)
        emit scrollToPage(m_count, false);
    else if (m_currentPage >= m_count + 1)
        emit scrollToPage(1, false);
}

void ZVRBannerCarousel::dotTapped(int dot) {
    if (m_count < 2)
        return;
    ZVRLOG(QStringLiteral("VALUE CHANGED curPage:%1").arg(dot));
    // The target page is dot + 1. Its neighbours are the pages dot through dot + 2, which are
    // loaded, while dot − 1 and dot + 3 are unloaded.
    dot = qBound(0, dot, m_count - 1);
    stopTimer();
    m_pageControlUsed = true;
    m_currentPage = dot + 1;
    setDot(dot);
    unload(dot - 1);
    unload(dot + 3);
    load(dot);
    load(dot + 1);
    load(dot + 2);
    emit scrollToPage(dot + 1, true);
}

void ZVRBannerCarousel::load(int page) {
    if (page < 0 || page >= pageCount() || m_loaded.contains(page))
        return;
    m_loaded.insert(page);
    emit loadPage(page);
}

void ZVRBannerCarousel::unload(int page) {
    if (page < 0 || page >= pageCount() || !m_loaded.contains(page))
        return;
    m_loaded.remove(page);
    emit unloadPage(page);
}

void ZVRBannerCarousel::setDot(int dot) {
    // dotChanged is emitted only on a real change, so setting the same dot again is silent.
    if (dot == m_currentDot)
        return;
    m_currentDot = dot;
    emit dotChanged(dot);
}

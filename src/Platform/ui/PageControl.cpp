/*
 * Draws a centred row of dots, one per page, with the current page in its own colour, and moves
 * one page per click. The setters clamp the current page into range. Painting and click handling
 * both use sizeForNumberOfPages, so clicks are judged against the same dot positions that are
 * drawn.
 */
#include "Platform/ui/PageControl.h"

#include <QMouseEvent>
#include <QPainter>

namespace platform::ui {

namespace {
// Dot diameter, and distance from one dot's left edge to the next.
constexpr qreal kDot = 7;
constexpr qreal kStep = 16;
} // namespace

PageControl::PageControl(QWidget *parent) : View(parent) {
    setObjectName(QStringLiteral("pageControl"));
}

PageControl::PageControl(const QRectF &frame, QWidget *parent) : PageControl(parent) {
    setFrame(frame);
}

qreal PageControl::sizeForNumberOfPages(int pages) {
    // For example, 5 pages need 4 × 16 + 7 = 71.
    return pages <= 0 ? 0 : (pages - 1) * kStep + kDot;
}

void PageControl::setNumberOfPages(int pages) {
    m_pages = qMax(0, pages);
    // Keeps the index valid when the count shrinks; 0 pages gives index 0.
    m_current = qBound(0, m_current, qMax(0, m_pages - 1));
    update();
}

void PageControl::setCurrentPage(int page) {
    m_current = qBound(0, page, qMax(0, m_pages - 1));
    update();
}

void PageControl::setHidesForSinglePage(bool hides) {
    m_hidesForSingle = hides;
    update();
}

void PageControl::setPageIndicatorTintColor(const QColor &c) {
    m_dot = c;
    update();
}

void PageControl::setCurrentPageIndicatorTintColor(const QColor &c) {
    m_currentDot = c;
    update();
}

void PageControl::paintEvent(QPaintEvent *event) {
    View::paintEvent(event);
    if (m_pages <= 0 || (m_hidesForSingle && m_pages == 1))
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal total = sizeForNumberOfPages(m_pages);
    // Centres the row: width 100 with 5 pages starts at (100 − 71) / 2 = 14.5.
    qreal x = (width() - total) / 2;
    const qreal y = (height() - kDot) / 2;
    for (int i = 0; i < m_pages; ++i) {
        p.setBrush(i == m_current ? m_currentDot : m_dot);
        p.drawEllipse(QRectF(x, y, kDot, kDot));
        x += kStep;
    }
}

void PageControl::mousePressEvent(QMouseEvent *event) {
    // Accepting the press makes the release come to this widget.
    event->accept();
}

void PageControl::mouseReleaseEvent(QMouseEvent *event) {
    event->accept();
    if (m_pages <= 1 || !rect().contains(event->position().toPoint()))
        return;
    const qreal total = sizeForNumberOfPages(m_pages);
    // The current dot's centre. A click exactly on the centre counts as left of it and goes back.
    const qreal currentX = (width() - total) / 2 + m_current * kStep + kDot / 2;
    const int next = event->position().x() > currentX ? m_current + 1 : m_current - 1;
    // At either end the page does not wrap and no signal is emitted.
    if (next < 0 || next >= m_pages)
        return;
    m_current = next;
    update();
    emit valueChanged();
}

} // namespace platform::ui

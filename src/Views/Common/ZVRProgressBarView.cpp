/*
 * Draws a progress bar from two pictures: the track, and a fill over it whose width is the
 * fraction of the stored frame width.
 */
#include "Views/Common/ZVRProgressBarView.h"

#include <cmath>

using namespace platform::ui;

ZVRProgressBarView::ZVRProgressBarView(const QRectF &frame, QWidget *parent)
    : View(parent), m_frame(frame) {
    setObjectName(QStringLiteral("ZVRProgressBarView"));
    setFrame(frame);
    setBackgroundColor(Qt::transparent);
    m_outter = new ImageView(Image::named(QStringLiteral("progressbar_bg.png")), this);
    m_outter->setFrame(QRectF(0, 0, frame.width(), frame.height()));
    m_inner = new ImageView(Image::named(QStringLiteral("progressbar_item.png")).stretchable(14, 0),
                            this);
    m_inner->setFrame(QRectF(0, 0, frame.width(), frame.height()));
    m_inner->raise();
}

void ZVRProgressBarView::setProgress(float fraction) {
    // A fraction outside 0..1 (or not a number) must not draw outside the track.
    if (std::isnan(fraction))
        fraction = 0;
    // After clamping, 0.5 on a 200-wide bar gives a 100-wide fill, and 1.7 gives 200.
    fraction = qBound(0.0f, fraction, 1.0f);
    m_inner->setFrame(QRectF(0, 0, fraction * m_frame.width(), m_frame.height()));
}

void ZVRProgressBarView::resetProgress() {
    m_outter->setFrame(QRectF(0, 0, m_frame.width(), m_frame.height()));
    m_inner->setFrame(QRectF(0, 0, m_frame.width(), m_frame.height()));
}

void ZVRProgressBarView::setProgressWidth(const QRectF &frame, float fraction) {
    // Stored so later setProgress and resetProgress calls size the bar against the new frame.
    m_frame = frame;
    setFrame(frame);
    if (std::isnan(fraction))
        fraction = 0;
    m_outter->setFrame(QRectF(0, 0, frame.width(), frame.height()));
    // In this method the fill starts 4 points in from the left and the top, and its width is frame
    // width × fraction, for example 200 × 0.25 = 50.
    m_inner->setFrame(QRectF(4, 4, frame.width() * fraction, frame.height()));
}

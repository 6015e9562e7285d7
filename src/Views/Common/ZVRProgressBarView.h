#pragma once

#include "Platform/ui/ImageView.h"
#include "Platform/ui/View.h"

// A thin picture progress bar: the track, and over it the fill stretched to the fraction.
class ZVRProgressBarView : public platform::ui::View {
    Q_OBJECT
public:
    explicit ZVRProgressBarView(const QRectF &frame, QWidget *parent = nullptr);

    void setProgress(float fraction);
    void resetProgress();
    void setProgressWidth(const QRectF &frame, float fraction);
    platform::ui::ImageView *inner() const { return m_inner; }
    platform::ui::ImageView *outter() const { return m_outter; }

private:
    QRectF m_frame;
    platform::ui::ImageView *m_outter = nullptr;
    platform::ui::ImageView *m_inner = nullptr;
};

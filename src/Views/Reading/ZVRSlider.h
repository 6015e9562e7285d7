#pragma once

#include "Platform/ui/View.h"

// A horizontal slider: a track and a round thumb between a minimum and a maximum value. A press
// or a drag moves the thumb under the pointer (valueChanged on every change); the release, inside
// or outside, emits released(). setValue() clamps and emits nothing.
class ZVRSlider : public platform::ui::View {
    Q_OBJECT
public:
    explicit ZVRSlider(const QRectF &frame, QWidget *parent = nullptr);

    void setMinimumValue(float v);
    void setMaximumValue(float v);
    float minimumValue() const { return m_min; }
    float maximumValue() const { return m_max; }
    void setValue(float v);
    float value() const { return m_value; }
    void setTrackColors(const QColor &minimumTrack, const QColor &maximumTrack);

    // Moves the thumb to the value under x (view coordinates) as a drag would.
    void dragTo(qreal x);

signals:
    void valueChanged(float value);
    void released();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    float clamp(float v) const;
    qreal thumbRadius() const;
    float m_min = 0, m_max = 1, m_value = 0;
    QColor m_minTrack{230, 126, 34}, m_maxTrack{200, 200, 200};
    bool m_tracking = false;
};

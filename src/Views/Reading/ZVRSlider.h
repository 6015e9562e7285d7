#pragma once

#include "Platform/ui/View.h"

// A horizontal slider: a track and a round thumb between a minimum and a maximum value. A press
// or a drag moves the thumb under the pointer (valueChanged on every change); the release, inside
// or outside, emits released(). setValue() clamps and emits nothing.
//
// Tab reaches it (never a click). With the keyboard, Left and Down move it one step back, Right
// and Up one step on, Page Up a larger step back and Page Down one on (as the reader's own Page
// Down goes forward); each press moves as a short drag and its release would (valueChanged,
// then released()). A screen that reads keys before its controls passes these on to a slider
// that has the keyboard. `lastMoveByKey()` tells a key's move from a drag's.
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
    // How far an arrow key and Page Up or Page Down move the value.
    void setKeySteps(float step, float pageStep);
    float keyStep() const { return m_keyStep; }
    float keyPageStep() const { return m_keyPageStep; }
    // Whether the last move was made by a key (false after a press of the pointer).
    bool lastMoveByKey() const { return m_byKey; }

signals:
    void valueChanged(float value);
    void released();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    float clamp(float v) const;
    qreal thumbRadius() const;
    // The step a key moves by for `key` (signed); 0 when the key is none of the slider's.
    float stepFor(const QKeyEvent *event) const;
    float m_min = 0, m_max = 1, m_value = 0;
    float m_keyStep = 0.1f, m_keyPageStep = 0.25f;
    QColor m_minTrack{230, 126, 34}, m_maxTrack{200, 200, 200};
    bool m_tracking = false;
    bool m_byKey = false;
};

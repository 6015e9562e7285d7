#pragma once

#include "Platform/ui/Button.h"
#include "Platform/ui/View.h"
#include "Platform/WeakDelegate.h"

#include <QPointer>

class ZVRToggleView;

class ZVRToggleViewDelegate {
public:
    virtual ~ZVRToggleViewDelegate() = default;
    // The left half ("关") or the right half ("开") of the toggle tagged `tag` was touched.
    virtual void selectLeftButton(int tag) { Q_UNUSED(tag); }
    virtual void selectRightButton(int tag) { Q_UNUSED(tag); }
};

// A two-state toggle: two halves, "关" at the left and "开" at the right; the half that is on
// is drawn raised. A touch on a half turns it on and tells the delegate.
class ZVRToggleView : public platform::ui::View {
    Q_OBJECT
public:
    explicit ZVRToggleView(const QRectF &frame, QWidget *parent = nullptr);

    void setDelegate(ZVRToggleViewDelegate *d) { m_delegate = d; }
    // True: the right half ("开") is on.
    void setOn(bool on);
    bool isOn() const { return m_on; }
    // The two halves (buttons that draw nothing; the toggle draws them).
    platform::ui::Button *leftButton() const { return m_left; }
    platform::ui::Button *rightButton() const { return m_right; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void layoutSubviews() override;

private:
    void touched(bool right);
    QPointer<platform::ui::Button> m_left, m_right;
    platform::WeakDelegate<ZVRToggleViewDelegate> m_delegate;
    bool m_on = false;
};

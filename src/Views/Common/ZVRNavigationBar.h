#pragma once

#include "Platform/WeakDelegate.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/View.h"

class ZVRNavigationBarDelegate {
public:
    virtual ~ZVRNavigationBarDelegate() = default;
    // The back button was touched.
    virtual void back() {}
};

// The title bar of the screens that hide the navigation bar: a background picture, a centred
// title and a back button "  返回" at the left.
class ZVRNavigationBar : public platform::ui::View {
    Q_OBJECT
public:
    explicit ZVRNavigationBar(const QRectF &frame, QWidget *parent = nullptr);

    platform::ui::Label *titleLabel() const { return m_titleLabel; }
    platform::ui::Button *backButton() const { return m_backButton; }
    platform::ui::ImageView *backgroundView() const { return m_background; }
    platform::ui::Label *backLabel() const { return m_backLabel; }
    void setDelegate(ZVRNavigationBarDelegate *d) { m_delegate = d; }
    ZVRNavigationBarDelegate *delegate() const { return m_delegate.get(); }

    void backButtonPressed();

private:
    platform::ui::ImageView *m_background = nullptr;
    platform::ui::Label *m_titleLabel = nullptr;
    platform::ui::Button *m_backButton = nullptr;
    platform::ui::Label *m_backLabel = nullptr;
    platform::WeakDelegate<ZVRNavigationBarDelegate> m_delegate;
};

#pragma once

#include "Platform/WeakDelegate.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/View.h"

class SubSpecialtitleviewDelegate {
public:
    virtual ~SubSpecialtitleviewDelegate() = default;
    virtual void selectspecialtitle(int index) = 0;
};

// One topic picture of the home page's strip (150 × 90, rounded corners); a tap tells the
// delegate which topic it was.
class ZVRSubSpecialtitleview : public platform::ui::View {
    Q_OBJECT
public:
    explicit ZVRSubSpecialtitleview(const QRectF &frame, QWidget *parent = nullptr);

    void setIndex(int index) { m_index = index; }
    int index() const { return m_index; }
    void setDelegate(SubSpecialtitleviewDelegate *d) { m_delegate = d; }
    // Shows the picture at `url`, "banner.png" while it loads.
    void setPictureURL(const QString &url);
    platform::ui::ImageView *Speimageview() const { return m_image; }

    void tapped();

private:
    int m_index = 0;
    platform::WeakDelegate<SubSpecialtitleviewDelegate> m_delegate;
    platform::ui::ImageView *m_image = nullptr;
};

/*
 * Builds one tappable topic picture: a rounded 150 by 90 image view whose tap gesture and keyboard
 * activation both call tapped(), which hands the stored index to the delegate.
 */
#include "Views/Store/ZVRSubSpecialtitleview.h"

#include "Platform/ui/GestureRecognizer.h"
#include "Platform/ui/KeyboardFocus.h"

using namespace platform::ui;

ZVRSubSpecialtitleview::ZVRSubSpecialtitleview(const QRectF &frame, QWidget *parent)
    : View(frame, parent) {
    setObjectName(QStringLiteral("ZVRSubSpecialtitleview"));
    m_image = new ImageView(this);
    m_image->setObjectName(QStringLiteral("Speimageview"));
    m_image->setFrame(QRectF(0, 0, 150, 90));
    m_image->setCornerRadius(6);
    m_image->setClipsToBounds(true);
    m_image->setUserInteractionEnabled(true);
    new TapGestureRecognizer(m_image, [this](GestureRecognizer *) { tapped(); });
    // Tab reaches it; Space, Return and Enter do what a tap does.
    platform::ui::KeyboardFocus::makeTarget(this, [this] { tapped(); });
}

void ZVRSubSpecialtitleview::setPictureURL(const QString &url) {
    m_image->setImageWithURL(QUrl(url), Image::named(QStringLiteral("banner.png")));
}

void ZVRSubSpecialtitleview::tapped() {
    // The delegate is held weakly, so a delegate destroyed after setDelegate is skipped instead of
    // being called.
    if (auto *d = m_delegate.get())
        d->selectspecialtitle(m_index);
}

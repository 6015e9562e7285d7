/*
 * Shows one banner's picture as a tappable page; a tap and a keyboard activation both go through
 * tapped(), which hands the stored banner to the delegate.
 */
#include "Views/Store/ZVRBannerContentView.h"

#include "Platform/ui/GestureRecognizer.h"
#include "Platform/ui/KeyboardFocus.h"

using namespace platform::ui;

ZVRBannerContentView::ZVRBannerContentView(const QRectF &frame, const ZVRBanner &banner,
                                           const QString &groupId, QWidget *parent)
    : ImageView(parent), m_banner(banner), m_group(groupId) {
    setObjectName(QStringLiteral("ZVRBannerContentView"));
    setFrame(frame);
    setUserInteractionEnabled(true);
    setContentMode(ContentMode::ScaleToFill);
    setBackgroundColor(Qt::transparent);
    setImageWithURL(QUrl(banner.bannerUrl), Image::named(QStringLiteral("banner.png")));
    new TapGestureRecognizer(this, [this](GestureRecognizer *) { tapped(); });
    // Tab reaches it; Space, Return and Enter do what a tap does.
    platform::ui::KeyboardFocus::makeTarget(this, [this] { tapped(); });
}

void ZVRBannerContentView::tapped() {
    // A page whose delegate is unset, or for which m_delegate.get() gives null, ignores the tap.
    if (auto *d = m_delegate.get())
        d->openBannerTargetView(m_banner);
}

/*
 * Displays an Image in a View, placed by one of the content modes, with optional rounded clipping
 * and rotation about the centre. setImageWithURL() shows a placeholder and asks the shared image
 * cache. It keeps the returned ticket only while the answer is pending, so that cancelImageLoad()
 * and the destructor can withdraw it. Rotation keeps two values: the model value, set at once, and
 * the shown value, which an animation step moves towards it.
 */
#include "Platform/ui/ImageView.h"

#include "Platform/ui/Animation.h"
#include "Platform/ui/ImageCache.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <memory>

namespace platform::ui {

ImageView::ImageView(QWidget *parent) : View(parent) {
    setUserInteractionEnabled(false);
}

ImageView::ImageView(const Image &image, QWidget *parent) : ImageView(parent) {
    m_image = image;
    // The frame takes the picture's size in points, placed at the origin.
    if (!image.isNull())
        setFrame(QRectF(QPointF(0, 0), image.size()));
}

ImageView::~ImageView() {
    cancelImageLoad();
}

void ImageView::setImage(const Image &image) {
    cancelImageLoad();
    // Clearing the URL makes the callback's check ignore any late delivery for the old one.
    m_url = QUrl();
    m_image = image;
    update();
}

void ImageView::setImageWithURL(const QUrl &url, const Image &placeholder) {
    cancelImageLoad();
    m_url = url;
    m_image = placeholder;
    update();
    if (!ImageCache::isAllowedUrl(url))
        return;
    // A picture in memory arrives before load() returns; only a pending one keeps a ticket.
    auto delivered = std::make_shared<bool>(false);
    QPointer<ImageView> self(this);
    const quint64 ticket =
        ImageCache::shared().load(url, this, [self, url, delivered](const Image &img) {
            *delivered = true;
            // By the time the picture arrives, the view may be gone or may have moved on to
            // another URL.
            if (!self || self->m_url != url)
                return;
            self->m_ticket = 0;
            // A failed load keeps the placeholder but still reports imageLoaded(false).
            if (!img.isNull()) {
                self->m_image = img;
                self->update();
            }
            emit self->imageLoaded(!img.isNull());
        });
    if (!*delivered)
        m_ticket = ticket;
}

void ImageView::cancelImageLoad() {
    if (m_ticket) {
        ImageCache::shared().cancel(m_ticket);
        m_ticket = 0;
    }
}

void ImageView::setContentMode(ContentMode mode) {
    m_mode = mode;
    update();
}

void ImageView::setRotation(qreal radians) {
    if (Animation::recording()) {
        const qreal from = m_rotation;
        QPointer<ImageView> self(this);
        // The model value jumps to the end at once and only the shown value follows the step. For
        // example, turning from 0 to π shows π/2 at t = 0.5.
        m_rotation = radians;
        Animation::recordStep([self, from, radians](qreal t) {
            if (self) {
                self->m_rotationShown = from + (radians - from) * t;
                self->update();
            }
        });
        return;
    }
    m_rotation = radians;
    m_rotationShown = radians;
    update();
}

void ImageView::paintEvent(QPaintEvent *) {
    QPainter p(this);
    paintBackground(p);
    if (m_image.isNull())
        return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r(rect());
    if (cornerRadius() > 0) {
        QPainterPath path;
        path.addRoundedRect(r, cornerRadius(), cornerRadius());
        p.setClipPath(path);
    }
    if (m_rotationShown != 0) {
        p.translate(r.center());
        // QPainter::rotate takes degrees.
        p.rotate(m_rotationShown * 180.0 / M_PI);
        p.translate(-r.center());
    }
    const QSizeF s = m_image.size();
    QRectF target = r;
    switch (m_mode) {
    case ContentMode::ScaleToFill:
        break;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
        // For example, a 100×50 picture in a 200×200 view: fit gives 200×100 centred at y = 50,
        // and fill gives 400×200 centred at x = −100, clipped to the view.
        const QSizeF scaled = s.scaled(r.size(), m_mode == ContentMode::ScaleAspectFit
                                                     ? Qt::KeepAspectRatio
                                                     : Qt::KeepAspectRatioByExpanding);
        target = QRectF(QPointF(0, 0), scaled);
        target.moveCenter(r.center());
        // Intersecting keeps the rounded-corner clip set above.
        if (m_mode == ContentMode::ScaleAspectFill)
            p.setClipRect(r, Qt::IntersectClip);
        break;
    }
    case ContentMode::Center:
        // Center and the edge modes keep the picture's own size without scaling, so it may
        // overflow the view.
        target = QRectF(QPointF(0, 0), s);
        target.moveCenter(r.center());
        break;
    case ContentMode::Top:
        target = QRectF((r.width() - s.width()) / 2, 0, s.width(), s.height());
        break;
    case ContentMode::Bottom:
        target =
            QRectF((r.width() - s.width()) / 2, r.height() - s.height(), s.width(), s.height());
        break;
    case ContentMode::Left:
        target = QRectF(0, (r.height() - s.height()) / 2, s.width(), s.height());
        break;
    case ContentMode::Right:
        target =
            QRectF(r.width() - s.width(), (r.height() - s.height()) / 2, s.width(), s.height());
        break;
    }
    // Caps are honoured in every mode because drawing goes through Image::draw.
    m_image.draw(&p, target);
}

} // namespace platform::ui

/*
 * Loads pictures from resources, files or bytes through one size-checked decoder. It draws them
 * scaled whole, as nine slices around stretch caps, or tiled. named() caches by resolved file name
 * and prefers a double-density variant. size() and the caps work in points, dividing pixels by the
 * device pixel ratio.
 */
#include "Platform/ui/Image.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QPainter>

namespace platform::ui {

namespace {
QImage decode(QImageReader &reader) {
    const QSize size = reader.size();
    // The header size is checked before any decoding. An invalid size, from a format that gives
    // none, is let through to the check after reading.
    if (size.isValid() && qint64(size.width()) * size.height() > Image::kMaxPixels)
        return {};
    // The reader's limit is in megabytes: 16 MiB × 4 / 1 MiB gives 64.
    reader.setAllocationLimit(int(Image::kMaxBytes * 4 / (1024 * 1024)));
    QImage img = reader.read();
    if (!img.isNull() && qint64(img.width()) * img.height() > Image::kMaxPixels)
        return {};
    return img;
}

// Function-local static built on first use; its entries are never removed.
QHash<QString, QImage> &namedCache() {
    static QHash<QString, QImage> cache;
    return cache;
}
} // namespace

Image Image::named(const QString &name) {
    if (name.isEmpty())
        return {};
    QString file = name;
    // "arrow" becomes "arrow.png", while "arrow.jpg" stays as it is.
    if (!file.contains(QLatin1Char('.')))
        file += QStringLiteral(".png");
    auto &cache = namedCache();
    auto it = cache.find(file);
    if (it == cache.end()) {
        QImage img;
        // A name containing ".." loads nothing, but its null picture is still cached below.
        if (!file.contains(QLatin1String(".."))) {
            // A picture drawn with twice the pixels ("<name>@2x.png") is preferred; it keeps
            // its size in points (the reader takes the scale from the name).
            QString doubled = file;
            doubled.insert(doubled.lastIndexOf(u'.'), QStringLiteral("@2x"));
            img = fromFile(QStringLiteral(":/images/") + doubled).image();
            if (img.isNull())
                img = fromFile(QStringLiteral(":/images/") + file).image();
            else if (img.devicePixelRatio() < 2)
                img.setDevicePixelRatio(2);
        }
        // Null results are cached too, so a missing name is looked up only once.
        it = cache.insert(file, img);
    }
    Image out(it.value());
    out.m_name = file;
    return out;
}

Image Image::fromFile(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Checked before decoding, so an oversized file is never read.
    if (f.size() > kMaxBytes)
        return {};
    QImageReader reader(&f);
    return Image(decode(reader));
}

Image Image::fromData(const QByteArray &data) {
    if (data.isEmpty() || data.size() > kMaxBytes)
        return {};
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return Image(decode(reader));
}

QSizeF Image::size() const {
    if (m_image.isNull())
        return {};
    // For example, 40×40 pixels at ratio 2 gives 20×20 points.
    return QSizeF(m_image.size()) / m_image.devicePixelRatio();
}

Image Image::stretchable(int leftCapWidth, int topCapHeight) const {
    Image out = *this;
    out.m_leftCap = qMax(0, leftCapWidth);
    out.m_topCap = qMax(0, topCapHeight);
    return out;
}

void Image::draw(QPainter *painter, const QRectF &target) const {
    if (m_image.isNull() || target.isEmpty())
        return;
    const QSize sz = m_image.size();
    if (m_leftCap <= 0 && m_topCap <= 0) {
        painter->drawImage(target, m_image);
        return;
    }
    // Source slices: [0, l) fixed, [l, l+1) stretched, [l+1, w) fixed; the same vertically. Caps
    // are in points: a picture with twice the pixels has caps of twice the pixels.
    const int dpr = qMax(1, qRound(m_image.devicePixelRatio()));
    // l is clamped so that at least dpr pixels remain for the stretched slice. For example, a
    // 20×20-pixel picture at ratio 2 with a left cap of 4 points gives l = 8, r = 10, sl = 8 and
    // sw = 2. The destination columns are then left..left+4, left+4..right−5 and right−5..right,
    // drawn from source columns 0..8, 8..10 and 10..20.
    const int l = qMin(m_leftCap * dpr, sz.width() - dpr),
              t = qMin(m_topCap * dpr, sz.height() - dpr);
    // With no cap on an axis, r (or b) is 0 and the middle slice spans that whole axis, which
    // leaves the outer slices empty; the size test below skips them.
    const int r = m_leftCap > 0 ? qMax(0, sz.width() - l - dpr) : 0;
    const int b = m_topCap > 0 ? qMax(0, sz.height() - t - dpr) : 0;
    const int sl = m_leftCap > 0 ? l : 0, st = m_topCap > 0 ? t : 0;
    const int sw = m_leftCap > 0 ? dpr : sz.width(), sh = m_topCap > 0 ? dpr : sz.height();
    const qreal xs[4] = {target.left(), target.left() + qreal(sl) / dpr,
                         target.right() - qreal(r) / dpr, target.right()};
    const qreal ys[4] = {target.top(), target.top() + qreal(st) / dpr,
                         target.bottom() - qreal(b) / dpr, target.bottom()};
    const int sxs[4] = {0, sl, sl + sw, sz.width()};
    const int sys[4] = {0, st, st + sh, sz.height()};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const QRectF dst(QPointF(xs[i], ys[j]), QPointF(xs[i + 1], ys[j + 1]));
            // A QRect built from two points includes both corners, hence the −1 on the far corner.
            const QRect src(QPoint(sxs[i], sys[j]), QPoint(sxs[i + 1] - 1, sys[j + 1] - 1));
            if (dst.width() > 0 && dst.height() > 0 && src.width() > 0 && src.height() > 0)
                painter->drawImage(dst, m_image, src);
        }
    }
}

void Image::drawTiled(QPainter *painter, const QRectF &target) const {
    if (m_image.isNull() || target.isEmpty())
        return;
    // The picture is converted to a pixmap on every call.
    painter->drawTiledPixmap(target, QPixmap::fromImage(m_image));
}

} // namespace platform::ui

#pragma once

#include "Platform/ui/LayerGuard.h"

#include <QImage>
#include <QMetaType>
#include <QRectF>
#include <QString>

class QPainter;

namespace platform::ui {

// A picture with optional stretch caps (the left cap and top cap stay as they are, the pixel
// after them stretches, the rest keeps its size). Decoding refuses pictures above the size
// limits, so a hostile file cannot exhaust memory; a missing or bad picture is a null Image,
// which draws nothing.
class Image {
public:
    static constexpr int kMaxPixels = 4096 * 4096;
    static constexpr qint64 kMaxBytes = 16 * 1024 * 1024;

    Image() = default;
    explicit Image(const QImage &image) : m_image(image) {}

    // Our built-in picture ":/images/<name>"; ".png" is added when the name has no suffix.
    static Image named(const QString &name);
    static Image fromFile(const QString &path);
    static Image fromData(const QByteArray &data);

    bool isNull() const { return m_image.isNull(); }
    QSizeF size() const;
    const QImage &image() const { return m_image; }
    QString name() const { return m_name; }

    Image stretchable(int leftCapWidth, int topCapHeight) const;
    int leftCapWidth() const { return m_leftCap; }
    int topCapHeight() const { return m_topCap; }

    // Draws into `target`, stretched (honouring caps).
    void draw(QPainter *painter, const QRectF &target) const;
    // Tiles the picture over `target` (a pattern colour).
    void drawTiled(QPainter *painter, const QRectF &target) const;

    bool operator==(const Image &o) const {
        return m_image.cacheKey() == o.m_image.cacheKey() && m_leftCap == o.m_leftCap &&
               m_topCap == o.m_topCap;
    }

private:
    QImage m_image;
    QString m_name;
    int m_leftCap = 0;
    int m_topCap = 0;
};

} // namespace platform::ui

Q_DECLARE_METATYPE(platform::ui::Image)

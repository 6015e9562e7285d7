#pragma once

#include "Platform/ui/LayerGuard.h"

#include "Platform/ui/Image.h"
#include "Platform/ui/View.h"

#include <QUrl>

namespace platform::ui {

enum class ContentMode {
    ScaleToFill,
    ScaleAspectFit,
    ScaleAspectFill,
    Center,
    Top,
    Bottom,
    Left,
    Right
};

// Shows a picture: a built-in one (Image::named), a file, or a URL through the image cache with a
// placeholder until it arrives. A new picture or URL, cancelImageLoad() and a cell's reuse
// cancel the load in flight. A missing picture shows nothing. Image views ignore touches until
// setUserInteractionEnabled(true).
class ImageView : public View {
    Q_OBJECT
public:
    explicit ImageView(QWidget *parent = nullptr);
    explicit ImageView(const Image &image, QWidget *parent = nullptr);
    ~ImageView() override;

    void setImage(const Image &image);
    Image image() const { return m_image; }
    void setImageNamed(const QString &name) { setImage(Image::named(name)); }
    void setImageWithURL(const QUrl &url, const Image &placeholder = Image());
    void cancelImageLoad();
    QUrl imageURL() const { return m_url; }
    bool isLoading() const { return m_ticket != 0; }

    void setContentMode(ContentMode mode);
    ContentMode contentMode() const { return m_mode; }
    // Turns the picture about its centre (radians), as a layer transform would.
    void setRotation(qreal radians);
    qreal rotation() const { return m_rotation; }

signals:
    void imageLoaded(bool ok);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Image m_image;
    QUrl m_url;
    quint64 m_ticket = 0;
    ContentMode m_mode = ContentMode::ScaleToFill;
    qreal m_rotation = 0;
    qreal m_rotationShown = 0;
};

} // namespace platform::ui

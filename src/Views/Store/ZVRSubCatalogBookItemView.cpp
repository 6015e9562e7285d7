/*
 * Builds one grid tile and keeps it laid out. The constructor makes the cover, the title, the
 * discount image and a turned label, then lays them out once. layoutSubviews recomputes every
 * frame from the tile's bounds on each pass. updateViewContext fills the tile from a book and
 * shows or hides the discount pair. A tap on the cover and keyboard activation both go through
 * tapped, which forwards to the weakly held delegate.
 */
#include "Views/Store/ZVRSubCatalogBookItemView.h"

#include "Models/ZVRBook.h"
#include "Platform/ui/Font.h"
#include "Platform/ui/GestureRecognizer.h"
#include "Platform/ui/KeyboardFocus.h"

#include <QPainter>

#include <cmath>

using namespace platform::ui;

namespace {
// Layout also leaves a 4-point gap above this line, so the cover gets the tile height minus 22.
constexpr qreal kTitleHeight = 18;
// The turned label shares this 34 × 34 frame with the discount image.
constexpr qreal kMarkSide = 34;

// The discount mark's text, turned by 7π/4 so that it runs up along the corner's diagonal.
class TurnedLabel : public View {
public:
    explicit TurnedLabel(QWidget *parent) : View(parent) {
        // Clicks fall through to whatever lies beneath, such as the cover, so a tap on the mark
        // still reaches the cover's recognizer.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setText(const QString &text) {
        m_text = text;
        update();
    }
    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // Centred a third of the way from the corner along its diagonal, inside the triangle.
        p.translate(width() / 3.0, height() / 3.0);
        p.rotate(7 * 45.0); // 7π/4
        p.setPen(Qt::white);
        p.setFont(Font::boldSystemFont(8));
        // The text box is centred on the turned origin: the full widget width and 12 high. With a
        // 34-wide mark it spans -17 to 17 across and -6 to 6 down.
        p.drawText(QRectF(-width() / 2.0, -6, width(), 12), Qt::AlignCenter, m_text);
    }

private:
    QString m_text;
};
} // namespace

ZVRSubCatalogBookItemView::ZVRSubCatalogBookItemView(const QRectF &frame, QWidget *parent)
    : View(frame, parent) {
    setObjectName(QStringLiteral("ZVRSubCatalogBookItemView"));
    m_cover = new ImageView(this);
    m_cover->setObjectName(QStringLiteral("coverImageView"));
    m_cover->setImage(Image::named(QStringLiteral("defaultCover.png")));
    m_cover->setShadow(Qt::black, QPointF(0, 1), 1.6, 0.7);
    m_cover->setUserInteractionEnabled(true);
    // Only the cover takes taps, not the title or the rest of the tile.
    new TapGestureRecognizer(m_cover, [this](GestureRecognizer *) { tapped(); });
    // Tab reaches it; Space, Return and Enter do what a tap does.
    platform::ui::KeyboardFocus::makeTarget(this, [this] { tapped(); });
    m_title = new Label(this);
    m_title->setObjectName(QStringLiteral("titleLabel"));
    m_title->setFont(Font::boldSystemFont(12));
    m_title->setTextColor(rgb(51, 33, 12));
    m_title->setTextAlignment(Qt::AlignHCenter);
    m_title->setLineBreakMode(LineBreakMode::TruncateTail);
    m_discountImage = new ImageView(Image::named(QStringLiteral("catalogDiscount.png")), this);
    m_discountImage->setObjectName(QStringLiteral("discountImageView"));
    auto *label = new TurnedLabel(this);
    label->setObjectName(QStringLiteral("discountLabel"));
    label->setText(QStringLiteral("特价"));
    m_discountLabel = label;
    // Lays out once here because the frame was already given; m_cover exists by now, so the guard
    // passes.
    layoutSubviews();
}

void ZVRSubCatalogBookItemView::layoutSubviews() {
    // Skips a layout pass that runs before the constructor has made the subviews.
    if (!m_cover)
        return;
    const QRectF b = platform::ui::bounds(this);
    // The cover keeps the 3:4 shape of a book over the title line.
    const qreal coverHeight = qMax<qreal>(0, b.height() - kTitleHeight - 4);
    // Example: a 100 × 142 tile gives a cover height of 142 − 18 − 4 = 120 and a width of
    // floor(90) = 90, centred at x = 5. A narrow tile caps the width at its own.
    const qreal coverWidth = qMin(b.width(), std::floor(coverHeight * 3 / 4));
    const QRectF cover((b.width() - coverWidth) / 2, 0, coverWidth, coverHeight);
    m_cover->setFrame(cover);
    m_title->setFrame(QRectF(0, cover.bottom() + 4, b.width(), kTitleHeight));
    // The mark is pinned to the cover's top-left corner, so it moves with the centred cover.
    const QRectF mark(cover.left(), cover.top(), kMarkSide, kMarkSide);
    m_discountImage->setFrame(mark);
    platform::ui::setFrame(m_discountLabel, mark);
    // Raising both after the cover is placed keeps the mark and its text above it.
    m_discountImage->raise();
    m_discountLabel->raise();
}

void ZVRSubCatalogBookItemView::updateViewContext(const std::shared_ptr<ZVRBook> &book) {
    // The book is stored even when null, so book() reports an emptied tile while the old title and
    // cover stay shown.
    m_book = book;
    if (!book)
        return;
    m_cover->setImageWithURL(QUrl(book->bookThumbnailURL),
                             Image::named(QStringLiteral("defaultCover.png")));
    m_title->setText(book->bookChineseTitle.isEmpty() ? QStringLiteral(" ")
                                                      : book->bookChineseTitle);
    // A reused tile shows the mark again for a discounted book.
    const bool discounted = book->discountType != 0;
    platform::ui::setHidden(m_discountImage, !discounted);
    platform::ui::setHidden(m_discountLabel, !discounted);
}

void ZVRSubCatalogBookItemView::tapped() {
    // The delegate is held weakly; once it is gone, a tap does nothing.
    if (auto *d = m_delegate.get())
        d->touchedImage(this);
}

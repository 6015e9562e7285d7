/*
 * Builds the home page's book tile with fixed frames for an 85-wide tile. Under a 75 × 100 cover
 * sit the title, the author and a pair of price labels, plus a thin line used to strike through
 * the full price. setBook fills the texts through ZVRStorePrices and rearranges the price pair to
 * suit them. tapped reports the tile's index to one of two delegate methods, chosen by m_n.
 */
#include "Views/Store/ZVRSubRecommendImageview.h"

#include "Logic/Store/ZVRStorePrices.h"
#include "Models/ZVRBook.h"
#include "Platform/ui/Font.h"
#include "Platform/ui/GestureRecognizer.h"
#include "Platform/ui/KeyboardFocus.h"

using namespace platform::ui;

namespace {
// Shared setup for the tile's one-line texts, which are cut at the tail when too long.
Label *tileLabel(const QRectF &frame, QWidget *parent, const QFont &font, const QColor &color,
                 Qt::Alignment alignment = Qt::AlignHCenter) {
    auto *l = new Label(frame, parent);
    l->setFont(font);
    l->setTextColor(color);
    l->setTextAlignment(alignment);
    l->setLineBreakMode(LineBreakMode::TruncateTail);
    return l;
}
} // namespace

ZVRSubRecommendImageview::ZVRSubRecommendImageview(const QRectF &frame, QWidget *parent)
    : View(frame, parent) {
    setObjectName(QStringLiteral("ZVRSubRecommendImageview"));
    m_title = tileLabel(QRectF(0, 123, 85, 16), this, Font::boldSystemFont(12), rgb(51, 33, 12));
    m_title->setObjectName(QStringLiteral("titlename"));
    m_author = tileLabel(QRectF(0, 139, 85, 13), this, Font::systemFont(10), rgb(120, 104, 86));
    m_author->setObjectName(QStringLiteral("author"));
    m_nprice = tileLabel(QRectF(0, 151, 42, 14), this, Font::boldSystemFont(10), rgb(196, 52, 44),
                         Qt::AlignRight);
    m_nprice->setObjectName(QStringLiteral("Nprice"));
    m_oprice = tileLabel(QRectF(45, 151, 40, 14), this, Font::systemFont(10), rgb(110, 100, 90),
                         Qt::AlignLeft);
    m_oprice->setObjectName(QStringLiteral("Oprice"));
    m_blackline = new View(this);
    m_blackline->setObjectName(QStringLiteral("blackline"));
    m_blackline->setBackgroundColor(rgb(60, 50, 40));
    // Hidden until a book with a struck price is set.
    m_blackline->setHidden(true);

    m_cover = new ImageView(this);
    m_cover->setObjectName(QStringLiteral("bookimageview"));
    // The cover sits at a fixed (5, 20), ending just above the title at y = 123.
    m_cover->setFrame(QRectF(5, 20, 75, 100));
    m_cover->setShadow(Qt::black, QPointF(0, 1), 1.6, 0.7);
    m_cover->setUserInteractionEnabled(true);
    new TapGestureRecognizer(m_cover, [this](GestureRecognizer *) { tapped(); });
    // Tab reaches it; Space, Return and Enter do what a tap does.
    platform::ui::KeyboardFocus::makeTarget(this, [this] { tapped(); });
}

void ZVRSubRecommendImageview::setBook(const std::shared_ptr<ZVRBook> &book) {
    m_book = book;
    // A null book is stored but leaves the previous texts and cover in place.
    if (!book)
        return;
    m_title->setText(ZVRStorePrices::tileTitle(*book));
    m_author->setText(ZVRStorePrices::tileAuthor(*book));
    const ZVRPriceTexts prices = ZVRStorePrices::listTexts(*book);
    m_nprice->setText(prices.nowPrice);
    m_oprice->setText(prices.fullPrice);
    // Without a price asked now the full price stands alone, centred.
    if (prices.nowPrice.isEmpty()) {
        // The full price then spans the whole 85 width, centred.
        m_oprice->setFrame(QRectF(0, 151, 85, 14));
        m_oprice->setTextAlignment(Qt::AlignHCenter);
    } else {
        // Both branches set frame and alignment, so a later setBook undoes an earlier one's
        // layout.
        m_oprice->setFrame(QRectF(45, 151, 40, 14));
        m_oprice->setTextAlignment(Qt::AlignLeft);
    }
    m_blackline->setHidden(!prices.struck);
    if (prices.struck) {
        // The line is as wide as the text, capped at the label's width. Example: text 30 wide in
        // the 40-wide label gives a 30-long line at x = 45, y = 158, across the middle of the 151
        // to 165 label.
        const qreal w =
            qMin<qreal>(m_oprice->frame().width(), m_oprice->sizeThatFits(QSizeF(85, 14)).width());
        m_blackline->setFrame(QRectF(m_oprice->frame().x(), 158, w, 1));
        m_blackline->raise();
    }
    // The cover shows defaultCover.png until the image at the URL arrives.
    m_cover->setImageWithURL(QUrl(book->bookThumbnailURL),
                             Image::named(QStringLiteral("defaultCover.png")));
}

void ZVRSubRecommendImageview::tapped() {
    auto *d = m_delegate.get();
    // The delegate is held weakly; once it is gone, a tap does nothing.
    if (!d)
        return;
    // m_n equal to 1 picks the recommend section; any other value goes to SelectNewBook. Both get
    // the tile's index.
    if (m_n == 1)
        d->SelectRecommendbook(m_index);
    else
        d->SelectNewBook(m_index);
}

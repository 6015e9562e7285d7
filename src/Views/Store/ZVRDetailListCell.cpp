/*
 * Shows one book in a store list row: its cover, its Chinese and English titles, author,
 * translator, readable version and prices. The constructor builds every label once at fixed
 * frames. setBook fills them from the book and from ZVRStorePrices::listTexts, which also says
 * whether the full price is struck through.
 */
#include "Views/Store/ZVRDetailListCell.h"

#include "Logic/Store/ZVRStorePrices.h"
#include "Models/ZVRBook.h"
#include "Platform/ui/Font.h"
#include "Views/Store/ZVRStoreRowLabel.h"

using namespace platform::ui;

ZVRDetailListCell::ZVRDetailListCell(QWidget *parent) : TableViewCell(kReuseIdentifier, parent) {
    setObjectName(QStringLiteral("ZVRDetailListCell"));
    setSelectionStyle(CellSelectionStyle::None);
    setBackgroundColor(Qt::transparent);
    QWidget *c = contentView();
    // Dark for main text, soft for secondary text.
    const QColor dark = rgb(51, 33, 12), soft = rgb(120, 104, 86);
    m_cover = new ImageView(c);
    m_cover->setObjectName(QStringLiteral("bookimageview"));
    m_cover->setFrame(QRectF(15, 10, 75, 100));
    m_cover->setShadow(Qt::black, QPointF(0, 1), 1.6, 0.7);
    m_ctitle = storeRowLabel(QRectF(102, 10, 208, 20), c, QStringLiteral("Ctitlename"),
                             Font::boldSystemFont(15), dark);
    m_etitle = storeRowLabel(QRectF(102, 30, 208, 16), c, QStringLiteral("Etitlename"),
                             Font::systemFont(12), soft);
    m_author = storeRowLabel(QRectF(102, 47, 208, 16), c, QStringLiteral("author"),
                             Font::systemFont(12), dark);
    m_translator = storeRowLabel(QRectF(102, 63, 208, 16), c, QStringLiteral("translator"),
                                 Font::systemFont(12), soft);
    m_readable = storeRowLabel(QRectF(102, 79, 208, 16), c, QStringLiteral("Readable"),
                               Font::systemFont(12), soft);
    m_nprice = storeRowLabel(QRectF(102, 96, 80, 18), c, QStringLiteral("Nprice"),
                             Font::boldSystemFont(13), rgb(196, 52, 44));
    m_oprice = storeRowLabel(QRectF(184, 96, 80, 18), c, QStringLiteral("Oprice"),
                             Font::systemFont(12), rgb(110, 100, 90));
    // The strike line starts hidden; setBook shows and places it only when the price is struck.
    m_blackline = new View(c);
    m_blackline->setObjectName(QStringLiteral("blackline"));
    m_blackline->setBackgroundColor(rgb(60, 50, 40));
    m_blackline->setHidden(true);
    // Separator on the cell's last point, added to the cell rather than to its content view.
    auto *separator = new ImageView(Image::named(QStringLiteral("line.png")), this);
    separator->setFrame(QRectF(0, kHeight - 1, 320, 1));
}

void ZVRDetailListCell::setBook(const std::shared_ptr<ZVRBook> &book) {
    m_book = book;
    // A null book is stored, but the previous texts stay in place.
    if (!book)
        return;
    m_ctitle->setText(book->bookChineseTitle);
    m_etitle->setText(book->bookEnglishTitle);
    m_author->setText(book->bookChineseAuthor);
    m_translator->setText(book->transtor);
    m_readable->setText(book->readableVersion);
    const ZVRPriceTexts prices = ZVRStorePrices::listTexts(*book);
    m_nprice->setText(prices.nowPrice);
    m_oprice->setText(prices.fullPrice);
    // The full price stands first when no other price is asked.
    const qreal ox = prices.nowPrice.isEmpty() ? 102 : 184;
    // Example: with no current price, the full price moves to x 102, where the current price would
    // stand; otherwise it sits beside it at 184.
    m_oprice->setFrame(QRectF(ox, 96, 80, 18));
    m_blackline->setHidden(!prices.struck);
    if (prices.struck) {
        // The strike is as wide as the fitted text, capped at the label's 80 points. It lies at y
        // 105, the middle of the label's 96–114 span.
        const qreal w = qMin<qreal>(80, m_oprice->sizeThatFits(QSizeF(80, 18)).width());
        m_blackline->setFrame(QRectF(ox, 105, w, 1));
        // raise keeps the line above the price label.
        m_blackline->raise();
    }
    // The default cover shows until the image at the URL loads.
    m_cover->setImageWithURL(QUrl(book->bookThumbnailURL),
                             Image::named(QStringLiteral("defaultCover.png")));
}

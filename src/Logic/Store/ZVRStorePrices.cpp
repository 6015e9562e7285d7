/*
 * Turns a book's USD fields into the store's price texts; a price counts as free only when it
 * equals 0.0 exactly, and listTexts, askedPrice and officialPriceText all apply the same discount
 * rule (discountType not 0).
 */
#include "Logic/Store/ZVRStorePrices.h"

#include "Models/ZVRBook.h"

namespace ZVRStorePrices {

QString priceText(double amount) {
    // The catalogue's prices are in US dollars, as the payment dialog shows them.
    return QStringLiteral("$") + QString::asprintf("%0.2f", amount);
}

ZVRPriceTexts listTexts(const ZVRBook &book) {
    ZVRPriceTexts t;
    if (book.discountType != 0) {
        // A discount shows even when the full price is 0, as a struck "$0.00".
        t.nowPrice = book.discountPriceUSD != 0.0 ? priceText(book.discountPriceUSD)
                                                  : QStringLiteral("限时免费");
        t.fullPrice = priceText(book.bookPriceUSD);
        t.struck = true;
    } else {
        t.fullPrice =
            book.bookPriceUSD != 0.0 ? priceText(book.bookPriceUSD) : QStringLiteral("免费");
    }
    return t;
}

double askedPrice(const ZVRBook &book) {
    return book.discountType != 0 ? book.discountPriceUSD : book.bookPriceUSD;
}

QString officialPriceText(const ZVRBook &book) {
    const double price = askedPrice(book);
    if (price == 0.0)
        return book.discountType != 0 ? QStringLiteral("限时免费") : QStringLiteral("免费");
    return priceText(price);
}

QString tileTitle(const ZVRBook &book) {
    return book.bookChineseTitle.isEmpty() ? book.bookEnglishTitle : book.bookChineseTitle;
}

QString tileAuthor(const ZVRBook &book) {
    return book.bookChineseAuthor.isEmpty() ? book.bookEnglishAuthor : book.bookChineseAuthor;
}

} // namespace ZVRStorePrices

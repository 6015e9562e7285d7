#pragma once

#include <QString>

class ZVRBook;

// What the store shows of a book's price, on the home page's tiles, the list rows and the detail
// page. Prices are the USD fields of the book and read in US dollars ("$1.99"), the currency
// the payment dialog asks in; the other texts are the store's own.
struct ZVRPriceTexts {
    QString nowPrice;    // the price asked now ("Nprice"): empty without a discount
    QString fullPrice;   // the full price ("Oprice"), or "免费"
    bool struck = false; // the full price is struck through (a discount applies)

    bool operator==(const ZVRPriceTexts &o) const {
        return nowPrice == o.nowPrice && fullPrice == o.fullPrice && struck == o.struck;
    }
};

namespace ZVRStorePrices {

// "$%0.2f" of the amount.
QString priceText(double amount);

// Tiles and rows:
//   discount, discount price not 0:  "$d" over the struck "$full"
//   discount, discount price 0:      "限时免费" over the struck "$full"
//   no discount, price not 0:        "" and "$full"
//   no discount, price 0:            "" and "免费"
ZVRPriceTexts listTexts(const ZVRBook &book);

// The price a purchase of the full copy asks: the discount price when a discount applies, else
// the regular price.
double askedPrice(const ZVRBook &book);

// The full copy's button on the detail page while the copy is not on the device and not owned:
// "限时免费" (discount, price 0), "免费" (no discount, price 0), else "$%0.2f" of the price asked.
QString officialPriceText(const ZVRBook &book);

// The tile's title and author: the Chinese ones when not empty, else the English ones.
QString tileTitle(const ZVRBook &book);
QString tileAuthor(const ZVRBook &book);

} // namespace ZVRStorePrices

/*
 * Creates book records. The default constructor gives two empty editions, initWithJSONDictionary
 * fills a book from a server record and drops both editions, and copy duplicates a book together
 * with copies of its editions. Numbers from the server go through a Reader, so values that do not
 * fit are reported to the caller's list. Strings are taken as given, apart from rewriting the
 * cover URL and the readable version.
 */
#include "Models/ZVRBook.h"

#include "Models/ZVRAccount.h"
#include "Models/ZVRBookDownload.h"
#include "Models/ZVRBookEdition.h"
#include "Models/ZVRJSONValue.h"

// Language types 1 and 2 are the Chinese and English editions, matching the member names.
ZVRBook::ZVRBook()
    : chineseBookEdition(ZVRBookEdition::initWithLanguageType(1)),
      englishBookEdition(ZVRBookEdition::initWithLanguageType(2)) {}

std::shared_ptr<ZVRBook> ZVRBook::initWithJSONDictionary(const QJsonObject &json,
                                                         QStringList *outOfRange) {
    zvrjson::Reader r(json);
    auto book = std::make_shared<ZVRBook>();
    // make_shared runs the constructor, which builds two editions. They are released here, so a
    // book from JSON has none and code that uses it must check the edition pointers.
    book->chineseBookEdition.reset();
    book->englishBookEdition.reset();

    book->bookServerId = r.integer<qint64>(QStringLiteral("bookId"));
    book->bookChineseTitle = zvrjson::stringValue(json, QStringLiteral("title"));
    book->bookChineseAuthor = zvrjson::stringValue(json, QStringLiteral("author"));
    // The server record has a single author, so the English author mirrors it.
    book->bookEnglishAuthor = book->bookChineseAuthor;
    book->bookChineseAbstract = zvrjson::stringValue(json, QStringLiteral("bookAbstract"));
    book->bookThumbnailURL = zvrjson::stringValue(json, QStringLiteral("bookThumbnailURL"));
    // Only spaces in the cover URL are percent-encoded: "a b.jpg" becomes "a%20b.jpg".
    if (!book->bookThumbnailURL.isNull())
        book->bookThumbnailURL.replace(QLatin1Char(' '), QStringLiteral("%20"));
    book->bookEnglishTitle = zvrjson::stringValue(json, QStringLiteral("englishTitle"));
    book->bookEnglishAbstract = zvrjson::stringValue(json, QStringLiteral("englishAbstract"));
    book->bookPriceRMB = r.number(QStringLiteral("priceRMB"));
    book->bookPriceUSD = r.number(QStringLiteral("priceUSD"));
    book->bookPublisher = zvrjson::stringValue(json, QStringLiteral("publisher"));
    book->transtor = zvrjson::stringValue(json, QStringLiteral("translator"));
    QString readable = zvrjson::stringValue(json, QStringLiteral("readableVersion"));
    if (!readable.isNull()) {
        // Commas become slashes, then each digit becomes a label: "1,3" gives "1/3" and then
        // "中/双语". The replacement works per character, so "12" becomes "中英". No label contains a
        // digit, so the order of the three digit replacements does not matter.
        readable.replace(QLatin1Char(','), QLatin1Char('/'));
        readable.replace(QLatin1Char('1'), QStringLiteral("中"));
        readable.replace(QLatin1Char('2'), QStringLiteral("英"));
        readable.replace(QLatin1Char('3'), QStringLiteral("双语"));
    }
    // A missing readableVersion stays null.
    book->readableVersion = readable;
    book->discountType = r.integer<int>(QStringLiteral("discountType"));
    book->discountPriceRMB = r.number(QStringLiteral("discountPriceRMB"));
    book->discountPriceUSD = r.number(QStringLiteral("discountPriceUSD"));
    // The book is returned even when keys were out of range; refusing the reply is left to whoever
    // owns the list.
    if (outOfRange)
        *outOfRange << r.outOfRange();
    return book;
}

std::shared_ptr<ZVRBook> ZVRBook::initWithJSONDictionary(const QVariantMap &json) {
    // Converts the map and calls the JSON form without an out-of-range list, so keys that do not
    // fit go unreported on this path.
    return initWithJSONDictionary(QJsonObject::fromVariantMap(json));
}

// Fields are assigned one by one, so the copy shares no download or account object with the
// source.
std::shared_ptr<ZVRBook> ZVRBook::copy() const {
    auto book = std::make_shared<ZVRBook>();
    book->bookId = bookId;
    book->bookServerId = bookServerId;
    book->bookType = bookType;
    book->bookSize = bookSize;
    book->bookPriceRMB = bookPriceRMB;
    book->bookPriceUSD = bookPriceUSD;
    book->bookChineseTitle = bookChineseTitle;
    book->bookChineseAuthor = bookChineseAuthor;
    book->bookChineseAbstract = bookChineseAbstract;
    book->bookEnglishTitle = bookEnglishTitle;
    book->bookEnglishAuthor = bookEnglishAuthor;
    book->bookEnglishAbstract = bookEnglishAbstract;
    book->bookThumbnailURL = bookThumbnailURL;
    book->discountPriceRMB = discountPriceRMB;
    book->discountPriceUSD = discountPriceUSD;
    book->discountType = discountType;
    // A book read from JSON has no editions; its copy then keeps the fresh ones.
    if (chineseBookEdition)
        book->chineseBookEdition = chineseBookEdition->copy();
    if (englishBookEdition)
        book->englishBookEdition = englishBookEdition->copy();
    return book;
}

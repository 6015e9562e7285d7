#include "Models/ZVRBook.h"

#include "Models/ZVRAccount.h"
#include "Models/ZVRBookDownload.h"
#include "Models/ZVRBookEdition.h"
#include "Models/ZVRJSONValue.h"

ZVRBook::ZVRBook()
    : chineseBookEdition(ZVRBookEdition::initWithLanguageType(1)),
      englishBookEdition(ZVRBookEdition::initWithLanguageType(2)) {}

std::shared_ptr<ZVRBook> ZVRBook::initWithJSONDictionary(const QJsonObject &json) {
    using namespace zvrjson;
    auto book = std::make_shared<ZVRBook>();
    book->chineseBookEdition.reset();
    book->englishBookEdition.reset();

    book->bookServerId = integerValue(json, QStringLiteral("bookId"));
    book->bookChineseTitle = stringValue(json, QStringLiteral("title"));
    book->bookChineseAuthor = stringValue(json, QStringLiteral("author"));
    book->bookEnglishAuthor = book->bookChineseAuthor;
    book->bookChineseAbstract = stringValue(json, QStringLiteral("bookAbstract"));
    book->bookThumbnailURL = stringValue(json, QStringLiteral("bookThumbnailURL"));
    if (!book->bookThumbnailURL.isNull())
        book->bookThumbnailURL.replace(QLatin1Char(' '), QStringLiteral("%20"));
    book->bookEnglishTitle = stringValue(json, QStringLiteral("englishTitle"));
    book->bookEnglishAbstract = stringValue(json, QStringLiteral("englishAbstract"));
    book->bookPriceRMB = doubleValue(json, QStringLiteral("priceRMB"));
    book->bookPriceUSD = doubleValue(json, QStringLiteral("priceUSD"));
    book->bookPublisher = stringValue(json, QStringLiteral("publisher"));
    book->transtor = stringValue(json, QStringLiteral("translator"));
    QString readable = stringValue(json, QStringLiteral("readableVersion"));
    if (!readable.isNull()) {
        readable.replace(QLatin1Char(','), QLatin1Char('/'));
        readable.replace(QLatin1Char('1'), QStringLiteral("中"));
        readable.replace(QLatin1Char('2'), QStringLiteral("英"));
        readable.replace(QLatin1Char('3'), QStringLiteral("双语"));
    }
    book->readableVersion = readable;
    book->discountType = static_cast<int>(integerValue(json, QStringLiteral("discountType")));
    book->discountPriceRMB = doubleValue(json, QStringLiteral("discountPriceRMB"));
    book->discountPriceUSD = doubleValue(json, QStringLiteral("discountPriceUSD"));
    return book;
}

std::shared_ptr<ZVRBook> ZVRBook::initWithJSONDictionary(const QVariantMap &json) {
    return initWithJSONDictionary(QJsonObject::fromVariantMap(json));
}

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

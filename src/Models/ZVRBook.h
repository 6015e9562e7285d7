#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

class ZVRBookDownload;
class ZVRAccount;
class ZVRBookEdition;

// The book record every screen passes around.
class ZVRBook {
public:
    // A book with every field zero or empty and two fresh editions (languages 1 and 2).
    ZVRBook();
    static std::shared_ptr<ZVRBook> init() { return std::make_shared<ZVRBook>(); }

    // A book from one server book record. Such a book has NO editions; bookId, bookType,
    // bookSize, bookDownload and bookAccount are left for the caller.
    // Keys whose numbers do not fit their fields are added to `outOfRange` (when given).
    static std::shared_ptr<ZVRBook> initWithJSONDictionary(const QJsonObject &json,
                                                           QStringList *outOfRange = nullptr);
    static std::shared_ptr<ZVRBook> initWithJSONDictionary(const QVariantMap &json);

    // A new book (with fresh editions) carrying identity, type, size, prices and discount, titles,
    // authors, abstracts and cover URL; its editions are copies of this book's editions.
    // Publisher, translator, readable version, download and account are not carried.
    std::shared_ptr<ZVRBook> copy() const;

    qint64 bookId = 0;       // local id; 0 is the sample book
    qint64 bookServerId = 0; // id on the web service
    int bookType = 0;        // 1 full copy, 2 trial
    double bookSize = 0.0;   // MB
    double bookPriceRMB = 0.0;
    double bookPriceUSD = 0.0;
    double discountPriceRMB = 0.0;
    double discountPriceUSD = 0.0;
    QString bookChineseTitle;
    QString bookEnglishTitle;
    QString bookChineseAuthor;
    QString bookEnglishAuthor;
    QString bookChineseAbstract;
    QString bookEnglishAbstract;
    QString bookPublisher;
    QString bookThumbnailURL; // empty once the cover is stored on disk
    int discountType = 0;     // 0: no discount
    QString transtor;         // translator
    QString readableVersion;  // "中", "英", "双语", several joined by "/"
    std::shared_ptr<ZVRBookDownload> bookDownload;
    std::shared_ptr<ZVRAccount> bookAccount;
    std::shared_ptr<ZVRBookEdition> chineseBookEdition;
    std::shared_ptr<ZVRBookEdition> englishBookEdition;
};

// The small bilingual catalogue that zvr-testserver serves, for trying the program by hand.

#include "support/EpubBuilder.h"
#include "support/LoopbackServer.h"
#include "support/LoopbackStoreCatalogue.h"

#include <QImage>

namespace zvrtest {

namespace {

// A plain cover: a vertical gradient of one hue with a lighter band (no text, so no fonts are
// needed and the server runs without a display).
QByteArray coverPng(int hue) {
    // A 120 by 160 picture. Rows 41 to 69 form the light band, and every other row takes the
    // gradient colour.
    QImage image(120, 160, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        // Brightness falls with the row, computed in integers. Row 0 gives 220, row 80 gives 220 -
        // 7200/160 = 175, and row 159 gives 220 - 89 = 131.
        const int value = 220 - y * 90 / image.height();
        // The hue wraps at 360, so any counter value gives a valid hue. Saturation is fixed at
        // 140.
        const QColor c = QColor::fromHsv(hue % 360, 140, value);
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, (y > 40 && y < 70) ? qRgb(250, 246, 235) : c.rgb());
    }
    return EpubBuilder::pngBytes(image);
}

// One row of the demo table. Prices are given in dollars only, and the other currency's prices are
// derived from them below.
struct DemoBook {
    qint64 id;
    const char *title;
    const char *englishTitle;
    const char *author;
    const char *abstract;
    const char *englishAbstract;
    double priceUSD;
    int discountType;
    double discountPriceUSD;
    QList<int> catalogs;
};

} // namespace

// Fills the server with six demo books, their covers and, when archiveFor is set, their archives.
// It then adds the store catalogue, the demo categories, a recommended list, search keywords,
// version information and three reviews. archiveFor builds the archive bytes for a book and an
// edition type. When it is empty, no archives are set here, though it is still passed on to
// addStoreCatalogue.
void LoopbackServer::addDemoCatalogue(
    const std::function<QByteArray(const ServerBook &, int type)> &archiveFor) {
    const QList<DemoBook> demo = {
        {1001,
         "小王子",
         "The Little Prince",
         "Antoine de Saint-Exupéry",
         "一位来自小行星的王子讲述他的旅行。",
         "A prince from a tiny planet tells of his travels.",
         0,
         0,
         0,
         {11, 22}},
        {1002,
         "老人与海",
         "The Old Man and the Sea",
         "Ernest Hemingway",
         "老渔夫与大马林鱼的搏斗。",
         "An old fisherman's struggle with a great marlin.",
         1.99,
         0,
         0,
         {11, 22}},
        {1003,
         "了不起的盖茨比",
         "The Great Gatsby",
         "F. Scott Fitzgerald",
         "爵士时代的梦想与幻灭。",
         "Dreams and disillusion in the Jazz Age.",
         2.99,
         1,
         0.99,
         {11}},
        {1004,
         "傲慢与偏见",
         "Pride and Prejudice",
         "Jane Austen",
         "伊丽莎白与达西的故事。",
         "Elizabeth Bennet and Mr Darcy.",
         0.99,
         1,
         0,
         {11, 22}},
        {1005,
         "动物农场",
         "Animal Farm",
         "George Orwell",
         "农场里的动物建立了自己的秩序。",
         "The animals of a farm take it over.",
         1.99,
         0,
         0,
         {11, 21}},
        {1006,
         "瓦尔登湖",
         "Walden",
         "Henry David Thoreau",
         "湖畔两年的简朴生活。",
         "Two years of simple living by a pond.",
         2.99,
         0,
         0,
         {12, 22}},
    };
    // Cover hues step by 53 from 20: 20, 73, 126, 179, 232, 285. The six covers therefore differ
    // in colour.
    int hue = 20;
    for (const DemoBook &d : demo) {
        ServerBook b;
        b.id = d.id;
        b.title = QString::fromUtf8(d.title);
        b.englishTitle = QString::fromUtf8(d.englishTitle);
        b.author = QString::fromUtf8(d.author);
        b.abstract = QString::fromUtf8(d.abstract);
        b.englishAbstract = QString::fromUtf8(d.englishAbstract);
        b.publisher = QStringLiteral("Zevrin 演示出版社");
        b.translator = QStringLiteral("演示译者");
        b.readableVersion = QStringLiteral("1,2,3");
        b.priceUSD = d.priceUSD;
        // The second currency is always six times the dollar amount, e.g. 1.99 gives 11.94. A zero
        // price or zero discount price stays zero.
        b.priceRMB = d.priceUSD * 6;
        b.discountType = d.discountType;
        b.discountPriceUSD = d.discountPriceUSD;
        b.discountPriceRMB = d.discountPriceUSD * 6;
        b.catalogIds = d.catalogs;
        addBook(b);
        // The image name matches what handle looks up after "/images/", so this cover is fetched
        // as "/images/cover1001.png" for book 1001.
        setImage(QStringLiteral("cover%1.png").arg(b.id), coverPng(hue));
        hue += 53;
        // Both types 1 and 2 are set for each book, free books (price 0) included.
        if (archiveFor) {
            // Every detail page offers a trial copy, free books too.
            setBookArchive(b.id, archiveFor(b, 1), 1);
            setBookArchive(b.id, archiveFor(b, 2), 2);
        }
    }

    // The home page, its lists, topics and banners: the store's shop window, with the demo books
    // in its recommended section too.
    addStoreCatalogue(archiveFor);
    addDemoCategories();
    // Lists the six demo books first, then ten ids that are not in the demo table above.
    setNode(StoreCatalogue::RecommendedNode,
            QList<qint64>{1001, 1002, 1003, 1004, 1005, 1006} +
                QList<qint64>{2001, 2008, 2015, 2022, 2029, 2036, 2003, 2010, 2017, 2024});

    setKeywords({QStringLiteral("小王子"), QStringLiteral("Hemingway"), QStringLiteral("双语"),
                 QStringLiteral("Austen")});
    setVersionInfo(QStringLiteral("1.0.0"), QStringLiteral("1.0.0"),
                   QStringLiteral("欢迎使用 Zevrin 阅读。"));
    // Book 1001 gets two reviews and book 1002 gets one. The first review text carries a literal
    // <br /> tag between its two languages.
    addReview(1001, QStringLiteral("读者甲"), QStringLiteral("图书评论"),
              QStringLiteral("百读不厌。<br />Every reading finds something new."),
              QStringLiteral("2026-01-05 20:15:00"));
    addReview(1001, QStringLiteral("Reader B"), QStringLiteral("图书评论"),
              QStringLiteral("A gentle book for every age."),
              QStringLiteral("2026-01-03 09:30:00"));
    addReview(1002, QStringLiteral("读者丙"), QStringLiteral("图书评论"),
              QStringLiteral("简洁而有力量。"), QStringLiteral("2026-01-04 12:00:00"));
}

} // namespace zvrtest

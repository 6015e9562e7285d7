/*
 * Checks how ZVR model objects are built from server JSON, default-constructed and copied, all in
 * memory. Each slot builds records and compares their fields: ZVRBook from a server dictionary and
 * by copy, ZVRBookEdition with chapters and word counts, ZVRNote defaults and dictionary parsing,
 * and ZVRTag from JSON. Each data-driven slot pairs a _data function that adds rows with a body
 * that fetches the columns by name, so the names and types in both must match.
 */
#include "Models/Layout/ZVRChapter.h"
#include "Models/ZVRAccount.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRBookDownload.h"
#include "Models/ZVRBookEdition.h"
#include "Models/ZVRBookMark.h"
#include "Models/ZVRNote.h"
#include "Models/ZVRPage.h"
#include "Models/ZVRTag.h"

#include <QJsonDocument>
#include <QTest>

class TestRecords : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the server JSON, the expected thumbnail URL and the expected readableVersion,
    // where a null QString means the field stays empty. The rows expect each code in
    // readableVersion to become its label, joined with '/' in list order.
    void bookFromServerRecord_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("thumbnail");
        QTest::addColumn<QString>("readable");
        // Each space is encoded on its own, so the doubled space becomes %20%20 rather than
        // collapsing.
        QTest::newRow("spaces in cover url")
            << R"({"bookThumbnailURL":"http://h/a b  c.png","readableVersion":"1"})"
            << "http://h/a%20b%20%20c.png"
            << "中";
        QTest::newRow("all three editions")
            << R"({"readableVersion":"1,2,3"})" << QString() << "中/英/双语";
        QTest::newRow("missing readable version") << R"({})" << QString() << QString();
        // A bare JSON number 2 must give the same label that the string "2" would.
        QTest::newRow("readable version as a number")
            << R"({"readableVersion":2})" << QString() << "英";
    }
    // A book made from a server record has no editions, download or account, unlike a
    // default-constructed ZVRBook, which owns both editions.
    void bookFromServerRecord() {
        QFETCH(QString, json);
        QFETCH(QString, thumbnail);
        QFETCH(QString, readable);
        const auto book =
            ZVRBook::initWithJSONDictionary(QJsonDocument::fromJson(json.toUtf8()).object());
        QCOMPARE(book->bookThumbnailURL, thumbnail);
        QCOMPARE(book->readableVersion, readable);
        QVERIFY(!book->chineseBookEdition);
        QVERIFY(!book->englishBookEdition);
        QVERIFY(!book->bookDownload);
        QVERIFY(!book->bookAccount);
    }

    // The server's bookId lands in bookServerId while the local bookId stays 0, and the single
    // author fills both the Chinese and the English author field.
    void bookFieldsFromServerRecord() {
        const QJsonObject json{{"bookId", 41},
                               {"title", "书名"},
                               {"author", "作者 A"},
                               {"bookAbstract", "摘要"},
                               {"englishTitle", "It's a Title"},
                               {"englishAbstract", "Abstract"},
                               {"priceRMB", 12.5},
                               {"priceUSD", "1.99"},
                               {"publisher", "P"},
                               {"translator", "T"},
                               {"discountType", 1},
                               {"discountPriceRMB", 6},
                               {"discountPriceUSD", 0.99}};
        // priceUSD is sent as a string and must still be read as the double 1.99, while the
        // integer discountPriceRMB comes back as 6.0.
        const auto b = ZVRBook::initWithJSONDictionary(json);
        QCOMPARE(b->bookServerId, 41);
        QCOMPARE(b->bookId, 0);
        QCOMPARE(b->bookChineseTitle, QString("书名"));
        QCOMPARE(b->bookChineseAuthor, QString("作者 A"));
        QCOMPARE(b->bookEnglishAuthor, QString("作者 A"));
        QCOMPARE(b->bookChineseAbstract, QString("摘要"));
        QCOMPARE(b->bookEnglishTitle, QString("It's a Title"));
        QCOMPARE(b->bookEnglishAbstract, QString("Abstract"));
        QCOMPARE(b->bookPriceRMB, 12.5);
        QCOMPARE(b->bookPriceUSD, 1.99);
        QCOMPARE(b->bookPublisher, QString("P"));
        QCOMPARE(b->transtor, QString("T"));
        QCOMPARE(b->discountType, 1);
        QCOMPARE(b->discountPriceRMB, 6.0);
        QCOMPARE(b->discountPriceUSD, 0.99);
    }

    // A default book owns a Chinese edition of languageType 1 and an English one of 2, both
    // unparsed and with no counted words; with no chapters, getTotalWordsInBook also gives 0.
    void plainBookHasTwoEditions() {
        ZVRBook book;
        QVERIFY(book.chineseBookEdition && book.englishBookEdition);
        QCOMPARE(book.chineseBookEdition->languageType, 1);
        QCOMPARE(book.englishBookEdition->languageType, 2);
        QCOMPARE(book.chineseBookEdition->allFilesParsed, false);
        QCOMPARE(book.chineseBookEdition->totalWordsInBook, 0);
        QCOMPARE(book.chineseBookEdition->getTotalWordsInBook(), 0);
    }

    // copy() carries ids, type, size, prices, discount, titles, authors, abstracts and thumbnail,
    // but publisher, translator, readableVersion, download and account must come back empty.
    void copyCarriesTheListedFieldsAndFreshEditions() {
        ZVRBook book;
        book.bookId = 3;
        book.bookServerId = 33;
        book.bookType = 2;
        book.bookSize = 1.5;
        book.bookPriceRMB = 1;
        book.bookPriceUSD = 2;
        book.discountPriceRMB = 3;
        book.discountPriceUSD = 4;
        book.discountType = 5;
        book.bookChineseTitle = "ct";
        book.bookChineseAuthor = "ca";
        book.bookChineseAbstract = "cb";
        book.bookEnglishTitle = "et";
        book.bookEnglishAuthor = "ea";
        book.bookEnglishAbstract = "eb";
        book.bookThumbnailURL = "u";
        book.bookPublisher = "p";
        book.transtor = "t";
        book.readableVersion = "中";
        book.bookDownload = std::make_shared<ZVRBookDownload>();
        book.bookAccount = std::make_shared<ZVRAccount>();
        auto page = std::make_shared<ZVRPage>();
        page->pageId = 4;
        page->chapterId = 2;
        page->pageOffset = 1280;
        page->pageOffsetH = 1872;
        page->pageUrl = "a.html";
        page->baseURL = "OEBPS/";
        // The English edition gets a page, parsed state, a word count and a bookmark so the copy's
        // handling of each can be checked below.
        book.englishBookEdition->pageArray.append(page);
        book.englishBookEdition->allFilesParsed = true;
        book.englishBookEdition->totalWordsInBook = 99;
        book.englishBookEdition->bookMark = std::make_shared<ZVRBookMark>();

        const auto c = book.copy();
        QCOMPARE(c->bookId, 3);
        QCOMPARE(c->bookServerId, 33);
        QCOMPARE(c->bookType, 2);
        QCOMPARE(c->bookSize, 1.5);
        QCOMPARE(c->bookPriceRMB, 1.0);
        QCOMPARE(c->bookPriceUSD, 2.0);
        QCOMPARE(c->discountPriceRMB, 3.0);
        QCOMPARE(c->discountPriceUSD, 4.0);
        QCOMPARE(c->discountType, 5);
        QCOMPARE(c->bookChineseTitle, QString("ct"));
        QCOMPARE(c->bookChineseAuthor, QString("ca"));
        QCOMPARE(c->bookChineseAbstract, QString("cb"));
        QCOMPARE(c->bookEnglishTitle, QString("et"));
        QCOMPARE(c->bookEnglishAuthor, QString("ea"));
        QCOMPARE(c->bookEnglishAbstract, QString("eb"));
        QCOMPARE(c->bookThumbnailURL, QString("u"));
        QVERIFY(c->bookPublisher.isEmpty());
        QVERIFY(c->transtor.isEmpty());
        QVERIFY(c->readableVersion.isEmpty());
        QVERIFY(!c->bookDownload);
        QVERIFY(!c->bookAccount);

        // Editions are new objects: allFilesParsed resets to false, totalWordsInBook keeps 99, the
        // bookmark pointer is shared, and each page is a new object with the same values.
        QVERIFY(c->englishBookEdition != book.englishBookEdition);
        QCOMPARE(c->englishBookEdition->languageType, 2);
        QCOMPARE(c->englishBookEdition->allFilesParsed, false);
        QCOMPARE(c->englishBookEdition->totalWordsInBook, 99);
        QCOMPARE(c->englishBookEdition->bookMark, book.englishBookEdition->bookMark);
        QCOMPARE(c->englishBookEdition->pageArray.size(), 1);
        const auto &pc = c->englishBookEdition->pageArray.first();
        QVERIFY(pc != page);
        QCOMPARE(pc->pageId, 4);
        QCOMPARE(pc->chapterId, 2);
        QCOMPARE(pc->pageOffset, 1280.0f);
        QCOMPARE(pc->pageOffsetH, 1872.0f);
        QCOMPARE(pc->pageUrl, QString("a.html"));
        QCOMPARE(pc->baseURL, QString("OEBPS/"));
        QCOMPARE(c->chineseBookEdition->languageType, 1);
    }

    // Counts are UTF-16 code units: "第一章😀" gives 3 + 2 and "abc" gives 3, so the edition totals 8.
    void editionCopiesItsChaptersAndCountsTheirWords() {
        ZVRBookEdition edition(1);
        auto c1 = ZVRChapter::initWithPath("/nowhere/1.html", "One", 0, 3);
        c1->setText(QString::fromUtf8("第一章😀")); // a surrogate pair counts two units
        auto c2 = ZVRChapter::initWithPath("/nowhere/2.html", "Two", 1, 3);
        c2->setText("abc");
        edition.chapters = {c1, c2};
        edition.allFilesParsed = true;
        // getTotalWordsInBook also stores its result, which the next line reads back through the
        // field.
        QCOMPARE(edition.getTotalWordsInBook(), 8);
        QCOMPARE(edition.totalWordsInBook, 8);
        // The copy holds new chapter objects with the same titles and indexes and, although marked
        // unparsed, still reports 8 words.
        const auto copy = edition.copy();
        QCOMPARE(copy->chapters.size(), 2);
        QVERIFY(copy->chapters[0] != c1);
        QCOMPARE(copy->chapters[0]->title(), QString("One"));
        QCOMPARE(copy->chapters[1]->chapterIndex(), 1);
        QCOMPARE(copy->allFilesParsed, false);
        QCOMPARE(copy->getTotalWordsInBook(), 8);
    }

    void noteDefaultsAndServerRecord() {
        ZVRNote fresh;
        // A fresh note uses -1 for every id and for chapterIndex, and 0 for noteStatus.
        QCOMPARE(fresh.noteID, -1);
        QCOMPARE(fresh.bookID, -1);
        QCOMPARE(fresh.accountID, -1);
        QCOMPARE(fresh.chapterID, -1);
        QCOMPARE(fresh.startParagraphId, -1);
        QCOMPARE(fresh.endParagraphId, -1);
        QCOMPARE(fresh.chapterIndex, -1);
        QCOMPARE(fresh.noteStatus, 0);

        // The single segmentId sets both start and end paragraph; fields absent from the
        // dictionary come out 0, not the -1 a default note holds.
        const auto n =
            ZVRNote::initWithDic(QJsonObject{{"id", 7}, {"segmentId", 12}, {"status", 1}});
        QCOMPARE(n->noteID, 7);
        QCOMPARE(n->startParagraphId, 12);
        QCOMPARE(n->endParagraphId, 12);
        QCOMPARE(n->status, 1);
        QCOMPARE(n->noteServerID, 0);
        QCOMPARE(n->bookID, 0);
        QCOMPARE(n->chapterIndex, 0);

        // chapterId arrives as the string "1001" and must be parsed to an integer; note maps to
        // noteContent, content to selectString, languageType to language, and lastModified is kept
        // as the same text.
        const auto full = ZVRNote::initWithDic(QJsonObject{{"bookId", 5},
                                                           {"chapterId", "1001"},
                                                           {"note", "comment"},
                                                           {"content", "passage"},
                                                           {"startOffset", 3},
                                                           {"endOffset", 9},
                                                           {"languageType", 2},
                                                           {"lastModified", "2026-01-02 03:04:05"},
                                                           {"accountId", 77}});
        QCOMPARE(full->bookID, 5);
        QCOMPARE(full->chapterID, 1001);
        QCOMPARE(full->noteContent, QString("comment"));
        QCOMPARE(full->selectString, QString("passage"));
        QCOMPARE(full->startOffset, 3);
        QCOMPARE(full->endOffset, 9);
        QCOMPARE(full->language, 2);
        QCOMPARE(full->modifyTime, QString("2026-01-02 03:04:05"));
        QCOMPARE(full->accountID, 77);
    }

    // Building a tag from JSON sets nothing: tagName is ignored and tagID stays invalid.
    void tagFromJsonIsEmpty() {
        const auto t = ZVRTag::initWithJSONDictionary(QJsonObject{{"tagName", "x"}});
        QVERIFY(t->tagName.isEmpty());
        QVERIFY(!t->tagID.isValid());
    }
};

// Only model objects are built, so no GUI application is created.
QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"

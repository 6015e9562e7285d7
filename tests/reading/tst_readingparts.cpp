// The parts of a reading session on their own: its bookmarks (ZVRReadingBookmarks) and its
// editions (ZVRReadingEditions), on books opened by the real opener from real archives into the
// real store, laid out by a scripted layout whose every offset is an exact number (page height
// 380). No web engine and no widgets.

#include "Logic/Reading/ZVRBookOpener.h"
#include "Logic/Reading/ZVRReadingBookmarks.h"
#include "Logic/Reading/ZVRReadingEditions.h"
#include "Logic/Reading/ZVRReadingSession.h"
#include "Logic/Reading/ZVRReadingSpans.h"
#include "Logic/Reading/ZVRReadingTime.h"
#include "Logic/Reading/ZVRSearchReadingModel.h"
#include "Logic/Reading/ZVRSearchResultsModel.h"
#include "Models/Layout/ZVRChapter.h"
#include "Models/ZVRAccount.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRBookEdition.h"
#include "Models/ZVRBookMark.h"
#include "Models/ZVRPage.h"
#include "Models/ZVRSearchResult.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Screen.h"
#include "Platform/UserDefaults.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRData.h"
#include "Utils/ZVRFileManager.h"

#include "ReadingFixtures.h"
#include "RecordingReader.h"
#include "ScriptedLayout.h"
#include "ScriptedSearch.h"
#include "support/EpubBuilder.h"
#include "support/TestEnvironment.h"
#include "support/ZipBuilder.h"

#include <QPointer>
#include <QTest>

using namespace readingtest;

class TestReadingParts : public OpenerSuite {
    Q_OBJECT
    // A book of one edition (Chinese), chapters 1001 and 1002.
    static void storeOneEditionBook(qint64 id) {
        zvrtest::EpubBuilder b;
        b.addChapter(1001, body({{1, 200}, {2, 200}}), body({{1, 200}, {2, 200}}));
        b.addChapter(1002, body({{1, 200}}), body({{1, 200}}));
        ZVRBook book;
        book.bookId = id;
        book.bookServerId = 700 + id;
        QVERIFY(ZVRDBAction::sharedDBAction().saveBook(book));
        zvrtest::ZipBuilder zip;
        zip.addFile(QStringLiteral("%1zh.epub").arg(id), b.zh.toEpub());
        QVERIFY(
            zip.writeTo(ZVRFileManager::getBookSavePath(id) + QStringLiteral("/%1.zip").arg(id)));
    }

    // Chapter 1001: the Chinese paragraph 2 starts at the top of the second page (380 points),
    // the English one 10 points below it, so a switch to English there lays the chapter out
    // again with a 370-point spacer, which gives it a sixth page, where English paragraph 7
    // starts; back on the Chinese page 2 the switch lands without a spacer. "lamp" is in
    // paragraphs 1 and 6 of chapter 1001 (and the English 7) and in paragraph 1 of 1002.
    static zvrtest::EpubBuilder searchBook() {
        auto text = [](int id) {
            const bool lamp = id == 1 || id == 6 || id == 7;
            return (lamp ? QStringLiteral("lamp text %1") : QStringLiteral("text %1")).arg(id);
        };
        QString zh = para(1, 380, text(1)), en;
        for (int id = 2; id <= 6; ++id)
            zh += para(id, 200, text(id));
        const QList<int> heights{390, 100, 300, 300, 300, 200, 100};
        for (int id = 1; id <= 7; ++id)
            en += para(id, heights[id - 1], text(id));
        zvrtest::EpubBuilder b;
        b.addChapter(1001, zh, en);
        const QString second = para(1, 300, QStringLiteral("lamp 1")) + para(2, 300);
        b.addChapter(1002, second, second);
        return b;
    }

private slots:
    void init() { setUpOpener(); }
    void cleanup() { tearDownOpener(); }

    // ---- Editions ----

    // When the editions count as laid out whole, whatever their chapters do.
    void editionsLaidOutWhole_data() {
        QTest::addColumn<QString>("book");
        QTest::addColumn<QString>("failing"); // a chapter file whose layout fails
        QTest::addColumn<QString>("message");
        QTest::newRow("two editions") << "two" << QString() << QString();
        QTest::newRow("a chapter of the other edition fails")
            << "two" << QStringLiteral("c.1002.html") << QString();
        QTest::newRow("one chapter")
            << "one chapter" << QString() << QStringLiteral("本书已加载完毕");
        QTest::newRow("one edition") << "one edition" << QString() << QString();
    }
    void editionsLaidOutWhole() {
        QFETCH(QString, book);
        QFETCH(QString, failing);
        QFETCH(QString, message);
        if (book == QLatin1String("one edition")) {
            storeOneEditionBook(5);
        } else if (book == QLatin1String("one chapter")) {
            zvrtest::EpubBuilder b;
            b.addChapter(1001, body({{1, 200}, {2, 200}}), body({{1, 200}, {2, 200}}));
            storeBook(5, b);
        } else {
            storeBook(5, switchBook());
        }
        if (!failing.isEmpty())
            ScriptedEngine::failing = {failing};
        auto *s = open(5);
        QVERIFY(s);
        auto *editions = s->editions();
        QTRY_VERIFY(editions->allParsed());
        const auto &b = s->readingBook();
        QVERIFY(b->chineseBookEdition->allFilesParsed);
        if (book != QLatin1String("one edition"))
            QVERIFY(b->englishBookEdition->allFilesParsed);
        // The driver of the other edition reports nothing more once its edition is whole.
        QVERIFY(!editions->dataEnglish() || !editions->dataEnglish()->delegate());
        if (!message.isEmpty())
            QVERIFY(s->messages().contains(message));
    }

    // The top bar's language buttons: what each press does in each state of the book.
    void languageButtons_data() {
        QTest::addColumn<QString>("book");
        QTest::addColumn<bool>("whole");      // wait until both editions are laid out
        QTest::addColumn<QList<int>>("tags"); // the buttons pressed, in order
        QTest::addColumn<int>("language");    // the language on screen after them
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("message");
        const QString zh = QStringLiteral("chinese-selected.png");
        const QString en = QStringLiteral("english-selected.png");
        QTest::newRow("one edition") << "one edition" << true << QList<int>{2} << 1 << zh
                                     << QStringLiteral("抱歉,本书没有对应译文版本");
        QTest::newRow("before the layout")
            << "two" << false << QList<int>{2} << 1 << zh << QString();
        QTest::newRow("the language on screen")
            << "two" << true << QList<int>{1} << 1 << zh << QString();
        QTest::newRow("the other language")
            << "two" << true << QList<int>{2} << 2 << en << QString();
        QTest::newRow("the same button twice")
            << "two" << true << QList<int>{2, 2} << 2 << en << QString();
        QTest::newRow("there and back")
            << "two" << true << QList<int>{2, 1} << 1 << zh << QString();
    }
    void languageButtons() {
        QFETCH(QString, book);
        QFETCH(bool, whole);
        QFETCH(QList<int>, tags);
        QFETCH(int, language);
        QFETCH(QString, image);
        QFETCH(QString, message);
        if (book == QLatin1String("one edition")) {
            storeOneEditionBook(5);
        } else {
            storeBook(5, switchBook());
            if (!whole) // the other edition is never laid out whole
                ScriptedEngine::holding = {QStringLiteral("c.1002.html")};
        }
        auto *s = whole ? openWhole(5) : open(5);
        QVERIFY(s);
        auto *sc = screen(s);
        for (int tag : tags)
            s->editions()->segmentAction(tag);
        QCOMPARE(s->currentLang(), language);
        QCOMPARE(s->pageState().langType, language);
        QCOMPARE(s->currentBookEdition()->languageType, language);
        QCOMPARE(s->segmentImageName(), image);
        QCOMPARE(s->editions()->segmentTag(), language);
        QVERIFY(!sc->waiting);
        if (message.isEmpty())
            QVERIFY(sc->messages.isEmpty() ||
                    !sc->messages.contains(QStringLiteral("抱歉,本书没有对应译文版本")));
        else
            QCOMPARE(sc->messages.last(), message);
    }

    // Each span has one language: the span a switch ends is recorded in the language read,
    // whether the top bar's buttons or a drag down on the page started the switch.
    void aSwitchEndsTheSpanInTheLanguageRead_data() {
        QTest::addColumn<bool>("topBar"); // else the page's drag down ("changeLanguage")
        QTest::addColumn<QList<int>>("switches");
        QTest::addColumn<QList<int>>("spans"); // the languages of the spans recorded
        QTest::newRow("top bar") << true << QList<int>{2} << QList<int>{1};
        QTest::newRow("top bar, there and back") << true << QList<int>{2, 1} << QList<int>{1, 2};
        QTest::newRow("drag down") << false << QList<int>{2} << QList<int>{1};
        QTest::newRow("drag down, there and back") << false << QList<int>{2, 1} << QList<int>{1, 2};
    }
    void aSwitchEndsTheSpanInTheLanguageRead() {
        QFETCH(bool, topBar);
        QFETCH(QList<int>, switches);
        QFETCH(QList<int>, spans);
        storeBook(5, switchBook());
        auto *s = openWhole(5);
        QVERIFY(s);
        QVERIFY(ZVRReadingTime::storedSpans().isEmpty());
        for (int language : switches) {
            if (topBar)
                s->editions()->segmentAction(language);
            else
                platform::NotificationCenter::defaultCenter().post(QStringLiteral("changeLanguage"),
                                                                   QVariant(language));
            QCOMPARE(s->currentLang(), language);
        }
        QList<int> recorded;
        for (const QVariant &span : ZVRReadingTime::storedSpans())
            recorded << span.toMap().value("language").toInt();
        QCOMPARE(recorded, spans);
    }

    // The pages of a copy whose chapter 1 was laid out again with a spacer (one page more) are
    // numbered as the book's own edition numbers them: its chapters of 3, 4 and 2 pages.
    void pageNumbersOfASpacedCopy_data() {
        QTest::addColumn<int>("chapter");
        QTest::addColumn<int>("pageId");
        QTest::addColumn<int>("index"); // in the copy
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("ownPageId");
        QTest::newRow("before the spacer") << 0 << 2 << 2 << 3 << 2;
        QTest::newRow("the spaced chapter's first page") << 1 << 0 << 3 << 4 << 0;
        QTest::newRow("inside the spaced chapter") << 1 << 2 << 5 << 6 << 2;
        QTest::newRow("its last page of the book's") << 1 << 3 << 6 << 7 << 3;
        QTest::newRow("the page the spacer added") << 1 << 4 << 7 << 7 << 3;
        QTest::newRow("the next chapter") << 2 << 0 << 8 << 8 << 0;
        QTest::newRow("the last page") << 2 << 1 << 9 << 9 << 1;
    }
    void pageNumbersOfASpacedCopy() {
        QFETCH(int, chapter);
        QFETCH(int, pageId);
        QFETCH(int, index);
        QFETCH(int, number);
        QFETCH(int, ownPageId);
        auto edition = [](const QList<int> &counts, int spaced) {
            auto e = ZVRBookEdition::initWithLanguageType(2);
            for (int c = 0; c < counts.size(); ++c) {
                auto chapter = ZVRChapter::initWithPath(QStringLiteral("/none/c.%1.html").arg(c),
                                                        QString(), c, 5);
                QList<std::shared_ptr<ZVRPage>> pages;
                for (int p = 0; p < counts[c]; ++p) {
                    auto page = std::make_shared<ZVRPage>();
                    page->chapterId = c;
                    page->pageId = p;
                    page->pageOffsetH = 380.0f * float(p);
                    pages << page;
                }
                chapter->setPageArray(pages);
                e->chapters << chapter;
                e->pageArray << pages;
            }
            e->spacedChapterIndex = spaced;
            return e;
        };
        const auto own = edition({3, 4, 2}, -1);
        const auto copy = edition({3, 5, 2}, 1);
        const auto page = copy->pageArray.at(index);
        QCOMPARE(page->chapterId, chapter);
        QCOMPARE(page->pageId, pageId);
        QCOMPARE(ZVRReadingEditions::pageNumber(*copy, own.get(), *page, index), number);
        QCOMPARE(ZVRReadingEditions::ownPageId(*copy, own.get(), *page), ownPageId);
        QCOMPARE(ZVRReadingEditions::pageCount(*copy, own.get()), 9);
        // The book's own edition, and a copy without its own to count by: the index.
        const auto ownPage = own->pageArray.value(index);
        if (ownPage)
            QCOMPARE(ZVRReadingEditions::pageNumber(*own, own.get(), *ownPage, index), index + 1);
        QCOMPARE(ZVRReadingEditions::pageNumber(*copy, nullptr, *page, index), index + 1);
        QCOMPARE(ZVRReadingEditions::pageCount(*copy, nullptr), 10);
    }

    // After a switch that laid a chapter out again with a spacer (the English chapter 1001 of
    // 1690 points gets a 370-point spacer and a sixth page), a page keeps the number it shows
    // when the book is opened again, which lays every chapter out without the spacer.
    void pageNumbersKeptAfterASwitch_data() {
        QTest::addColumn<int>("turns"); // pages turned on after the landing
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("chapter");
        QTest::newRow("the landing page") << 0 << "3" << 0;
        QTest::newRow("the page the spacer added") << 3 << "5" << 0;
        QTest::newRow("the next chapter") << 4 << "6" << 1;
        QTest::newRow("the last page") << 5 << "7" << 1;
    }
    void pageNumbersKeptAfterASwitch() {
        QFETCH(int, turns);
        QFETCH(QString, number);
        QFETCH(int, chapter);
        storeBook(5, switchBook(390));
        auto *s = openWhole(5);
        QVERIFY(s);
        s->gotoNextPage();
        s->editions()->segmentAction(2);
        QTRY_COMPARE(s->editions()->changeEditionTimes(), 1);
        QCOMPARE(s->currentIndex(), 2);
        QCOMPARE(s->currentBookEdition()->chapters.at(0)->pageArray().size(), 6);
        for (int i = 0; i < turns; ++i)
            s->gotoNextPage();
        QCOMPARE(s->page()->chapterId, chapter);
        QCOMPARE(s->pageState().pageLabel, number);
        QCOMPARE(s->editions()->pageOfPagesAt(s->currentIndex()),
                 QStringLiteral("第%1页/共7页").arg(number));
        s->backAction();
        QTRY_COMPARE(m_hub->openScreens(), 0);
        QTRY_VERIFY(m_hub->live.isEmpty());
        auto *again = openWhole(5);
        QVERIFY(again);
        QCOMPARE(again->currentLang(), 2);
        QCOMPARE(again->page()->chapterId, chapter);
        QCOMPARE(again->pageState().pageLabel, number);
        QCOMPARE(again->editions()->pageOfPagesAt(again->currentIndex()),
                 QStringLiteral("第%1页/共7页").arg(number));
    }

    // The in-book search names each hit's page by the number the reader shows under it: in the
    // edition as it was opened, in a copy laid out again with a spacer (numbered as the book's own
    // English edition: the page the spacer added shares the chapter's last number) and back in
    // the book's own edition after a second switch. Choosing a hit shows that number.
    void searchLabelsFollowThePageNumbers_data() {
        QTest::addColumn<QList<int>>("switches"); // the languages switched to, one after another
        QTest::addColumn<int>("spacedChapter");   // of the edition on screen
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("as opened")
            << QList<int>{} << -1 << QStringList{"page 1", "page 4", "page 5"};
        QTest::newRow("after a switch laid out with a spacer")
            << QList<int>{2} << 0 << QStringList{"page 1", "page 5", "page 5", "page 6"};
        QTest::newRow("after a switch back")
            << QList<int>{2, 1} << -1 << QStringList{"page 1", "page 4", "page 5"};
    }
    void searchLabelsFollowThePageNumbers() {
        QFETCH(QList<int>, switches);
        QFETCH(int, spacedChapter);
        QFETCH(QStringList, labels);
        storeBook(5, searchBook());
        auto *s = openWhole(5);
        QVERIFY(s);
        // The switches start on page 2; the one to English lands on page 3 of the copy, where
        // paragraph 2 is the first to end.
        s->gotoNextPage();
        for (const int language : switches) {
            const auto before = s->currentBookEdition();
            s->editions()->segmentAction(language);
            QTRY_VERIFY(s->currentBookEdition() != before);
            QCOMPARE(s->currentLang(), language);
        }
        QCOMPARE(s->currentBookEdition()->spacedChapterIndex, spacedChapter);

        // The search screen's logic as the reading screen sets it up.
        ZVRSearchReadingModel search;
        search.results()->setEngineFactory(
            [](const QSizeF &size) { return std::make_shared<ScriptedSearch>(size); });
        search.results()->setPageNumbering(
            [s](int index) { return s->editions()->pageNumberAt(index); });
        search.setCurrentBookEdition(s->currentBookEdition());
        connect(&search, &ZVRSearchReadingModel::loadSpine, s,
                [s](int chapter, int index) { s->loadSpine(chapter, index); });
        search.setSearchText(QStringLiteral("lamp"));
        QTRY_VERIFY(!search.waiting());
        auto *results = search.results();
        QStringList shown;
        for (int row = 0; row < results->rowCount(); ++row)
            shown << results->pageLabel(row);
        QCOMPARE(shown, labels);
        for (int row = 0; row < results->rowCount(); ++row) {
            search.chooseRow(row);
            QTRY_COMPARE(QStringLiteral("page ") + s->pageState().pageLabel, labels.at(row));
            QCOMPARE(s->page()->chapterId, results->results().at(row)->chapterIndex);
        }
    }

    // A switch waiting for its chapter to be laid out again is given up by a jump or by the
    // session going; the layout's late answer then lands nowhere.
    void aSwitchGivenUpLandsNowhere_data() {
        QTest::addColumn<bool>("sessionGoes"); // else a jump to the contents
        QTest::newRow("a jump") << false;
        QTest::newRow("the session goes") << true;
    }
    void aSwitchGivenUpLandsNowhere() {
        QFETCH(bool, sessionGoes);
        storeBook(5, switchBook(390));
        auto *s = openWhole(5);
        QVERIFY(s);
        QPointer<ZVRReadingSession> alive(s);
        s->gotoNextPage();
        ScriptedEngine::holding = {QStringLiteral("c.1001.html")};
        s->editions()->segmentAction(2);
        QVERIFY(s->editions()->relayingOut());
        QCOMPARE(ScriptedEngine::held.size(), 1);
        if (sessionGoes) {
            s->backAction();
            QTRY_VERIFY(!alive);
        } else {
            s->jumpToContent(1);
            QVERIFY(!s->editions()->relayingOut());
        }
        // The layout answers after all.
        const auto done = ScriptedEngine::held.takeFirst();
        done(measure(switchBook(390).en.chapters.first().body, QString(), 320, 380, true));
        QTest::qWait(0);
        if (!sessionGoes) {
            QCOMPARE(s->editions()->changeEditionTimes(), 0);
            QCOMPARE(s->page()->chapterId, 1);
            QCOMPARE(s->currentBookEdition(), s->readingBook()->englishBookEdition);
        }
    }

    // ---- Spans ----

    // A span still open when its owner goes is kept on disk in the language read, and the owner
    // is never asked anything while its spans go.
    void spansKeptAsTheirOwnerGoes_data() {
        QTest::addColumn<bool>("closedFirst"); // the owner closes them before they go
        QTest::newRow("closed by the owner") << true;
        QTest::newRow("left open") << false;
    }
    void spansKeptAsTheirOwnerGoes() {
        QFETCH(bool, closedFirst);
        bool ownerGone = false;
        int askedWhileGone = 0;
        auto *spans = new ZVRReadingSpans(705, [&] {
            askedWhileGone += ownerGone ? 1 : 0;
            return 2;
        });
        spans->start();
        QVERIFY(spans->isOpen());
        if (closedFirst)
            spans->close();
        ownerGone = true;
        delete spans;
        QCOMPARE(askedWhileGone, 0);
        const QVariantList stored = ZVRReadingTime::storedSpans();
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().toMap().value("language").toInt(), 2);
        QCOMPARE(stored.first().toMap().value("bookId").toLongLong(), 705);
    }

    // A session that goes with its span open (the program closing the window) keeps the span
    // in the language read.
    void sessionGoesWithItsSpanOpen_data() {
        QTest::addColumn<int>("language");
        QTest::newRow("in Chinese") << 1;
        QTest::newRow("after a switch to English") << 2;
    }
    void sessionGoesWithItsSpanOpen() {
        QFETCH(int, language);
        storeBook(5, switchBook());
        auto *s = openWhole(5);
        QVERIFY(s);
        QPointer<ZVRReadingSession> alive(s);
        if (language == 2)
            s->editions()->segmentAction(2);
        QCOMPARE(s->currentLang(), language);
        const int before = int(ZVRReadingTime::storedSpans().size());
        QVERIFY(s->spans()->isOpen());
        m_hub->live.clear();
        QVERIFY(!alive);
        const QVariantList stored = ZVRReadingTime::storedSpans();
        QCOMPARE(stored.size(), before + 1);
        QCOMPARE(stored.last().toMap().value("language").toInt(), language);
    }

    // ---- Bookmarks ----

    // Whether the marks can be looked up for the book's account: an account that cannot hold
    // marks leaves the mark as it was.
    void markStateByAccount_data() {
        QTest::addColumn<QString>("account");
        QTest::addColumn<bool>("decided");
        QTest::newRow("nobody signed in") << "0" << true;
        QTest::newRow("an account") << "42" << true;
        QTest::newRow("a negative id") << "-3" << false;
        QTest::newRow("not a number") << "abc" << false;
    }
    void markStateByAccount() {
        QFETCH(QString, account);
        QFETCH(bool, decided);
        storeBook(5, switchBook());
        auto *s = open(5);
        QVERIFY(s);
        s->readingBook()->bookAccount->accountID = account;
        auto *marks = s->bookmarks();
        const auto state = marks->pageMarked(5);
        QCOMPARE(state.has_value(), decided);
        if (!decided)
            return;
        QVERIFY(!*state);
        QVERIFY(marks->markPage(true));
        QCOMPARE(marks->pageMarked(5), std::optional<bool>(true));
        QCOMPARE(ZVRDBAction::sharedDBAction().queryBookmark(5, account, 1).size(), 1);
        QVERIFY(marks->markPage(false));
        QCOMPARE(marks->pageMarked(5), std::optional<bool>(false));
        QVERIFY(ZVRDBAction::sharedDBAction().queryBookmark(5, account, 1).isEmpty());
    }

    // A book whose paragraph ids start again in every chapter (as the sample book's do): a
    // bookmark belongs to its chapter. Chapter 0's mark is not shown on chapter 1's first page,
    // whose top paragraph has the same id at the same place; marking chapter 1 adds a second
    // bookmark, and removing it leaves chapter 0's.
    void bookmarksStayInTheirChapter_data() {
        QTest::addColumn<int>("edition");
        QTest::newRow("Chinese") << 1;
        QTest::newRow("English") << 2;
    }
    void bookmarksStayInTheirChapter() {
        QFETCH(int, edition);
        storeBook(5, switchBook());
        auto *s = openWhole(5);
        QVERIFY(s);
        if (edition == 2)
            s->editions()->segmentAction(2);
        QCOMPARE(s->currentLang(), edition);
        auto &db = ZVRDBAction::sharedDBAction();
        // Shows a chapter's first page, its paragraphs measured as the page view measures them.
        auto showChapter = [&](int chapter) {
            s->jumpToContent(chapter);
            QCOMPARE(s->page()->chapterId, chapter);
            const auto c = s->currentBookEdition()->chapters.at(chapter);
            if (c->paragraphArray().isEmpty())
                measureParagraphs(c, 380);
            // The page reports its load as set up.
            QCoreApplication::processEvents();
        };
        showChapter(0);
        s->updateBookMarkState(true);
        QVERIFY(s->pageState().bookmarked);
        showChapter(1);
        QCOMPARE(s->place()->topParagraph()->paragraphId, 1);
        QVERIFY2(!s->pageState().bookmarked, "chapter 0's bookmark shows in chapter 1");
        s->updateBookMarkState(true);
        QVERIFY(s->pageState().bookmarked);
        auto marks = db.queryBookmark(5, "0", edition);
        QCOMPARE(marks.size(), 2);
        QCOMPARE(marks.at(0)->chapterId, 0);
        QCOMPARE(marks.at(1)->chapterId, 1);
        QCOMPARE(marks.at(0)->paragraphId, marks.at(1)->paragraphId);
        showChapter(0);
        QVERIFY(s->pageState().bookmarked);
        showChapter(1);
        s->updateBookMarkState(false);
        QVERIFY(!s->pageState().bookmarked);
        marks = db.queryBookmark(5, "0", edition);
        QCOMPARE(marks.size(), 1);
        QCOMPARE(marks.first()->chapterId, 0);
        showChapter(0);
        QVERIFY(s->pageState().bookmarked);
    }

    // A page of a chapter whose paragraphs are not measured yet cannot be marked at once: the
    // press shows its mark and is kept until the page's load has measured the chapter, then
    // stored; a turn to another page first drops it, and the last press of a page is the one
    // kept.
    void aBookmarkPressWaitsForItsChaptersMeasure_data() {
        QTest::addColumn<QString>("before"); // what happens before the measure
        QTest::addColumn<int>("stored");     // bookmarks stored after it
        QTest::addColumn<bool>("marked");    // the mark of the page on screen then
        QTest::newRow("nothing: marked") << "" << 1 << true;
        QTest::newRow("pressed again: taken back") << "press off" << 0 << false;
        QTest::newRow("a turn: dropped") << "turn" << 0 << false;
    }
    void aBookmarkPressWaitsForItsChaptersMeasure() {
        QFETCH(QString, before);
        QFETCH(int, stored);
        QFETCH(bool, marked);
        storeBook(5, switchBook());
        auto *s = openWhole(5);
        QVERIFY(s);
        s->jumpToContent(1); // chapter 1002: laid out behind the first, without its paragraphs
        QTRY_COMPARE(s->page()->chapterId, 1);
        const auto chapter = s->currentBookEdition()->chapters.at(1);
        QVERIFY(chapter->paragraphArray().isEmpty());
        QVERIFY(!s->bookmarks()->markPage(true));
        s->updateBookMarkState(true);
        QVERIFY2(s->pageState().bookmarked, "the press shows no mark");
        QVERIFY(s->bookmarks()->hasKeptPress());
        QVERIFY(ZVRDBAction::sharedDBAction().queryBookmark(5, "0", 1).isEmpty());
        // A redraw before the measure keeps the press's mark.
        s->setBookMarkStatus(5);
        QVERIFY(s->pageState().bookmarked);
        if (before == "press off") {
            s->updateBookMarkState(false);
            QVERIFY(!s->pageState().bookmarked);
        } else if (before == "turn") {
            s->gotoNextPage();
            QCoreApplication::processEvents();
        }
        // The page's load measures its chapter and reports the page set up.
        measureParagraphs(chapter, 380);
        s->refreshFinished();
        QVERIFY(!s->bookmarks()->hasKeptPress());
        QCOMPARE(ZVRDBAction::sharedDBAction().queryBookmark(5, "0", 1).size(), stored);
        QCOMPARE(s->pageState().bookmarked, marked);
    }

    // A chosen bookmark names its chapter and the offset of its page top, once.
    void chosenBookmarkLeadsToItsPage_data() {
        QTest::addColumn<int>("paragraph");
        QTest::addColumn<float>("fraction");
        QTest::addColumn<double>("offset");
        QTest::addColumn<int>("index");
        // Chinese chapter 1001: paragraphs of 200 points, pages of 380.
        QTest::newRow("a paragraph's start") << 3 << 0.0f << 400.0 << 1;
        QTest::newRow("inside a paragraph") << 4 << 0.5f << 700.0 << 1;
        QTest::newRow("on the next page") << 4 << 0.875f << 775.0 << 2;
        QTest::newRow("a paragraph the chapter lacks") << 99 << 0.5f << 0.0 << 0;
    }
    void chosenBookmarkLeadsToItsPage() {
        QFETCH(int, paragraph);
        QFETCH(float, fraction);
        QFETCH(double, offset);
        QFETCH(int, index);
        storeBook(5, switchBook());
        auto *s = open(5);
        QVERIFY(s);
        auto mark = std::make_shared<ZVRBookMark>();
        mark->chapterId = 0;
        mark->paragraphId = paragraph;
        mark->paragraphOffset = fraction;
        auto *marks = s->bookmarks();
        marks->choose(mark);
        QVERIFY(marks->hasChosen());
        const auto target = marks->takeChosen();
        QVERIFY(target);
        QCOMPARE(target->chapterIndex, 0);
        QCOMPARE(target->offset, offset);
        QVERIFY(!marks->hasChosen());
        QVERIFY(!marks->takeChosen());
        // Through the session: the page once the chapter is loaded.
        s->gotoBookMark(mark);
        QTRY_VERIFY(!marks->hasChosen());
        QCOMPARE(s->currentIndex(), index);
    }
};

QTEST_MAIN(TestReadingParts)
#include "tst_readingparts.moc"

// In-book search without the web engine: the script's hit list, the escape() form, the rows,
// cuts that keep surrogate pairs whole, and the chapter loop of a search (plain-text test, the
// 200-hit stop, failed chapters, abandoned searches, the jump target) against a scripted engine.
#include "Logic/Reading/ZVRSearchReadingModel.h"
#include "Logic/Reading/ZVRSearchResultsModel.h"
#include "Logic/Reading/ZVRSearchText.h"
#include "Logic/Reading/ZVRTextCut.h"
#include "Models/ZVRSearchResult.h"
#include "Platform/Screen.h"
#include "ScriptedSearchEngine.h"
#include "support/TestEnvironment.h"
#include "support/WebTestUtil.h"

#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

using namespace searchtest;

namespace {
// Chapter paths are built under this folder; the scripted engines only record request paths and
// match them by their trailing file name, so the folder itself is never read by them.
const QString kFolder = QStringLiteral("/nonexistent/OEBPS");

// Loads the markup as rich text and returns what it displays: tags turn into formatting and
// entities into their characters. This lets a row be compared with the book's text as a reader
// would see it.
QString plain(const QString &markup) {
    QTextDocument d;
    d.setHtml(markup);
    return d.toPlainText();
}
// Searches "here" in `ed`, whose chapter c.1001 answers one hit at `offset`, to its end.
bool searchOneHit(ZVRSearchResultsModel &model, Engines &engines,
                  const std::shared_ptr<ZVRBookEdition> &ed, int offset) {
    // Edition chapter i is named c.(1000 + i), so only the second chapter (index 1) answers the
    // one hit at `offset`. Every other chapter answers ok with no hits.
    engines.answer = [offset](const ZVRSearchEngine::Request &r) {
        return r.pagePath.endsWith(QLatin1String("c.1001.html"))
                   ? hitsAt({offset})
                   : ZVRSearchEngine::Outcome{true, 0, {}, {}};
    };
    // Each engine copies `answer` when the factory makes it, so the answer must be set before the
    // search starts. The factory also keeps a pointer to `engines`, which must outlive the search.
    model.setEngineFactory(engines.factory());
    model.setEdition(ed);
    // The spy is made before the search starts because the model can emit searchFinished inside
    // searchString itself when no chapter needs rendering.
    QSignalSpy finished(&model, &ZVRSearchResultsModel::searchFinished);
    model.searchString(QStringLiteral("here"));
    // Scripted answers arrive through a zero-delay timer, so the search only progresses while
    // wait() runs the event loop; false means no finish within five seconds.
    return finished.wait(5000);
}
} // namespace

// Each test slot runs against a fresh TestEnvironment made in init() and dropped in cleanup().
class TestSearchLogic : public QObject {
    Q_OBJECT
    std::unique_ptr<zvrtest::TestEnvironment> m_env;

private slots:
    // Qt Test calls init() before every test function and every data row, and cleanup() after it.
    void init() { m_env = std::make_unique<zvrtest::TestEnvironment>(); }
    void cleanup() { m_env.reset(); }

    // ---- The script's hit list ----
    void parseResults_data() {
        QTest::addColumn<QString>("results");
        QTest::addColumn<QStringList>("texts"); // in the order kept
        QTest::addColumn<QList<int>>("offsets");
        // Each part is field,offset,text. c has the smallest offset, 20. a and b share 500, and b,
        // whose first field 5 is below a's 10, comes first.
        QTest::newRow("sorted by offset, then order")
            << "10,500,a;5,500,b;0,20,c" << QStringList{"c", "b", "a"} << QList<int>{20, 500, 500};
        // Two hits identical in every field stay in the order the script gave them.
        QTest::newRow("equal hits keep their order")
            << "1,40,x;1,40,y" << QStringList{"x", "y"} << QList<int>{40, 40};
        // "1,2" has two fields and "1,2,3,4" has four, so both are dropped, as are the empty
        // parts. Only "3,4,x" survives, with offset 4.
        QTest::newRow("parts without three fields are ignored")
            << "1,2;1,2,3,4;3,4,x;;" << QStringList{"x"} << QList<int>{4};
        // A part is dropped when either number field fails to parse, whichever one it is.
        QTest::newRow("fields that are no integers are ignored")
            << "a,2,x;1,b,y;1,2,z" << QStringList{"z"} << QList<int>{2};
        // As text, "1000" sorts before "999"; the expected order proves the offsets are compared
        // as numbers.
        QTest::newRow("numbers compare as integers, not text")
            << "0,1000,late;0,999,early" << QStringList{"early", "late"} << QList<int>{999, 1000};
        QTest::newRow("empty") << "" << QStringList{} << QList<int>{};
        // A negative offset is clamped to 0, the top of the chapter.
        QTest::newRow("negative offset is the chapter's top")
            << "0,-5,x" << QStringList{"x"} << QList<int>{0};
    }
    void parseResults() {
        QFETCH(QString, results);
        QFETCH(QStringList, texts);
        QFETCH(QList<int>, offsets);
        // The hits still carry their text escaped; decoding happens separately, in
        // ZVRSearchResult.
        const auto hits = ZVRSearchText::parseResults(results);
        QStringList gotTexts;
        QList<int> gotOffsets;
        for (const auto &h : hits) {
            gotTexts << h.escapedText;
            gotOffsets << h.offset;
        }
        QCOMPARE(gotTexts, texts);
        QCOMPARE(gotOffsets, offsets);
    }

    // ---- The escape() form, decoded once in C++ ----
    void unescape_data() {
        QTest::addColumn<QString>("escaped");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << "abc def"
                               << "abc def";
        // The hit list splits on ',' and ';', so neighbouring text can only carry them escaped;
        // here they decode back.
        QTest::newRow("separators") << "a%2Cb%3Bc"
                                    << "a,b;c";
        // The %u form carries one UTF-16 unit per escape, written in four hex digits.
        QTest::newRow("unicode units") << "%u4E2D%u6587" << QStringLiteral("中文");
        // Two-digit escapes are read as Latin-1 code points, so E9 gives é.
        QTest::newRow("latin-1 below 256") << "caf%E9" << QStringLiteral("café");
        // The two escaped halves of a surrogate pair join into the single character.
        QTest::newRow("surrogate pair") << "%uD83D%uDE00!" << QStringLiteral("😀!");
        QTest::newRow("lower-case hex") << "%u4e2d%2c" << QStringLiteral("中,");
        QTest::newRow("lone percent stays") << "100%"
                                            << "100%";
        // Incomplete escapes stay literal: zz is not hex, %u12 has only two digits and %2 only
        // one.
        QTest::newRow("bad escapes stay") << "%zz %u12 %2"
                                          << "%zz %u12 %2";
        // %25 yields '%', and the result is not decoded a second time.
        QTest::newRow("decoded once only") << "%2541"
                                           << "%41";
        // Decoded mark-up stays plain characters; the rows tests check that it never turns into
        // tags.
        QTest::newRow("mark-up is text") << "%3Cimg%20src%3Dx%20onerror%3Dalert%281%29%3E"
                                         << "<img src=x onerror=alert(1)>";
        QTest::newRow("quote and backslash") << "%27%22%5C"
                                             << "'\"\\";
    }
    void unescape() {
        QFETCH(QString, escaped);
        QFETCH(QString, text);
        QCOMPARE(ZVRSearchResult::unescape(escaped), text);
        // The arguments map to chapterIndex 3, pageIndex 9 and hitIndex 0. The factory decodes the
        // escaped text exactly as unescape does and keeps the query unchanged.
        const auto r = ZVRSearchResult::initWithChapterIndex(3, 9, 0, escaped, QStringLiteral("q"));
        QCOMPARE(r->neighboringText, text);
        QCOMPARE(r->chapterIndex, 3);
        QCOMPARE(r->pageIndex, 9);
        QCOMPARE(r->hitIndex, 0);
        QCOMPARE(r->originatingQuery, QStringLiteral("q"));
    }

    // ---- Result rows ----
    void rows_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("match");
        QTest::addColumn<QString>("after");
        QTest::newRow("exact case") << "the Cat sat"
                                    << "Cat"
                                    << "the "
                                    << "Cat"
                                    << " sat";
        // The match is not bound to word edges: "the" is found inside "there".
        QTest::newRow("inside a word") << "had stood there for"
                                       << "the"
                                       << "had stood "
                                       << "the"
                                       << "re for";
        // Only the first occurrence is split out; the second "ab" stays in `after`.
        QTest::newRow("first occurrence") << "ab ab"
                                          << "ab"
                                          << ""
                                          << "ab"
                                          << " ab";
        // Matching is case-sensitive. When the query is not found as typed, `before` and `match`
        // are empty and the whole text goes into `after`.
        QTest::newRow("other case: whole text last") << "the Cat sat"
                                                     << "cat"
                                                     << ""
                                                     << ""
                                                     << "the Cat sat";
        // Mark-up characters from the book are split like any other text.
        QTest::newRow("mark-up in the text") << "x<b>bold</b> & \"q\""
                                             << "bold"
                                             << "x<b>"
                                             << "bold"
                                             << "</b> & \"q\"";
        QTest::newRow("mark-up as the query") << "see <img src=a.png> here"
                                              << "<img src=a.png>"
                                              << "see "
                                              << "<img src=a.png>"
                                              << " here";
        // Splitting works by characters, so Chinese text without spaces splits cleanly around the
        // match.
        QTest::newRow("chinese") << QStringLiteral("他说：你好世界") << QStringLiteral("你好")
                                 << QStringLiteral("他说：") << QStringLiteral("你好")
                                 << QStringLiteral("世界");
    }
    void rows() {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(QString, before);
        QFETCH(QString, match);
        QFETCH(QString, after);
        // Splits the text into three parts at the query's first exact occurrence.
        const auto parts = ZVRSearchText::splitRow(text, query);
        QCOMPARE(parts.before, before);
        QCOMPARE(parts.match, match);
        QCOMPARE(parts.after, after);
        // Builds the row markup from the three parts.
        const QString markup = ZVRSearchText::rowMarkup(parts);
        // Every character of the book and the query shows as typed (white space runs shown as
        // one, as in any rich text), and nothing more: the row reads as the book's text; none
        // becomes mark-up.
        QCOMPARE(plain(markup).simplified(), text.simplified());
        // The book's own "<b>" and "<img" must not appear as raw tags in the markup; otherwise
        // rich text would render them.
        QVERIFY(!markup.contains(QStringLiteral("<b>")));
        QVERIFY(!markup.contains(QStringLiteral("<img")));
        // There is one span per part, even when a part is empty. For "other case" the before and
        // match spans are empty, yet three spans remain.
        QCOMPARE(markup.count(QStringLiteral("<span")), 3);
    }

    void labels() {
        QCOMPARE(ZVRSearchText::pageLabel(1), QStringLiteral("page 1"));
        QCOMPARE(ZVRSearchText::pageLabel(42), QStringLiteral("page 42"));
        QCOMPARE(ZVRSearchText::resultTitle(250), QStringLiteral("已找到250条结果"));
        // Page in chapter is the offset divided by the page height, rounded down: 760 / 380 = 2,
        // while 759 / 380 = 1.99 gives 1.
        QCOMPARE(ZVRSearchText::pageInChapter(760, 380), 2);
        QCOMPARE(ZVRSearchText::pageInChapter(759, 380), 1);
        QCOMPARE(ZVRSearchText::pageInChapter(0, 468), 0);
        // A page height of zero gives page 0 rather than a division.
        QCOMPARE(ZVRSearchText::pageInChapter(100, 0), 0);
    }

    // ---- Cuts never split a surrogate pair ----
    void cuts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("cut");
        const QString face = QStringLiteral("😀");
        QTest::newRow("shorter than the cut") << "abc" << 5 << "abc";
        QTest::newRow("plain cut") << "abcdef" << 4 << "abcd";
        // "a😀b" cut to 2 units would end between the pair's halves, so the pair is dropped and one
        // unit remains.
        QTest::newRow("cut inside a pair drops it") << "a" + face + "b" << 2 << "a";
        // Three units hold 'a' and both halves of the pair, so the pair is kept.
        QTest::newRow("cut after a pair keeps it") << "a" + face + "b" << 3 << "a" + face;
        // A length of 1 cannot hold either half, so the result is empty.
        QTest::newRow("only a pair") << face << 1 << "";
        QTest::newRow("empty") << "" << 3 << "";
        QTest::newRow("zero") << "abc" << 0 << "";
        // Twenty units would take 19 characters plus the high half of the pair, so the cut falls
        // back to 19.
        QTest::newRow("twenty with a pair at the end")
            << QString(19, u'字') + face + "x" << 20 << QString(19, u'字');
    }
    void cuts() {
        QFETCH(QString, text);
        QFETCH(int, length);
        QFETCH(QString, cut);
        QCOMPARE(ZVRTextCut::left(text, length), cut);
        // Whatever the input, the cut never exceeds the requested length.
        QVERIFY(ZVRTextCut::left(text, length).size() <= length);
    }

    // ---- The chapter loop ----
    void searchesOnlyChaptersThatHoldTheTextIgnoringCase() {
        // Chapters of 2, 3, 1 and 4 pages of 468 points; the text is in chapters 0 and 2 (in
        // another case) and 3.
        auto ed = edition({"Alpha beta", "gamma", "an ALPHA here", "alphabet"}, {2, 3, 1, 4}, 468,
                          kFolder);
        // Chapter 1, "gamma", never gets a request, so the fallback branch only answers chapter 3.
        // Chapter 2's "ALPHA" and chapter 3's "alphabet" still count as holding the text.
        Engines engines;
        engines.answer = [](const ZVRSearchEngine::Request &r) {
            if (r.pagePath.endsWith(QLatin1String("c.1000.html")))
                return hitsAt({10, 500});
            if (r.pagePath.endsWith(QLatin1String("c.1002.html")))
                return hitsAt({0});
            return hitsAt({1400});
        };
        ZVRSearchResultsModel model;
        model.setEngineFactory(engines.factory());
        model.setEdition(ed);
        QSignalSpy finished(&model, &ZVRSearchResultsModel::searchFinished);
        model.searchString(QStringLiteral("alpha"));
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.count(), 1);
        // The first argument of searchFinished is the hit total: 2 from chapter 0, 1 from chapter
        // 2 and 1 from chapter 3, giving 4.
        QCOMPARE(finished.first().first().toInt(), 4);
        // renderedChapters lists the chapters sent to an engine; chapter 1 was skipped by the
        // plain-text test.
        QCOMPARE(model.renderedChapters(), (QList<int>{0, 2, 3}));
        // One engine served the whole search, with the page size of the platform.
        QCOMPARE(engines.made.size(), 1);
        // The engine is made with width 320 and the platform page height, not with the 468 the
        // edition was laid out with.
        QCOMPARE(engines.sizes.first(), QSizeF(320, platform::Screen::pageHeight()));
        // `made` holds only weak pointers, so last() becomes null once the model drops its engine.
        // QTRY keeps polling because the release can come after the finish signal.
        QTRY_COMPARE(engines.last(), nullptr); // released once the search has ended
        QList<int> pages, chapters;
        for (const auto &r : model.results()) {
            pages << r->pageIndex;
            chapters << r->chapterIndex;
            QCOMPARE(r->originatingQuery, QStringLiteral("alpha"));
        }
        const int h = platform::Screen::pageHeight();
        // Each page index is the number of pages before the hit's chapter plus offset / h. With h
        // = 380 (the height for a 480-point screen, below), 500 gives 1 and chapter 3's 1400 gives
        // 6 + 3.
        QCOMPARE(chapters, (QList<int>{0, 0, 2, 3}));
        // Pages before chapter 2: 2 + 3; before chapter 3: 2 + 3 + 1.
        QCOMPARE(pages, (QList<int>{0, 500 / h, 5, 6 + 1400 / h}));
        // Row 2 is chapter 2's hit at offset 0, at page index 5; with no numbering the label is
        // index + 1.
        QCOMPARE(model.pageLabel(2), QStringLiteral("page 6"));
        QCOMPARE(model.rowCount(), 4);
        // hitsAt sends "hit%201", which the result decodes to "hit 1".
        QCOMPARE(model.results().at(1)->neighboringText, QStringLiteral("hit 1"));
    }

    void pageIndexFollowsThePlatformPageHeight() {
        // On a 480-point screen a page is 380 points: a hit at 760 is page 2 of its chapter.
        platform::Screen::setHeight(480);
        QCOMPARE(platform::Screen::pageHeight(), 380);
        // The chapters have 3 and 4 pages, laid out at the new 380-point height.
        auto ed = edition({"x", "x here"}, {3, 4}, 380, kFolder);
        Engines engines;
        ZVRSearchResultsModel model;
        QVERIFY(searchOneHit(model, engines, ed, 760));
        // The engine follows the changed screen: 320 by 380.
        QCOMPARE(engines.sizes.first(), QSizeF(320, 380));
        QCOMPARE(model.rowCount(), 1);
        // The 3 pages before chapter 1, plus 760 / 380 = 2, give page index 5.
        QCOMPARE(model.results().first()->pageIndex, 3 + 2);
        QCOMPARE(model.results().first()->pageInChapter, 2);
        // The jump target is the 3 pages before the chapter plus page 2 of its 4, which is 5.
        QCOMPARE(ZVRSearchResultsModel::jumpTarget(*ed, *model.results().first()), 5);
    }

    // After an edition switch laid a chapter out again with a spacer at its top, that chapter's
    // hits lie the spacer's height further down; the other chapters' do not move.
    void spacedChapterMovesItsHitsDown_data() {
        QTest::addColumn<int>("spacedChapter");
        QTest::addColumn<float>("spacer");
        QTest::addColumn<int>("pageIndex");
        QTest::addColumn<int>("pageInChapter");
        // A hit at 700 of chapter 1 (pages 468 high, three pages before it).
        QTest::newRow("no spacer") << -1 << 0.0f << 3 + 1 << 1;
        // 700 + 300 = 1000, and 1000 / 468 = 2, so the hit moves to page 2 of the chapter.
        QTest::newRow("spacer moves it to the next page") << 1 << 300.0f << 3 + 2 << 2;
        // 700 + 100 = 800 and 800 / 468 = 1, so the hit stays on the same page.
        QTest::newRow("spacer within the page") << 1 << 100.0f << 3 + 1 << 1;
        // The spacer only shifts hits of the chapter it sits in.
        QTest::newRow("spacer in another chapter") << 0 << 300.0f << 3 + 1 << 1;
    }
    void spacedChapterMovesItsHitsDown() {
        QFETCH(int, spacedChapter);
        QFETCH(float, spacer);
        QFETCH(int, pageIndex);
        QFETCH(int, pageInChapter);
        auto ed = edition({"x", "x here"}, {3, 4}, 468, kFolder);
        // The spacer fields are set before the search; the model applies them when it converts
        // offsets to pages.
        ed->spacedChapterIndex = spacedChapter;
        ed->chapterSpacer = spacer;
        Engines engines;
        ZVRSearchResultsModel model;
        QVERIFY(searchOneHit(model, engines, ed, 700));
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.results().first()->pageIndex, pageIndex);
        QCOMPARE(model.results().first()->pageInChapter, pageInChapter);
    }

    void hitLimitIsCheckedAfterEachChapter_data() {
        QTest::addColumn<QList<int>>("hitsPerChapter");
        QTest::addColumn<QList<int>>("rendered");
        QTest::addColumn<int>("total");
        // After chapter 0 there are 150 hits, below 200, so chapter 1 runs. The 250 reached then
        // stops the loop, and all 250 hits are kept, not trimmed to 200.
        QTest::newRow("150 then 100: stops after chapter 1 with 250")
            << QList<int>{150, 100, 50} << QList<int>{0, 1} << 250;
        // 199 is still below the limit; after chapter 1 the total is 204, so chapter 2 never runs.
        QTest::newRow("199 lets chapter 1 be searched")
            << QList<int>{199, 5, 5} << QList<int>{0, 1} << 204;
        // Reaching exactly 200 already stops the search.
        QTest::newRow("200 in chapter 0 stops there") << QList<int>{200, 5} << QList<int>{0} << 200;
        QTest::newRow("below the limit: every chapter")
            << QList<int>{1, 2, 3} << QList<int>{0, 1, 2} << 6;
    }
    void hitLimitIsCheckedAfterEachChapter() {
        QFETCH(QList<int>, hitsPerChapter);
        QFETCH(QList<int>, rendered);
        QFETCH(int, total);
        QStringList texts;
        for (int i = 0; i < hitsPerChapter.size(); ++i)
            texts << QStringLiteral("word");
        // Every chapter has 50 pages, so hits at offset 100 fall well inside their chapter.
        auto ed = edition(texts, QList<int>(hitsPerChapter.size(), 50), 468, kFolder);
        Engines engines;
        engines.answer = [hitsPerChapter](const ZVRSearchEngine::Request &r) {
            // For "c.1002.html", mid(2, 4) gives "1002", so the chapter index is 2.
            const int chapter = QFileInfo(r.pagePath).fileName().mid(2, 4).toInt() - 1000;
            // Answers n hits, all at offset 100; value() gives 0 hits for an index outside the
            // list.
            return hitsAt(QList<int>(hitsPerChapter.value(chapter), 100));
        };
        ZVRSearchResultsModel model;
        model.setEngineFactory(engines.factory());
        model.setEdition(ed);
        QSignalSpy finished(&model, &ZVRSearchResultsModel::searchFinished);
        model.searchString(QStringLiteral("word"));
        QVERIFY(finished.wait(5000));
        QCOMPARE(model.renderedChapters(), rendered);
        QCOMPARE(finished.first().first().toInt(), total);
        // The rows equal the full total, so no row is dropped at the limit.
        QCOMPARE(model.rowCount(), total);
    }

    // No chapter's plain text holds the query, so no engine is ever made.
    void noHitAnywhereRendersNothing() {
        auto ed = edition({"one", "two", "three"}, {1, 1, 1}, 468, kFolder);
        Engines engines;
        ZVRSearchResultsModel model;
        model.setEngineFactory(engines.factory());
        model.setEdition(ed);
        QSignalSpy finished(&model, &ZVRSearchResultsModel::searchFinished);
        model.searchString(QStringLiteral("nowhere"));
        QCOMPARE(finished.count(), 1); // no chapter to render: the end comes at once
        QCOMPARE(finished.first().first().toInt(), 0);
        // The factory was never called.
        QVERIFY(engines.made.isEmpty());
        QVERIFY(model.renderedChapters().isEmpty());
        QVERIFY(!model.isSearching());
    }

    // An empty query ends at once with 0 hits and makes no engine.
    void emptyQueryFindsNothingAndRendersNothing() {
        auto ed = edition({"one", "two"}, {1, 1}, 468, kFolder);
        Engines engines;
        ZVRSearchResultsModel model;
        model.setEngineFactory(engines.factory());
        model.setEdition(ed);
        QSignalSpy finished(&model, &ZVRSearchResultsModel::searchFinished);
        model.searchString(QString());
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toInt(), 0);
        QVERIFY(engines.made.isEmpty());
    }

    void failedChapterEndsTheSearchWithTheHitsSoFar_data() {
        QTest::addColumn<QString>("failing");
        QTest::newRow("load failure") << "load failed";
        QTest::newRow("script failure") << "search script failed";
    }
    void failedChapterEndsTheSearchWithTheHitsSoFar() {
        QFETCH(QString, failing);
        auto ed = edition({"key", "key", "key"}, {2, 2, 2}, 468, kFolder);
        Engines engines;
        // The failing chapter answers with only `error` set; `ok` keeps its default.
        engines.answer = [failing](const ZVRSearchEngine::Request &r) {
            if (r.pagePath.endsWith(QLatin1String("c.1001.html"))) {
                ZVRSearchEngine::Outcome o;
                o.error = failing;
                return o;
            }
            return hitsAt({0, 10});
        };
        // The screen model owns the results model. Its factory is set before the edition and the
        // text, since setting the text starts the search.
        ZVRSearchReadingModel screen;
        screen.results()->setEngineFactory(engines.factory());
        screen.setCurrentBookEdition(ed);
        QSignalSpy finished(screen.results(), &ZVRSearchResultsModel::searchFinished);
        screen.setSearchText(QStringLiteral("key"));
        // The screen is still waiting right after the text is set, because the first answer only
        // arrives through the event loop.
        QVERIFY(screen.waiting());
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.count(), 1);
        // Chapter 0 gives 2 hits, chapter 1 fails, and chapter 2 is never asked, so the total is
        // 2.
        QCOMPARE(finished.first().first().toInt(), 2);
        // The failed chapter still counts as rendered.
        QCOMPARE(screen.results()->renderedChapters(), (QList<int>{0, 1}));
        // The dimming view and the indicator are gone; the two hits show.
        QVERIFY(!screen.waiting());
        QVERIFY(screen.resultTitleVisible());
        QCOMPARE(screen.resultTitle(), QStringLiteral("已找到2条结果"));
        // Giving the event loop 20 ms shows that no second finish follows the failure.
        QTest::qWait(20);
        QCOMPARE(finished.count(), 1);
    }

    void newSearchAbandonsTheRunningOne() {
        auto ed = edition({"apple pear", "apple pear", "apple pear"}, {1, 1, 1}, 468, kFolder);
        Engines engines;
        // A held engine queues requests until completeNext() answers them one by one.
        engines.held = true;
        // The answer depends on the query. Each of the three chapters gives one hit for "pear", so
        // that search totals 3.
        engines.answer = [](const ZVRSearchEngine::Request &r) {
            return r.query == QLatin1String("apple") ? hitsAt({1, 2, 3}) : hitsAt({7});
        };
        ZVRSearchReadingModel screen;
        screen.results()->setEngineFactory(engines.factory());
        screen.setCurrentBookEdition(ed);
        QSignalSpy finished(screen.results(), &ZVRSearchResultsModel::searchFinished);
        screen.setSearchText(QStringLiteral("apple"));
        auto first = engines.last();
        QVERIFY(first);
        // All three chapters hold "apple", yet only one request is pending: the model asks for the
        // next chapter only after an answer.
        QCOMPARE(first->pending.size(), size_t(1));
        // Cancel: the screen goes, the search goes on.
        QSignalSpy dismissed(&screen, &ZVRSearchReadingModel::dismissRequested);
        // Cancel only dismisses the screen; the search keeps running.
        screen.searchBarCancelButtonClicked();
        QCOMPARE(dismissed.count(), 1);
        QVERIFY(screen.results()->isSearching());
        // Searching again abandons it: its engine is released and its hits never land.
        screen.setSearchText(QStringLiteral("pear"));
        auto second = engines.last();
        QVERIFY(second && second != first);
        // A use count of 1 shows that the model let go of the first engine when the new search
        // began.
        QVERIFY(first.use_count() == 1); // only this test holds the first engine now
        // completeNext() calls the old search's callback directly, yet no row or finish results:
        // the model ignores answers for an abandoned search.
        QVERIFY(first->completeNext());  // a late answer of the old search
        QCOMPARE(screen.results()->rowCount(), 0);
        QCOMPARE(finished.count(), 0);
        // Dropping the test's hold destroys the first engine, so only the second counts below.
        first.reset();
        // Each completeNext() answers one held request, and processEvents lets the model send the
        // next chapter. The loop ends when a completeNext() finds the queue empty.
        while (second->completeNext() || !second->pending.empty())
            QCoreApplication::processEvents();
        // QTRY, because the finish may only come on a later pass of the event loop.
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toInt(), 3);
        for (const auto &r : screen.results()->results())
            QCOMPARE(r->originatingQuery, QStringLiteral("pear"));
        // The model has released the second engine as well; the one remaining live engine is the
        // test's.
        QCOMPARE(ZVRSearchEngine::liveCount(), 1); // `second` still held here
        second.reset();
        QCOMPARE(ZVRSearchEngine::liveCount(), 0);
    }

    void jumpTargetUsesThePagesTheEditionHolds() {
        auto ed = edition({"a", "b", "c"}, {2, 3, 2}, 468, kFolder);
        ZVRSearchResult r;
        r.chapterIndex = 1;
        r.pageInChapter = 2;
        // Chapter 1 starts after chapter 0's 2 pages, so its page 2 is 2 + 2 = 4.
        QCOMPARE(ZVRSearchResultsModel::jumpTarget(*ed, r), 4);
        r.pageInChapter = 9; // beyond the chapter: its last page
        // A page past the chapter is clamped to its last page: 2 + 3 - 1 = 4.
        QCOMPARE(ZVRSearchResultsModel::jumpTarget(*ed, r), 4);
        r.pageInChapter = 0;
        QCOMPARE(ZVRSearchResultsModel::jumpTarget(*ed, r), 2);
        // A chapter whose pages the list does not hold yet has no target.
        ed->pageArray = ed->pageArray.mid(0, 2);
        // The list now holds only chapter 0's 2 pages, so chapter 1 has no target and the result
        // is -1.
        QCOMPARE(ZVRSearchResultsModel::jumpTarget(*ed, r), -1);
        // This is still 2 + 3 after the list was cut, so pagesBefore counts the chapters' own
        // pages rather than the page list.
        QCOMPARE(ZVRSearchResultsModel::pagesBefore(*ed, 2), 5);
    }

    // A row names the page a choice of it shows, by the number the reader gives that page (or
    // its index + 1 without a numbering); a hit whose chapter has no pages in the list yet names
    // the page it was found on.
    void rowLabelNamesThePageAChoiceShows_data() {
        QTest::addColumn<int>(
            "offset"); // of the hit in chapter 1 (3 pages before it, 4 of its own)
        QTest::addColumn<int>("pagesHeld"); // pages the list holds; -1: all
        QTest::addColumn<bool>("numbered"); // the reader numbers page i as 101 + i
        QTest::addColumn<QString>("label");
        // 700 / 468 = 1, after 3 pages, gives index 4 and the label "page 5".
        QTest::newRow("its page, index + 1") << 700 << -1 << false << "page 5";
        QTest::newRow("its page, as the reader numbers it") << 700 << -1 << true << "page 105";
        // 2808 / 468 = 6 is past the chapter's 4 pages, so the label names its last page, index 6.
        QTest::newRow("past the chapter's end: its last page")
            << 468 * 6 << -1 << false << "page 7";
        QTest::newRow("past the chapter's end, numbered") << 468 * 6 << -1 << true << "page 107";
        // With only chapter 0's 3 pages in the list, the label falls back to index 4, where the
        // hit was found.
        QTest::newRow("chapter not in the list: the page found") << 700 << 3 << false << "page 5";
        QTest::newRow("chapter not in the list, numbered") << 700 << 3 << true << "page 105";
    }
    void rowLabelNamesThePageAChoiceShows() {
        QFETCH(int, offset);
        QFETCH(int, pagesHeld);
        QFETCH(bool, numbered);
        QFETCH(QString, label);
        auto ed = edition({"x", "x here"}, {3, 4}, 468, kFolder);
        Engines engines;
        ZVRSearchResultsModel model;
        if (numbered)
            model.setPageNumbering([](int index) { return 101 + index; });
        QVERIFY(searchOneHit(model, engines, ed, offset));
        // The list is cut after the search, so the label is worked out when it is asked for, not
        // when the hit is stored.
        if (pagesHeld >= 0)
            ed->pageArray = ed->pageArray.mid(0, pagesHeld);
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.pageLabel(0), label);
        // A row past the end gives an empty label.
        QCOMPARE(model.pageLabel(1), QString()); // no such row
    }

    void choosingARowGivesChapterAndPage() {
        auto ed = edition({"none", "target text"}, {3, 3}, 468, kFolder);
        Engines engines;
        const int h = platform::Screen::pageHeight();
        // Every hit lands 5 points into page 2 of its chapter. Chapter 0's "none" lacks "target",
        // so only chapter 1 gives a row.
        engines.answer = [h](const ZVRSearchEngine::Request &) { return hitsAt({h * 2 + 5}); };
        ZVRSearchReadingModel screen;
        screen.results()->setEngineFactory(engines.factory());
        screen.setCurrentBookEdition(ed);
        QSignalSpy finished(screen.results(), &ZVRSearchResultsModel::searchFinished);
        QSignalSpy spine(&screen, &ZVRSearchReadingModel::loadSpine);
        screen.setSearchText(QStringLiteral("target"));
        QVERIFY(finished.wait(5000));
        // Choosing the row asks the reader for chapter 1 and page 3 + 2 = 5.
        screen.chooseRow(0);
        QCOMPARE(spine.count(), 1);
        QCOMPARE(spine.first().at(0).toInt(), 1);
        QCOMPARE(spine.first().at(1).toInt(), 5);
        // Choosing a row that does not exist emits nothing.
        screen.chooseRow(7); // no such row
        QCOMPARE(spine.count(), 1);
    }

    void screenStates() {
        auto ed = edition({"here"}, {1}, 468, kFolder);
        Engines engines;
        // Every rendered chapter answers ok with no hits.
        engines.answer = [](const ZVRSearchEngine::Request &) { return hitsAt({}); };
        ZVRSearchReadingModel screen;
        screen.results()->setEngineFactory(engines.factory());
        screen.setCurrentBookEdition(ed);
        // From the top bar: the empty text shows the hint and no table.
        screen.setSearchText(QString());
        QVERIFY(screen.hintVisible());
        QVERIFY(!screen.tableVisible());
        QVERIFY(!screen.waiting());
        QVERIFY(!screen.resultTitleVisible());
        QVERIFY(!screen.noResultVisible());
        QVERIFY(!screen.results()->isSearching());
        // A text whose chapter is rendered but holds no hit: the no-result view.
        QSignalSpy finished(screen.results(), &ZVRSearchResultsModel::searchFinished);
        QSignalSpy keyboard(&screen, &ZVRSearchReadingModel::keyboardDismissed);
        // The search button dismisses the keyboard and starts the search; the screen waits until
        // the answer arrives.
        screen.searchBarSearchButtonClicked(QStringLiteral("here"));
        QCOMPARE(keyboard.count(), 1);
        QVERIFY(screen.waiting());
        QVERIFY(!screen.hintVisible());
        QVERIFY(screen.tableVisible());
        QVERIFY(finished.wait(5000));
        QVERIFY(!screen.waiting());
        // The chapter was rendered, but with zero hits the no-result view shows instead of a
        // title.
        QVERIFY(screen.noResultVisible());
        QVERIFY(!screen.resultTitleVisible());
        // A new text from the selection menu clears the old state first.
        screen.setSearchText(QStringLiteral("nothing"));
        // "nothing" is in no chapter's text, so the search ends inside setSearchText and the
        // no-result view is already showing.
        QVERIFY(screen.noResultVisible()); // no chapter holds it: finished at once
        QCOMPARE(screen.searchText(), QStringLiteral("nothing"));
    }
};

// Makes the application object and runs every private slot. The moc include follows because this
// Q_OBJECT class is declared in the source file.
QTEST_MAIN(TestSearchLogic)
#include "tst_searchlogic.moc"

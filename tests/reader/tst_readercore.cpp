// The reader's core without the web engine: layout arithmetic with exact numbers, the edition
// reader on real EPUB files (ordinary, odd and hostile), chapters, and the pagination driver's
// order, holds and stop against a scripted layout.
#include "Models/Layout/ZVRChapter.h"
#include "Models/Layout/ZVRHtmlText.h"
#include "Models/Layout/ZVRLayoutMath.h"
#include "Models/ZVRPage.h"
#include "Models/ZVRParagraph.h"
#include "Platform/NotificationCenter.h"
#include "Platform/Screen.h"
#include "Platform/ui/AlertCenter.h"
#include "Utils/ZVRData.h"
#include "Utils/ZVREPub.h"
#include "Utils/ZVRSharedValues.h"
#include "support/EpubBuilder.h"
#include "support/TestEnvironment.h"
#include "support/ZipBuilder.h"

#include "ScriptedLayoutEngine.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <limits>

using zvrtest::EpubBuilder;
using zvrtest::EpubEdition;
using Child = ZVRLayoutMath::Child;
using Measurement = ZVRLayoutMath::Measurement;

namespace {

// Builds one measured child in the aggregate's order: id, top offset, height, then text. The text
// defaults to empty, which is all a test needs when it checks only where paragraphs fall on pages.
Child child(const QString &id, double top, double height, const QString &text = QString()) {
    return Child{id, top, height, text};
}

// Always returns a successful measurement whose childCount matches the list it is given. Tests
// that need a failed layout take this result and then clear ok or set error on it. With no
// children it stands for an empty body.
Measurement measured(double scrollWidth, const QList<Child> &children = {}) {
    Measurement m;
    m.ok = true;
    m.scrollWidth = scrollWidth;
    m.childCount = int(children.size());
    m.children = children;
    return m;
}

// Returns its argument unchanged, so a braced list such as ids({3, 4}) becomes a QList<int>. That
// lets QCOMPARE see the same type as the values in the paragraph-end dictionary.
QList<int> ids(const QList<int> &l) {
    return l;
}

// Gives an empty string when the file cannot be opened. A missing stylesheet then fails the
// contains() checks that follow instead of stopping the test.
QString readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Records what a driver reports.
class Recorder : public QObject, public ZVRDataDelegate {
public:
    // Records "open:<pages>:<language>". For example, a 2-page start chapter in language 1 gives
    // "open:2:1". onOpen runs after the event is recorded, so a test can act while the driver is
    // still inside its start report.
    void openBook(const QList<std::shared_ptr<ZVRPage>> &pages, int languageType) override {
        events.append(QStringLiteral("open:%1:%2").arg(pages.size()).arg(languageType));
        if (onOpen)
            onOpen();
    }
    // Records "<location>:<chapter index>", for example "after:1" or "before:0". The location text
    // is whatever the driver passes in.
    void chapterPaginationFinished(const std::shared_ptr<ZVRChapter> &chapter,
                                   const QString &location) override {
        events.append(QStringLiteral("%1:%2").arg(location).arg(chapter->chapterIndex()));
    }
    // Same shape as a finished chapter with a "failed:" prefix, for example "failed:start:0".
    // onFailed fires only after the event is stored.
    void chapterPaginationFailed(const std::shared_ptr<ZVRChapter> &chapter,
                                 const QString &location) override {
        events.append(QStringLiteral("failed:%1:%2").arg(location).arg(chapter->chapterIndex()));
        if (onFailed)
            onFailed();
    }
    // All reports in the order they arrived; the tests compare the whole list at once.
    QStringList events;
    // Optional hook run during openBook; the hold tests use it to post HoldPage in the middle of
    // the report.
    std::function<void()> onOpen;
    // Optional hook run after a failure is recorded.
    std::function<void()> onFailed;
};

// Records how one chapter's layouts end.
class ChapterRecorder : public ZVRChapterDelegate {
public:
    // Records only that a layout ended well; the chapter itself is not inspected.
    void chapterDidFinishLoad(const std::shared_ptr<ZVRChapter> &) override {
        events.append(QStringLiteral("finished"));
    }
    // Appends the chapter's own layoutError(), so each failure row can check the exact reason, for
    // example "failed: layout timed out".
    void chapterDidFailLoad(const std::shared_ptr<ZVRChapter> &c) override {
        events.append(QStringLiteral("failed: ") + c->layoutError());
    }
    QStringList events;
};

// The page-end map as the plain rule states it: every page against every paragraph.
ZVRLayoutMath::PageMap plainPageEndMap(const QList<float> &pageOffsetsH, float height,
                                       const QList<ZVRLayoutMath::Span> &spans) {
    // Reference rule that checks every page against every span. A span starts on a page when its
    // start lies in (top - 1, top + h). It ends on a page when its end lies in (top, top + h + 1).
    // When a span matches several pages, the later page in list order overwrites the earlier one.
    ZVRLayoutMath::PageMap map;
    // Both lists get one zero per span, so a span that matches no window reports page 0.
    map.startPage = QList<int>(spans.size(), 0);
    map.endPage = QList<int>(spans.size(), 0);
    // Kept across pages, not reset for each page. A page where nothing ends lists the most recent
    // start from any earlier page, or 0 before anything has started.
    int lastStartedId = 0;
    // Pages are taken in list order, not sorted by top. Shuffled tops therefore change which page
    // wins when a span matches several.
    for (qsizetype page = 0; page < pageOffsetsH.size(); ++page) {
        const float top = pageOffsetsH.at(page);
        // One point of slack above the page. With h = 380 and top = 380, a start at 379.5 falls
        // inside (379, 760) and counts for page 1. A start at 379.0 does not, and it stays on page
        // 0.
        const float startLow = top - 1.0f;
        const float startHigh = top + height;
        // The end window is open at the top and one point past the bottom. With h = 380, an end at
        // 380.5 lies in both (0, 381) and (380, 761), so it ends on page 1. An end at exactly 380
        // ends on page 0 only.
        const float endHigh = top + height + 1.0f;
        QList<int> ids;
        for (qsizetype p = 0; p < spans.size(); ++p) {
            const ZVRLayoutMath::Span &s = spans.at(p);
            // Every comparison with NaN is false. A NaN start therefore never starts anywhere, and
            // a NaN top matches no span at all.
            if (s.start > double(startLow) && s.start < double(startHigh)) {
                map.startPage[p] = int(page);
                lastStartedId = s.id;
            }
            if (s.end > top && s.end < endHigh) {
                map.endPage[p] = int(page);
                ids.append(s.id);
            }
        }
        // Guarantees that every page lists at least one id. For example, the page that a long
        // paragraph runs through lists the paragraph that started last.
        if (ids.isEmpty())
            ids.append(lastStartedId);
        // endIds gets exactly one entry per page, in the same order as pageOffsetsH.
        map.endIds.append(ids);
    }
    return map;
}

} // namespace

// Each test function gets a fresh TestEnvironment from init(), and cleanup() drops it again. Book
// folders and edition files therefore never carry over from one test to the next.
class TestReaderCore : public QObject {
    Q_OBJECT
private:
    // Replaced before each test; its root() is the base for every book folder and for the hostile
    // test's secret file.
    std::unique_ptr<zvrtest::TestEnvironment> m_env;
    // Returns <root>/caches/books/<name> and creates it when needed. Calling it again for an
    // existing folder just returns the path.
    QString bookDir(const QString &name) {
        const QString d = m_env->root() + QStringLiteral("/caches/books/") + name;
        QDir().mkpath(d);
        return d;
    }
    // Writes one edition into a fresh folder and parses it.
    std::shared_ptr<ZVREPub> parse(const EpubEdition &edition, const QString &name = "5",
                                   int bookId = 5) {
        // The file is named <name>zh.epub for language 1 and <name>en.epub otherwise. When the
        // edition cannot be written, nullptr comes back, so callers check the result with QVERIFY.
        const QString dir = bookDir(name);
        const QString path =
            dir + QStringLiteral("/%1%2.epub").arg(name, edition.language == 1 ? "zh" : "en");
        if (!edition.writeTo(path))
            return nullptr;
        return ZVREPub::initWithEPubPath(path, edition.language, bookId);
    }
    // A driver on a plain edition; chapter c.<id>.html has 2 pages for odd ids, 3 for even ones.
    std::unique_ptr<ZVRData> driver(int chapters, int fChapterId, Recorder &rec,
                                    ScriptedEngines &engines, EpubEdition edition = EpubEdition()) {
        // An edition without chapters is replaced by a plain Chinese book. An edition that has
        // chapters, such as the hand-built ones, is used as given.
        if (edition.chapters.isEmpty())
            edition = EpubBuilder::plainBook(chapters, 2, 40).zh;
        // Set before loadEpub because the factory copies engines.answer into each engine when it
        // makes it. The scroll width is 320 × (|id − 1001| % 2 + 2): id 1001 gives 640 (2 pages),
        // 1002 gives 960 (3 pages), 1003 gives 640 again. Every chapter gets the same two
        // children.
        engines.answer = [](const ZVRLayoutEngine::Request &r) {
            const int id = ZVRLayoutMath::serverChapterIdFromPath(r.pagePath);
            return measured(320.0 * ((std::abs(id - 1001) % 2) + 2),
                            {child("1", 0, 100, "a"), child("2", 100, 100, "b")});
        };
        // Always book folder "7" and file 7zh.epub, so a second driver in the same test overwrites
        // the first driver's file.
        const QString dir = bookDir("7");
        const QString path = dir + "/7zh.epub";
        // The result is not checked here. An edition that could not be written shows up as
        // loadEpub returning false.
        edition.writeTo(path);
        auto d = std::make_unique<ZVRData>();
        // Picks the start chapter by server id. The driverOrder rows expect 0 or an id that is not
        // in the book to start at index 0.
        d->setFChapterId(fChapterId);
        d->setBookId(7);
        // Language 1 matches the "zh" file written above.
        const bool ok = d->loadEpub(QUrl::fromLocalFile(path), 1, 18, -1);
        // Set after loading, yet the recorder still sees the start report. No layout answer
        // arrives until the test completes the first scripted request.
        d->setDelegate(&rec);
        // The driver is destroyed on failure. invalidEditionLaysOutNothing relies on this,
        // together with the engine list staying empty.
        if (!ok)
            return nullptr;
        return d;
    }

private slots:
    // Called by QTest before each test function.
    void init() { m_env = std::make_unique<zvrtest::TestEnvironment>(); }
    // Called after each test function, so the environment is torn down before the next one is
    // built.
    void cleanup() { m_env.reset(); }

    // ---- arithmetic -------------------------------------------------------------------

    void pageCount_data() {
        // The rows pin truncation and the edges. 959 / 320 = 2.997 gives 2 pages. Zero, negative,
        // NaN or infinite input gives 0. Extents larger than 33,554,431 points are counted as that
        // extent, and 33,554,431 / 320 = 104,857.6 truncates to 104,857.
        QTest::addColumn<double>("scrollWidth");
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("pages");
        QTest::newRow("three full columns") << 960.0 << 320.0 << 3;
        QTest::newRow("one point short truncates") << 959.0 << 320.0 << 2;
        QTest::newRow("one column") << 320.0 << 320.0 << 1;
        // Just under one column gives 0 pages, which layoutEndings expects to be reported as "no
        // page measured".
        QTest::newRow("less than a column") << 319.9 << 320.0 << 0;
        QTest::newRow("zero width gives 0") << 960.0 << 0.0 << 0;
        QTest::newRow("negative scroll width") << -640.0 << 320.0 << 0;
        QTest::newRow("not a number") << std::nan("") << 320.0 << 0;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 320.0 << 0;
        // The engine lays out at most 33,554,431 points: 104,857 columns of 320.
        QTest::newRow("the engine's whole extent") << 33554431.0 << 320.0 << 104857;
        QTest::newRow("1e30 is capped at the engine's pages") << 1e30 << 320.0 << 104857;
        // 960 / 1e-300 lies far beyond any int; the expected count stops at 33,554,431.
        QTest::newRow("a width of 1e-300") << 960.0 << 1e-300 << 33554431;
        QTest::newRow("infinite width") << 960.0 << std::numeric_limits<double>::infinity() << 0;
    }
    void pageCount() {
        QFETCH(double, scrollWidth);
        QFETCH(double, width);
        QFETCH(int, pages);
        // QCOMPARE checks the exact int, with no tolerance.
        QCOMPARE(ZVRLayoutMath::pageCount(scrollWidth, width), pages);
    }

    // The rows read text like a leading-integer parse. Leading spaces are skipped, a sign is read,
    // and digits are taken until the first non-digit. No digits give 0.
    void integerValue_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("value");
        QTest::newRow("digits") << "1024" << qint64(1024);
        QTest::newRow("not a number") << "intro" << qint64(0);
        QTest::newRow("leading digits") << "12abc" << qint64(12);
        QTest::newRow("leading space") << "  7" << qint64(7);
        QTest::newRow("negative") << "-3" << qint64(-3);
        QTest::newRow("empty") << "" << qint64(0);
        // The value column is 64-bit, yet the expected result is 2147483647. 99,999,999,999
        // saturates at the 32-bit limit.
        QTest::newRow("too large saturates") << "99999999999" << qint64(2147483647);
    }
    void integerValue() {
        QFETCH(QString, text);
        QFETCH(qint64, value);
        QCOMPARE(ZVRLayoutMath::integerValue(text), value);
    }

    // Only the second dot-separated field of the file name counts; dots in folder names are
    // ignored. A non-numeric field or no second field gives 0.
    void serverChapterId_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("id");
        QTest::newRow("c.1024.html") << "/x/OEBPS/c.1024.html" << 1024;
        QTest::newRow("second field not a number") << "/x/c.intro.html" << 0;
        QTest::newRow("no second field") << "/x/chapter" << 0;
        QTest::newRow("dots in folders do not count") << "/a.5/b.6/c.7.html" << 7;
    }
    void serverChapterId() {
        QFETCH(QString, path);
        QFETCH(int, id);
        QCOMPARE(ZVRLayoutMath::serverChapterIdFromPath(path), id);
        // A chapter built from the same path must derive the same id as the free function.
        QCOMPARE(ZVRChapter::initWithPath(path, QString(), 0, 1)->serverChapterId(), id);
    }

    // Width 320 and height 380, with five full columns. Page i gets pageOffset i × 320, the
    // horizontal column, and pageOffsetH i × 380, the vertical offset. Each page also carries the
    // third initWithPath argument as chapterId.
    void pagesOfA480PointScreen() {
        auto c = ZVRChapter::initWithPath("/b/OEBPS/c.9.html", "T", 4, 3);
        // Copied into each page's baseURL; the loop below checks every page.
        c->setBasePath("/b/OEBPS/");
        c->webViewDidFinishLoad(measured(5 * 320.0), 320, 380, false);
        QCOMPARE(c->pageCount(), 5);
        QCOMPARE(c->pageArray().size(), 5);
        for (int i = 0; i < 5; ++i) {
            const auto &p = c->pageArray().at(i);
            QCOMPARE(p->pageId, i);
            QCOMPARE(p->pageOffsetH, float(i * 380));
            QCOMPARE(p->pageOffset, float(i * 320));
            QCOMPARE(p->chapterId, 4);
            QCOMPARE(p->pageUrl, QString("/b/OEBPS/c.9.html"));
            QCOMPARE(p->baseURL, QString("/b/OEBPS/"));
        }
        // Without paragraph parsing nothing else is filled.
        QVERIFY(c->paragraphArray().isEmpty());
        QVERIFY(c->paragraphEndDict().isEmpty());
    }

    // Tracing h = 380, the page tops are 0, 380, 760, 1140 and 1520. Paragraph 2 spans 300..790
    // and ends on page 2. Paragraph 3 spans 800..1800: it starts on page 2 because 759 < 800 <
    // 1140, and ends on page 4 because 1520 < 1800 < 1901. Paragraph 4 spans 1800..1850 and lies
    // wholly on page 4.
    void paragraphOverPagesTwoToFour() {
        auto c = ZVRChapter::initWithPath("/b/c.1.html", QString(), 0, 3);
        c->setIsParseParagraph(true);
        // The value is copied into each paragraph's langType, checked below as 2.
        c->setLType(2);
        // h = 380: page 2 is 760..1140, page 4 is 1520..1900.
        c->webViewDidFinishLoad(
            measured(5 * 320.0, {child("1", 0, 300, "one"), child("2", 300, 490, "two"),
                                 child("3", 800, 1000, "three"), child("4", 1800, 50, "four")}),
            320, 380, false);
        const auto &ps = c->paragraphArray();
        QCOMPARE(ps.size(), 4);
        QCOMPARE(ps.at(2)->paragraphId, 3);
        QCOMPARE(ps.at(2)->paragraphStartPage, 2);
        QCOMPARE(ps.at(2)->paragraphEndPage, 4);
        QCOMPARE(ps.at(2)->paragraphStartOffset, 800.0);
        // The end offset is top plus height, 800 + 1000, stored as a float. The start offset is
        // compared as a double.
        QCOMPARE(ps.at(2)->paragraphEndOffset, 1800.0f);
        QCOMPARE(ps.at(2)->paragString, QString("three"));
        // The length of "three" in UTF-16 units.
        QCOMPARE(ps.at(2)->stringCount, 5);
        QCOMPARE(ps.at(2)->paragraphURL, QString("/b/c.1.html"));
        QCOMPARE(ps.at(2)->langType, 2);
        const auto &dict = c->paragraphEndDict();
        // One key per page, named by the page index as a string.
        QCOMPARE(dict.keys(), QStringList({"0", "1", "2", "3", "4"}));
        QCOMPARE(dict.value("0"), ids({1}));
        QCOMPARE(dict.value("1"), ids({2})); // nothing ends there: the last started paragraph
        QCOMPARE(dict.value("2"), ids({2}));
        QCOMPARE(dict.value("3"), ids({3})); // only the paragraph that runs through
        QCOMPARE(dict.value("4"), ids({3, 4}));
    }

    // Two pages of 380 and one span, with the rows placed on the edges of the one-point windows.
    // Row one starts at 379.5: that is inside page 0's window (−1, 380) and page 1's window (379,
    // 760), so page 1 wins, and its end at 479.5 is also on page 1.
    void onePointOfSlack_data() {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("height");
        QTest::addColumn<int>("startPage");
        QTest::addColumn<int>("endPage");
        QTest::addColumn<QList<int>>("page0");
        QTest::addColumn<QList<int>>("page1");
        // h = 380: page 1 starts at 380.
        QTest::newRow("start in the last point of page 0 counts for page 1")
            << 379.5 << 100.0 << 1 << 1 << QList<int>{1} << QList<int>{1};
        // 379.0 is not above 379, so the start stays on page 0. The end, 479, still falls in page
        // 1's end window (380, 761).
        QTest::newRow("start one point above page 1 stays on page 0")
            << 379.0 << 100.0 << 0 << 1 << QList<int>{1} << QList<int>{1};
        // End = 10 + 370.5 = 380.5. That lies in (0, 381) and in (380, 761), so page 1 overwrites
        // page 0.
        QTest::newRow("end in the first point after page 0 ends on both")
            << 10.0 << 370.5 << 0 << 1 << QList<int>{1} << QList<int>{1};
        // End = 380 lies in (0, 381) but not in (380, 761). Page 1 lists id 1 only as the last
        // started paragraph.
        QTest::newRow("end exactly at the page bottom ends on page 0 only")
            << 10.0 << 370.0 << 0 << 0 << QList<int>{1} << QList<int>{1};
    }
    void onePointOfSlack() {
        QFETCH(double, start);
        QFETCH(double, height);
        QFETCH(int, startPage);
        QFETCH(int, endPage);
        QFETCH(QList<int>, page0);
        QFETCH(QList<int>, page1);
        // Children are turned into spans and mapped against tops 0 and 380 with a height of 380.
        const auto map = ZVRLayoutMath::pageEndMap(
            {0.0f, 380.0f}, 380.0f, ZVRLayoutMath::spans({child("1", start, height)}, false));
        QCOMPARE(map.startPage.at(0), startPage);
        QCOMPARE(map.endPage.at(0), endPage);
        QCOMPARE(map.endIds.at(0), page0);
        QCOMPARE(map.endIds.at(1), page1);
    }

    // With the last argument true, the child whose id equals the chapter index (2) is left out.
    // Offsets are not shifted. Paragraph 5 at 370 is on page 0. Paragraph 6 runs from 390 to 890:
    // it starts on page 1 and ends on page 2, since 760 < 890 < 1141.
    void editionSwitchLayoutSkipsTheSpacer() {
        auto c = ZVRChapter::initWithPath("/b/c.3.html", QString(), 2, 3);
        c->setIsParseParagraph(true);
        // The spacer (id "2", the chapter index) pushes the chapter down by 370 points.
        c->webViewDidFinishLoad(measured(3 * 320.0, {child("2", 0, 370), child("5", 370, 20, "x"),
                                                     child("6", 390, 500, "y")}),
                                320, 380, true);
        const auto &ps = c->paragraphArray();
        QCOMPARE(ps.size(), 2);
        QCOMPARE(ps.at(0)->paragraphId, 5);
        QCOMPARE(ps.at(0)->paragraphStartOffset, 370.0);
        QCOMPARE(ps.at(0)->paragraphStartPage, 0);
        QCOMPARE(ps.at(1)->paragraphStartPage, 1);
        QCOMPARE(ps.at(1)->paragraphEndPage, 2);
        QCOMPARE(c->pageCount(), 3);
    }

    // 320 / 320 gives exactly one page. With no children, page "0" falls back to id 0, because
    // nothing has started.
    void emptyBodyIsOnePage() {
        auto c = ZVRChapter::initWithPath("/b/c.3.html", QString(), 0, 3);
        c->setIsParseParagraph(true);
        c->webViewDidFinishLoad(measured(320.0), 320, 468, false);
        QCOMPARE(c->pageCount(), 1);
        QVERIFY(c->paragraphArray().isEmpty());
        QCOMPARE(c->paragraphEndDict().value("0"), ids({0}));
    }

    // The rows cover each way a layout can end. With ok false and an error text, that text is
    // reported. With ok false and no text, "layout failed" is reported. With ok true but less than
    // one column, "no page measured" is reported.
    void layoutEndings_data() {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("scrollWidth");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("event");
        QTest::newRow("measured") << true << 640.0 << QString() << "finished";
        QTest::newRow("load failed") << false << 0.0 << "load failed"
                                     << "failed: load failed";
        QTest::newRow("timed out") << false << 0.0 << "layout timed out"
                                   << "failed: layout timed out";
        QTest::newRow("unreadable answer")
            << false << 640.0 << QString() << "failed: layout failed";
        QTest::newRow("less than a column")
            << true << 100.0 << QString() << "failed: no page measured";
        QTest::newRow("no scroll width") << true << 0.0 << QString() << "failed: no page measured";
    }
    void layoutEndings() {
        // A layout that failed is reported as failed, never as a chapter of no pages.
        QFETCH(bool, ok);
        QFETCH(double, scrollWidth);
        QFETCH(QString, error);
        QFETCH(QString, event);
        auto c = ZVRChapter::initWithPath("/b/c.3.html", QString(), 0, 3);
        ChapterRecorder rec;
        c->setDelegate(&rec);
        c->setIsParseParagraph(true);
        // An earlier layout's results never survive a failed one.
        c->webViewDidFinishLoad(measured(960.0, {child("1", 0, 10, "a")}), 320, 468, false);
        QCOMPARE(c->pageCount(), 3);
        // Only the second layout's event is compared.
        rec.events.clear();
        Measurement m = measured(scrollWidth, {child("1", 0, 10, "a")});
        m.ok = ok;
        m.error = error;
        c->webViewDidFinishLoad(m, 320, 468, false);
        QCOMPARE(rec.events, QStringList{event});
        // Only the "measured" row lays out. Every other row must leave the chapter marked failed
        // with nothing filled.
        const bool laidOut = event == QLatin1String("finished");
        QCOMPARE(c->isLayoutFailed(), !laidOut);
        QCOMPARE(c->pageCount() > 0, laidOut);
        QCOMPARE(c->pageArray().isEmpty(), !laidOut);
        QCOMPARE(c->paragraphArray().isEmpty(), !laidOut);
        QCOMPARE(c->paragraphEndDict().isEmpty(), !laidOut);
    }

    void pageEndMapFollowsThePlainRule() {
        // Random tables whose values sit on and around the page edges, pages in order and out of
        // order, with a few that are not numbers: the one-pass map must equal the plain rule.
        QRandomGenerator rng(20240614);
        // Used below to spoil one page top in some rounds.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        for (int round = 0; round < 400; ++round) {
            // Heights cycle through 380, 468 and 2.5. At 2.5 the slack values and the 37-point
            // offset cross several pages, so spans cover many pages.
            const float h = round % 3 == 0 ? 380.0f : (round % 3 == 1 ? 468.0f : 2.5f);
            // 0 to 11 pages; the upper bound is exclusive.
            const int pages = int(rng.bounded(0, 12));
            QList<float> tops;
            for (int i = 0; i < pages; ++i)
                tops.append(float(i) * h);
            // Every fifth round shuffles the tops, so the pages are not in ascending order.
            if (round % 5 == 0)
                std::shuffle(tops.begin(), tops.end(), rng);
            // Every seventh round with pages replaces one top with NaN, which the reference rule
            // never matches.
            if (round % 7 == 0 && !tops.isEmpty())
                tops[rng.bounded(int(tops.size()))] = nan;
            const int count = int(rng.bounded(0, 20));
            QList<ZVRLayoutMath::Span> spans;
            // Offsets on, just inside and just outside the one-point windows at both edges, plus
            // 37, which lands well inside a page for the larger heights.
            static const double slack[] = {-1.5, -1.0, -0.5, 0.0, 0.25, 0.5, 1.0, 1.5, 37.0};
            for (int k = 0; k < count; ++k) {
                ZVRLayoutMath::Span s;
                s.id = int(rng.bounded(0, 30));
                // A start on a page top, possibly one page past the last, plus slack. The end adds
                // 0–2 pages and more slack, so some spans end before they start.
                s.start = double(rng.bounded(0, pages + 1)) * double(h) +
                          slack[rng.bounded(int(std::size(slack)))];
                s.end = float(s.start + double(rng.bounded(0, 3)) * double(h) +
                              slack[rng.bounded(int(std::size(slack)))]);
                // About one span in twenty gets a NaN start.
                if (rng.bounded(20) == 0)
                    s.start = std::nan("");
                spans.append(s);
            }
            // The reference and the map under test must agree in all three lists.
            const auto want = plainPageEndMap(tops, h, spans);
            const auto got = ZVRLayoutMath::pageEndMap(tops, h, spans);
            QCOMPARE(got.startPage, want.startPage);
            QCOMPARE(got.endPage, want.endPage);
            QCOMPARE(got.endIds, want.endIds);
        }
    }

    // The tall span runs from 0 to 29,999 × 468 + 10, so it ends on the last page. The short spans
    // start at that same point plus k × 0.02, which is at most 399.98. All of them stay inside the
    // last page's 468 points.
    void pageEndMapOfATallElement() {
        // One element 30,000 pages tall, then 20,000 short paragraphs on its last page: the
        // pages in between list the tall element alone.
        const float h = 468.0f;
        const int pages = 30000;
        QList<float> tops;
        for (int i = 0; i < pages; ++i)
            tops.append(ZVRLayoutMath::pageOffsetH(i, h));
        QList<ZVRLayoutMath::Span> spans;
        spans.append(ZVRLayoutMath::Span{1, 0.0, float(pages - 1) * h + 10.0f});
        for (int k = 0; k < 20000; ++k) {
            const double top = double(pages - 1) * double(h) + 10.0 + double(k) * 0.02;
            spans.append(ZVRLayoutMath::Span{k + 2, top, float(top + 0.01)});
        }
        const auto map = ZVRLayoutMath::pageEndMap(tops, h, spans);
        // Checked with the plain rule, this would be 30,000 pages against 20,001 spans.
        QCOMPARE(map.endIds.size(), pages);
        QCOMPARE(map.startPage.at(0), 0);
        QCOMPARE(map.endPage.at(0), pages - 1);
        QCOMPARE(map.endIds.at(0), ids({1}));
        // A middle page has no ending and no start, so it lists the tall element, the last started
        // span.
        QCOMPARE(map.endIds.at(pages / 2), ids({1}));
        QCOMPARE(map.endIds.at(pages - 1).size(), 20001);
        // The last short span is k = 19,999, whose id is k + 2 = 20,001.
        QCOMPARE(map.endIds.at(pages - 1).last(), 20001);
        // Index 20,000 is the short span with k = 19,998; like every short one, it starts on the
        // last page.
        QCOMPARE(map.startPage.at(20000), pages - 1);
    }

    // The answer format is an object. "sw" is the scroll width, "n" is the child count, and "c"
    // holds rows of [id, top, height, text]. JSON escapes in the text are decoded.
    void measurementAnswers() {
        const Measurement good = ZVRLayoutMath::parseMeasurement(
            R"({"sw":960,"n":2,"c":[["1",0,20.5,"a"],["x",20.5,10,"b\u00e9"]]})");
        QVERIFY(good.ok);
        QCOMPARE(good.scrollWidth, 960.0);
        QCOMPARE(good.childCount, 2);
        QCOMPARE(good.children.size(), 2);
        QCOMPARE(good.children.at(0).offsetHeight, 20.5);
        QCOMPARE(good.children.at(1).innerText, QString::fromUtf8("bé"));
        // An empty answer, a bare array and an object carrying only "error" are all refused.
        QVERIFY(!ZVRLayoutMath::parseMeasurement(QString()).ok);
        QVERIFY(!ZVRLayoutMath::parseMeasurement("[1,2]").ok);
        QVERIFY(!ZVRLayoutMath::parseMeasurement(R"({"error":"TypeError"})").ok);
    }

    // ---- chapters ---------------------------------------------------------------------

    void plainText_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<int>("max");
        QTest::addColumn<QString>("text");
        // 100,000 nested divs followed by a paragraph. The expected text shows the nesting read
        // through to the end, with the block ends giving one newline.
        const QString deep = QString("<div>").repeated(100000) + "deep" +
                             QString("</div>").repeated(100000) + "<p>after</p>";
        QTest::newRow("tags dropped, references decoded")
            << "<p>Tom &amp; Jerry &lt;3 &#x4E2D;&#25991; &nbsp;x</p>" << -1
            << QString::fromUtf8("Tom & Jerry <3 中文  x");
        QTest::newRow("blocks end lines")
            << "<h1>Title</h1><p>One</p><div><p>Two</p></div>" << -1 << "Title\nOne\nTwo";
        QTest::newRow("white space collapses") << "<p>  a \n\t b  </p> " << -1 << "a b";
        QTest::newRow("line breaks") << "a<br>b<br/><br />c" << -1 << "a\nb\n\nc";
        QTest::newRow("pre keeps its spacing") << "<pre>a  b\r\n c</pre>" << -1 << "a  b\n c";
        QTest::newRow("head, script and style left out")
            << "<html><head><title>T</title><style>p{}</style></head><body><script>var "
               "x=\"<p>\";</script><p>x</p></body></html>"
            << -1 << "x";
        QTest::newRow("head without its end tag")
            << "<head><title>T</title><body><p>x</p>" << -1 << "x";
        QTest::newRow("comments and declarations")
            << "<?xml version=\"1.0\"?><!DOCTYPE html><!-- <p>no</p> --><p>yes</p>" << -1 << "yes";
        QTest::newRow("'>' inside a quoted attribute") << "<p title=\"a>b\">x</p>" << -1 << "x";
        // Only a known name with its closing semicolon decodes. "&amp" without a semicolon and
        // upper-case "&AMP;" stay as written.
        QTest::newRow("unknown or unended references stay")
            << "&foo; &amp &AMP; &apos;" << -1 << "&foo; &amp &AMP; '";
        // NUL, a lone surrogate, a value past U+10FFFF and an overflowing number each become one
        // U+FFFD.
        QTest::newRow("numbers that name no character")
            << "&#0;&#xD800;&#1114112;&#99999999999;" << -1 << QString(4, QChar(0xFFFD));
        // A hexadecimal reference above U+FFFF becomes a surrogate pair.
        QTest::newRow("a reference beyond the basic plane")
            << "&#x1D11E;" << -1 << QString::fromUtf8("𝄞");
        QTest::newRow("a lone '<'") << "a < b <3" << -1 << "a < b <3";
        QTest::newRow("unended tag") << "a<p class=\"x" << -1 << "a";
        QTest::newRow("unended comment") << "a<!-- b" << -1 << "a";
        QTest::newRow("unended script") << "a<script>alert(1)" << -1 << "a";
        // "</scripts>" does not close the script, so "b" is still script text and is dropped.
        QTest::newRow("script end tag with a longer name")
            << "<script>a</scripts>b</script>c" << -1 << "c";
        // The end of a block gives one newline and the br another, which makes two newlines
        // between a and b.
        QTest::newRow("upper-case tags; a break after a block")
            << "<P>a</P><BR>b" << -1 << "a\n\nb";
        QTest::newRow("100,000 nested elements") << deep << -1 << "deep\nafter";
        // The cap limits the result to 5 UTF-16 units.
        QTest::newRow("cut at the cap") << "<p>abcdefgh</p>" << 5 << "abcde";
        // Two units would cut the surrogate pair of the clef in half, so the cut drops the whole
        // pair.
        QTest::newRow("a cut never splits a pair") << QString::fromUtf8("a𝄞") << 2 << "a";
    }
    void plainText() {
        QFETCH(QString, html);
        QFETCH(int, max);
        QFETCH(QString, text);
        const QString got =
            max < 0 ? ZVRHtmlText::plainText(html) : ZVRHtmlText::plainText(html, max);
        QCOMPARE(got, text);
    }

    // A chapter reads its own file when asked for text. The word count is the text length in
    // UTF-16 units, so the clef counts as two.
    void chapterTextAndCopy() {
        const QString dir = bookDir("9");
        QFile f(dir + "/c.12.html");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("<html><body><p id=\"1\">Tom &amp; Jerry 𝄞</p><p id=\"2\">山</p>"
                               "</body></html>")
                    .toUtf8());
        f.close();
        auto c = ZVRChapter::initWithPath(dir + "/c.12.html", "T", 3, 9);
        QCOMPARE(c->serverChapterId(), 12);
        QVERIFY(c->text().contains("Tom & Jerry"));
        QVERIFY(!c->text().contains('<'));
        // totalWordsInChapter must equal the text length, not a count of words.
        QCOMPARE(c->totalWordsInChapter(), qint64(c->text().size()));
        QVERIFY(c->text().contains(QString::fromUtf8("𝄞"))); // two UTF-16 units
        // The sample book (local id 0) keeps its pages in Base64.
        QFile g(dir + "/c.13.html");
        QVERIFY(g.open(QIODevice::WriteOnly));
        g.write(QByteArray("<p>Hello sample</p>").toBase64());
        g.close();
        // Book id 0 makes the chapter Base64-decode the file before stripping tags.
        QCOMPARE(ZVRChapter::initWithPath(dir + "/c.13.html", {}, 0, 0)->text(),
                 QString("Hello sample"));
        // An unreadable page gives no text.
        QCOMPARE(ZVRChapter::initWithPath(dir + "/missing.html", {}, 0, 9)->totalWordsInChapter(),
                 qint64(0));

        c->setIsParseParagraph(true);
        // 640 / 320 gives 2 pages, and the one child becomes a paragraph, so the copy has
        // something to share.
        c->webViewDidFinishLoad(measured(640, {child("1", 0, 10)}), 320, 468, false);
        auto copy = c->copy();
        QVERIFY(copy != c);
        QCOMPARE(copy->chapterIndex(), 3);
        QCOMPARE(copy->title(), QString("T"));
        QVERIFY(!copy->webview());
        QCOMPARE(copy->pageArray().size(), 2);
        // Comparing shared pointers compares identity, so the copy holds the very same page
        // objects. Only the web view is left behind.
        QCOMPARE(copy->pageArray().first(), c->pageArray().first()); // the same pages
        QCOMPARE(copy->paragraphArray().first(), c->paragraphArray().first());
    }

    // ---- edition reader ---------------------------------------------------------------

    void parsesTheFixtureEdition_data() {
        // Each row pairs a language with a screen height, an unpacked folder name, and the
        // stylesheet lines it expects. In both rows the page height is the screen height minus
        // 100: 568 gives 468px and 480 gives 380px.
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("screen");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("height");
        QTest::addColumn<QString>("indent");
        QTest::newRow("Chinese, 568") << 1 << 568 << "UnzippedChineseEpub"
                                      << "468.000000px"
                                      << "text-indent: 2em";
        QTest::newRow("English, 480") << 2 << 480 << "UnzippedEnglishEpub"
                                      << "380.000000px"
                                      << "text-indent: 0em";
    }
    void parsesTheFixtureEdition() {
        QFETCH(int, language);
        QFETCH(int, screen);
        QFETCH(QString, folder);
        QFETCH(QString, height);
        QFETCH(QString, indent);
        // Set before parsing, because the stylesheet checked below carries the height that matches
        // this screen.
        platform::Screen::setHeight(screen);
        const EpubBuilder book = EpubBuilder::fixtureBook();
        auto epub = parse(language == 1 ? book.zh : book.en);
        QVERIFY(epub);
        QVERIFY(epub->epubValid);
        QCOMPARE(epub->spineArray.size(), 6);
        const QString base = bookDir("5") + "/" + folder + "/OEBPS/";
        for (int i = 0; i < 6; ++i) {
            const auto &c = epub->spineArray.at(i);
            QCOMPARE(c->chapterIndex(), i);
            QCOMPARE(c->serverChapterId(), 101 + i);
            QCOMPARE(c->bookId(), 5);
            QCOMPARE(c->spinePath(), base + QString("c.%1.html").arg(101 + i));
            QCOMPARE(c->basePath(), base);
        }
        // A shared value set from the first chapter's server id, 101 in the fixture book.
        QCOMPARE(ZVRSharedValues::shared().noteFirstIndex, 101);
        QCOMPARE(epub->spineArray.at(0)->title(),
                 language == 1 ? QString::fromUtf8("第101章") : QString("Chapter 101"));
        const QString css = readAll(base + "stylesheet.css");
        QVERIFY2(css.contains("height: " + height), qPrintable(css));
        QVERIFY(css.contains(indent));
        QVERIFY(css.contains("font-size:18px"));
        QVERIFY(css.contains("-webkit-column-width:320px"));
        QVERIFY(css.contains("::-webkit-scrollbar{display:none;}"));
    }

    // Parsing the same file a second time replaces the unpacked folder. A stray file added after
    // the first parse must be gone afterwards.
    void parsingAgainReplacesTheUnpackedEdition() {
        const EpubBuilder book = EpubBuilder::plainBook(2, 1);
        auto first = parse(book.zh);
        QVERIFY(first && first->epubValid);
        const QString stray = bookDir("5") + "/UnzippedChineseEpub/OEBPS/stray.txt";
        QFile s(stray);
        QVERIFY(s.open(QIODevice::WriteOnly));
        s.close();
        auto second = ZVREPub::initWithEPubPath(first->epubFilePath, 1, 5);
        QVERIFY(second->epubValid);
        QVERIFY(!QFile::exists(stray));
        QCOMPARE(second->spineArray.size(), 2);
    }

    // With the package in OPS, chapter paths resolve next to the package file. basePath and the
    // stylesheet stay under OEBPS.
    void packageInASubfolder() {
        EpubEdition e = EpubBuilder::plainBook(2, 1).en;
        e.packagePath = "OPS/content.opf";
        auto epub = parse(e);
        QVERIFY(epub && epub->epubValid);
        const QString root = bookDir("5") + "/UnzippedEnglishEpub";
        QCOMPARE(epub->spineArray.at(0)->spinePath(), root + "/OPS/c.1001.html");
        QCOMPARE(epub->spineArray.at(0)->basePath(), root + "/OEBPS/");
        QVERIFY(QFile::exists(root + "/OEBPS/stylesheet.css"));
        QVERIFY(epub->spineArray.at(0)->totalWordsInChapter() > 0);
    }

    void spineEntries() {
        // Items outside the spine make no chapter; an entry listed twice makes two; an idref
        // without item is skipped; navigation entries match hrefs exactly.
        EpubEdition e = EpubBuilder::plainBook(2, 1).en;
        e.files.append({"OEBPS/images/x.png", EpubBuilder::pngPicture(4, 4)});
        QString opf = e.defaultPackageXml();
        // The spine becomes ch0, ch1, ch0 and an id with no item. That makes three chapters, and
        // the repeated ch0 gets index 2.
        opf.replace("<itemref idref=\"ch1\"/>",
                    "<itemref idref=\"ch1\"/><itemref idref=\"ch0\"/><itemref idref=\"nothing\"/>");
        e.packageXml = opf;
        QString ncx = e.defaultNcxXml();
        // The fragment makes the navigation entry's src differ from the chapter's href, so that
        // chapter gets no title.
        ncx.replace("content src=\"c.1002.html\"", "content src=\"c.1002.html#start\"");
        e.ncxXml = ncx;
        auto epub = parse(e);
        QVERIFY(epub && epub->epubValid);
        QCOMPARE(epub->spineArray.size(), 3);
        QCOMPARE(epub->spineArray.at(2)->serverChapterId(), 1001);
        QCOMPARE(epub->spineArray.at(2)->chapterIndex(), 2);
        QCOMPARE(epub->spineArray.at(0)->title(), QString("Chapter 1001"));
        QCOMPARE(epub->spineArray.at(1)->title(), QString()); // "#start" is another src
    }

    // Garbage bytes, an archive with no container, and an edition with no chapters.
    void invalidEditions_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("not a zip archive") << 0;
        QTest::newRow("no container") << 1;
        QTest::newRow("empty spine") << 2;
    }
    void invalidEditions() {
        QFETCH(int, kind);
        const QString dir = bookDir("5");
        const QString path = dir + "/5zh.epub";
        if (kind == 0) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("this is no archive");
        } else {
            EpubEdition e = EpubBuilder::plainBook(1, 1).zh;
            if (kind == 1)
                e.withContainer = false;
            else
                e.chapters.clear();
            QVERIFY(e.writeTo(path));
        }
        auto epub = ZVREPub::initWithEPubPath(path, 1, 5);
        // In every row the edition is refused and no chapters are kept.
        QVERIFY(!epub->epubValid);
        QVERIFY(epub->spineArray.isEmpty());
    }

    void hostileEditions() {
        // A file outside every book folder whose text must never show up in a chapter.
        const QString secretPath = m_env->root() + "/secret.txt";
        {
            QFile s(secretPath);
            QVERIFY(s.open(QIODevice::WriteOnly));
            s.write("TOPSECRET");
        }
        // Zip-slip entries: nothing lands outside the unpacked edition, and the edition is
        // refused as a whole.
        {
            EpubEdition e = EpubBuilder::plainBook(1, 1).zh;
            // One entry name climbs two folders up and another is an absolute path.
            e.rawEntries.append(qMakePair(QString("../../slipped.txt"), QByteArray("x")));
            e.rawEntries.append(qMakePair(QString("/tmp/zvr-absolute-slip.txt"), QByteArray("x")));
            auto epub = parse(e, "11", 11);
            QVERIFY(!epub->epubValid);
            QVERIFY(!QFile::exists(bookDir("11") + "/../slipped.txt"));
            QVERIFY(!QFile::exists(m_env->root() + "/caches/slipped.txt"));
            QVERIFY(!QFile::exists("/tmp/zvr-absolute-slip.txt"));
            // The user is told, once.
            const auto shown = platform::ui::AlertCenter::shared().history();
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown.first().title, QString("Error"));
            QCOMPARE(shown.first().message, QString("Error while unzipping the epub"));
            QCOMPARE(shown.first().buttons, QStringList{"OK"});
        }
        // A chapter of 2 MiB of zeros packed into a few kilobytes: refused with the same
        // message, and nothing of the edition is left on disk.
        {
            // Cleared so that the count below covers only this case.
            platform::ui::AlertCenter::shared().reset();
            EpubEdition e = EpubBuilder::plainBook(1, 1).zh;
            // 2 << 20 = 2,097,152 zero bytes, which is 2 MiB.
            e.rawEntries.append(qMakePair(QString("OEBPS/zeros.html"), QByteArray(2 << 20, '\0')));
            auto epub = parse(e, "13", 13);
            QVERIFY(!epub->epubValid);
            // The whole unpacked folder is removed, not just the oversized entry.
            QVERIFY(!QFileInfo::exists(bookDir("13") + "/UnzippedChineseEpub"));
            const auto shown = platform::ui::AlertCenter::shared().history();
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown.first().message, QString("Error while unzipping the epub"));
        }
        // Hrefs that climb out of the edition are refused; their spine entries are skipped and
        // the remaining chapters keep consecutive indexes. Encoded and fragment hrefs resolve.
        {
            EpubEdition e = EpubBuilder::plainBook(1, 1).zh;
            // Four hrefs point outside the edition: a relative climb, a percent-encoded climb, a
            // file URL and an absolute path. The fragment href and the one with an encoded dot
            // both resolve to c.1001.html, which gives 1 + 2 = 3 chapters.
            e.extraSpineHrefs = {"../../../../secret.txt", "%2E%2E/%2E%2E/x.html",
                                 "file:///etc/passwd",     "/etc/passwd",
                                 "c.1001.html#p2",         "c%2E1001.html"};
            auto epub = parse(e, "12", 12);
            QVERIFY(epub->epubValid);
            QCOMPARE(epub->spineArray.size(), 3);
            const QString base = bookDir("12") + "/UnzippedChineseEpub/OEBPS/c.1001.html";
            for (int i = 0; i < 3; ++i) {
                QCOMPARE(epub->spineArray.at(i)->chapterIndex(), i);
                QCOMPARE(epub->spineArray.at(i)->spinePath(), base);
            }
        }
        // External entities in the package file: the package is refused, nothing is read.
        {
            EpubEdition e = EpubBuilder::plainBook(1, 1).zh;
            QString opf = e.defaultPackageXml();
            // Declares an entity that names the secret file and uses it as a chapter's href.
            opf.replace("<package ",
                        QString("<!DOCTYPE package [<!ENTITY xxe SYSTEM \"file://%1\">]>"
                                "<package ")
                            .arg(secretPath));
            opf.replace("href=\"c.1001.html\"", "href=\"&xxe;\"");
            e.packageXml = opf;
            auto epub = parse(e, "13", 13);
            QVERIFY(!epub->epubValid);
            QVERIFY(epub->spineArray.isEmpty());
        }
        // ... and in the navigation file: chapters without titles, no secret anywhere.
        {
            EpubEdition e = EpubBuilder::plainBook(1, 1).zh;
            QString ncx = e.defaultNcxXml();
            // The same declaration in the navigation file, used as title text. The edition stays
            // valid.
            ncx.replace("<ncx ", QString("<!DOCTYPE ncx [<!ENTITY xxe SYSTEM \"file://%1\">]><ncx ")
                                     .arg(secretPath));
            ncx.replace(QString::fromUtf8("第1001章"), "&xxe;");
            e.ncxXml = ncx;
            auto epub = parse(e, "14", 14);
            QVERIFY(epub->epubValid);
            QCOMPARE(epub->spineArray.size(), 1);
            QVERIFY(!epub->spineArray.at(0)->title().contains("TOPSECRET"));
        }
    }

    // ---- pagination driver ------------------------------------------------------------

    void driverOrder_data() {
        QTest::addColumn<int>("chapters");
        QTest::addColumn<int>("fChapterId");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<int>("startIndex");
        QTest::newRow("no position starts at 0")
            << 3 << 0 << QStringList{"open:2:1", "after:1", "after:2"} << 0;
        QTest::newRow("unknown chapter id starts at 0")
            << 3 << 4242 << QStringList{"open:2:1", "after:1", "after:2"} << 0;
        QTest::newRow("middle: forward, then backward")
            << 5 << 1003 << QStringList{"open:2:1", "after:3", "after:4", "before:1", "before:0"}
            << 2;
        QTest::newRow("last: everything before, descending")
            << 3 << 1003 << QStringList{"open:2:1", "before:1", "before:0"} << 2;
        QTest::newRow("one chapter") << 1 << 0 << QStringList{"open:2:1"} << 0;
    }
    void driverOrder() {
        QFETCH(int, chapters);
        QFETCH(int, fChapterId);
        QFETCH(QStringList, events);
        QFETCH(int, startIndex);
        // Declared first, so the driver is destroyed before the recorder and before the factory is
        // uninstalled.
        ScriptedEngines engines;
        Recorder rec;
        auto d = driver(chapters, fChapterId, rec, engines);
        QVERIFY(d);
        QCOMPARE(d->sID(), startIndex);
        QCOMPARE(engines.engines.size(), 1);
        // Each answer lets the driver request the next chapter, so this runs until nothing waits.
        engines.engines.first()->completeAll();
        QCOMPARE(rec.events, events);
        QVERIFY(d->isFinished());
        // One view for the whole run, and only the start chapter measured its paragraphs.
        QCOMPARE(engines.engines.size(), 1);
        const auto &reqs = engines.engines.first()->requests;
        QCOMPARE(reqs.size(), chapters);
        for (int i = 0; i < reqs.size(); ++i)
            QCOMPARE(reqs.at(i).withChildren, i == 0);
        const auto &spine = d->loadedEpub()->spineArray;
        QVERIFY(!spine.at(startIndex)->paragraphArray().isEmpty());
        // With no start id or an unknown one, the driver stores the first chapter's id.
        if (startIndex == 0)
            QCOMPARE(d->fChapterId(), spine.first()->serverChapterId());
        for (const auto &c : spine)
            QVERIFY(!c->webview()); // every chapter gave the view back
    }

    // "c.7.html" and "c.7.part.html" both have 7 as their second field. The start is index 1, and
    // index 2 is reported as an ordinary "after" chapter. Id 7 gives |7 − 1001| = 994, an even
    // number, hence 2 pages.
    void startChapterIsKnownByItsPlace() {
        // Two chapters carry server id 7; the start is the first of them and is reported once,
        // the other is an ordinary "after" chapter.
        EpubEdition e(1);
        e.chapters = {{"c.5.html", "a", "b", "<p id=\"1\">a</p>", {}},
                      {"c.7.html", "b", "b", "<p id=\"1\">b</p>", {}},
                      {"c.7.part.html", "c", "b", "<p id=\"1\">c</p>", {}},
                      {"c.3.html", "d", "b", "<p id=\"1\">d</p>", {}}};
        ScriptedEngines engines;
        Recorder rec;
        auto d = driver(0, 7, rec, engines, e);
        QVERIFY(d);
        engines.engines.first()->completeAll();
        QCOMPARE(rec.events, QStringList({"open:2:1", "after:2", "after:3", "before:0"}));
    }

    void holdDuringTheStartReport() {
        ScriptedEngines engines;
        Recorder rec;
        auto d = driver(3, 0, rec, engines);
        auto &center = platform::NotificationCenter::defaultCenter();
        // The hold is posted from inside the start report.
        rec.onOpen = [&] { center.post("HoldPage"); };
        auto engine = engines.engines.first();
        QVERIFY(engine->completeNext());
        QCOMPARE(rec.events, QStringList({"open:2:1"}));
        QVERIFY(d->isHoldPage());
        // While held, the driver keeps something in chapterTmp and sends no request.
        QVERIFY(d->chapterTmp());
        QCOMPARE(engine->pending.size(), size_t(0)); // nothing new while held
        // Cleared so that a later report cannot post a hold again.
        rec.onOpen = nullptr;
        center.post("ContinueToPage");
        QVERIFY(!d->chapterTmp());
        // Continuing sends exactly one new request.
        QCOMPARE(engine->pending.size(), size_t(1));
        engine->completeAll();
        QCOMPARE(rec.events, QStringList({"open:2:1", "after:1", "after:2"}));
    }

    // The hold arrives while chapter 1 is being laid out. Its result is still reported, but
    // chapter 2 waits until ContinueToPage.
    void holdWhileAChapterIsLaidOut() {
        ScriptedEngines engines;
        Recorder rec;
        auto d = driver(3, 0, rec, engines);
        auto &center = platform::NotificationCenter::defaultCenter();
        auto engine = engines.engines.first();
        QVERIFY(engine->completeNext()); // start chapter; chapter 1 is being laid out
        center.post("HoldPage");
        QVERIFY(engine->completeNext()); // chapter 1 finishes during the hold: parked
        QCOMPARE(rec.events, QStringList({"open:2:1", "after:1"}));
        QVERIFY(engine->pending.empty());
        center.post("ContinueToPage");
        QCOMPARE(engine->pending.size(), size_t(1));
        // A hold that ends before anything finished leaves nothing waiting.
        center.post("HoldPage");
        center.post("ContinueToPage");
        QVERIFY(!d->isHoldPage());
        QVERIFY(engine->completeNext());
        QCOMPARE(rec.events, QStringList({"open:2:1", "after:1", "after:2"}));
        QVERIFY(d->isFinished());
    }

    // Server ids are 1001 upward, so chapter index i fails for id 1001 + i. When the start chapter
    // fails there is no "open" event, only "failed:start:0".
    void failedChaptersAreReportedAndSkipped_data() {
        QTest::addColumn<int>("chapters");
        QTest::addColumn<int>("fChapterId");
        QTest::addColumn<QList<int>>("failing"); // server ids whose layout fails
        QTest::addColumn<bool>("noPage");        // failing by measuring no page, not by error
        QTest::addColumn<QStringList>("events");
        QTest::newRow("the start chapter") << 3 << 0 << QList<int>{1001} << false
                                           << QStringList{"failed:start:0", "after:1", "after:2"};
        QTest::newRow("a chapter after the start")
            << 5 << 1003 << QList<int>{1004} << false
            << QStringList{"open:2:1", "failed:after:3", "after:4", "before:1", "before:0"};
        QTest::newRow("a chapter before the start")
            << 3 << 1003 << QList<int>{1001} << false
            << QStringList{"open:2:1", "before:1", "failed:before:0"};
        QTest::newRow("no page measured") << 3 << 0 << QList<int>{1002} << true
                                          << QStringList{"open:2:1", "failed:after:1", "after:2"};
        QTest::newRow("every chapter") << 2 << 0 << QList<int>{1001, 1002} << false
                                       << QStringList{"failed:start:0", "failed:after:1"};
    }
    void failedChaptersAreReportedAndSkipped() {
        QFETCH(int, chapters);
        QFETCH(int, fChapterId);
        QFETCH(QList<int>, failing);
        QFETCH(bool, noPage);
        QFETCH(QStringList, events);
        ScriptedEngines engines;
        Recorder rec;
        auto d = driver(chapters, fChapterId, rec, engines);
        QVERIFY(d);
        auto engine = engines.engines.first();
        // A copy of the driver's per-chapter answer, used for the chapters that do not fail.
        const auto good = engine->answer;
        // Captures the row's data by reference; the data outlives every completion below.
        engine->answer = [&](const ZVRLayoutEngine::Request &r) {
            if (!failing.contains(ZVRLayoutMath::serverChapterIdFromPath(r.pagePath)))
                return good(r);
            // The chapter fails in one of two ways: ok false with a timeout text, where the 960
            // width is ignored, or ok true with zero width, where no page is measured.
            Measurement m = measured(noPage ? 0.0 : 960.0);
            m.ok = noPage;
            m.error = noPage ? QString() : QStringLiteral("layout timed out");
            return m;
        };
        engine->completeAll();
        QCOMPARE(rec.events, events);
        QVERIFY(d->isFinished());
        for (const auto &c : d->loadedEpub()->spineArray) {
            const bool failed = failing.contains(c->serverChapterId());
            QCOMPARE(c->isLayoutFailed(), failed);
            // A failed chapter adds nothing to the page list.
            QCOMPARE(c->pageArray().isEmpty(), failed); // no place in the page list
            QVERIFY(!c->webview());
        }
    }

    void failureDuringAHoldIsParked() {
        ScriptedEngines engines;
        Recorder rec;
        auto d = driver(3, 0, rec, engines);
        auto engine = engines.engines.first();
        const auto good = engine->answer;
        engine->answer = [&](const ZVRLayoutEngine::Request &r) {
            // A default Measurement is not ok, so chapter 1002 fails.
            return ZVRLayoutMath::serverChapterIdFromPath(r.pagePath) == 1002 ? Measurement{}
                                                                              : good(r);
        };
        auto &center = platform::NotificationCenter::defaultCenter();
        QVERIFY(engine->completeNext()); // the start chapter; chapter 1 is being laid out
        center.post("HoldPage");
        QVERIFY(engine->completeNext()); // chapter 1 fails during the hold: reported, parked
        QCOMPARE(rec.events, QStringList({"open:2:1", "failed:after:1"}));
        // The failure is reported during the hold, but the next chapter is parked, not started.
        QVERIFY(d->chapterTmp());
        QVERIFY(!d->isLayingOut());
        QVERIFY(engine->pending.empty());
        // Continuing lays out chapter 2 alone; the failed chapter is not requested again.
        center.post("ContinueToPage"); // only the next chapter starts; nothing is repeated
        QVERIFY(d->isLayingOut());
        QVERIFY(engine->completeNext());
        QCOMPARE(rec.events, QStringList({"open:2:1", "failed:after:1", "after:2"}));
        QVERIFY(d->isFinished());
    }

    void stopEndsTheRun() {
        ScriptedEngines engines;
        Recorder rec;
        auto d = driver(3, 0, rec, engines);
        auto engine = engines.engines.first();
        QVERIFY(engine->completeNext());
        // Called while chapter 1's request is still waiting.
        d->stopPaging();
        QVERIFY(engine->completeNext());                 // the chapter under way finishes...
        QCOMPARE(rec.events, QStringList({"open:2:1"})); // ...unreported
        QVERIFY(engine->pending.empty());                // and nothing follows
    }

    void goneDelegateAndGoneDriver() {
        ScriptedEngines engines;
        auto rec = std::make_unique<Recorder>();
        auto d = driver(3, 0, *rec, engines);
        auto engine = engines.engines.first();
        // The delegate is gone before any report. The run must still reach isFinished.
        rec.reset(); // the delegate goes: results go nowhere, pagination goes on
        engine->completeAll();
        QVERIFY(d->isFinished());
        // A driver that goes mid-run stops listening and leaves no chapter holding its view.
        Recorder rec2;
        auto d2 = driver(3, 0, rec2, engines);
        // The factory appends, so the last engine belongs to the second driver.
        auto engine2 = engines.engines.last();
        QVERIFY(engine2->completeNext());
        // The driver goes while chapter 1 is under way. The ContinueToPage and the completion that
        // follow must add nothing to rec2.
        d2.reset();
        platform::NotificationCenter::defaultCenter().post("ContinueToPage");
        engine2->completeAll();
        QCOMPARE(rec2.events, QStringList({"open:2:1"}));
    }

    // An edition with no container makes loadEpub fail. The helper then returns null, and no
    // engine was ever made.
    void invalidEditionLaysOutNothing() {
        ScriptedEngines engines;
        Recorder rec;
        EpubEdition e = EpubBuilder::plainBook(1, 1).zh;
        e.withContainer = false;
        auto d = driver(0, 0, rec, engines, e);
        QVERIFY(!d);
        QVERIFY(engines.engines.isEmpty());
    }
};

// Generates main(), which runs every private slot. The moc include is needed because the Q_OBJECT
// class is defined in this .cpp file.
QTEST_MAIN(TestReaderCore)
#include "tst_readercore.moc"

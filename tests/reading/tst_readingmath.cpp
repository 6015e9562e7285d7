/*
 * Tests the reading screen's pure helpers in ZVRReadingMath and the key dispatcher ZVRReadingKeys,
 * with no window or widget involved. Each case pairs a _data slot, which fills a QtTest table row
 * by row, with a slot of the same name that reads each row through QFETCH and compares one call's
 * result. Where a function answers with an optional, the table stores -1 and the test maps a
 * missing value to -1 before comparing. The rows share no state, so any row can be run alone and
 * in any order.
 */
#include "Logic/Reading/ZVRReadingKeys.h"
#include "Logic/Reading/ZVRReadingMath.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace ZVRReadingMath;

class TestReadingMath : public QObject {
    Q_OBJECT
private slots:
    void serverQuestion_data();
    void serverQuestion();
    void startPageChoice_data();
    void startPageChoice();
    void pageHoldingParagraphPoint_data();
    void pageHoldingParagraphPoint();
    void pageHoldsParagraphPoint_data();
    void pageHoldsParagraphPoint();
    void titles();
    void tapZones_data();
    void tapZones();
    void targetPages_data();
    void targetPages();
    void offsetsOfMarks();
    void lines_data();
    void lines();
    void schedulesNeverNaN();
    void excerpts();
    void switchLandings_data();
    void switchLandings();
    void firstParagraph();
    void paragraphAtTheTop_data();
    void paragraphAtTheTop();
    void turnKinds();
    void keysDoWhatTheReadersInputsDo_data();
    void keysDoWhatTheReadersInputsDo();
};

// The server time is written with slashes and the local times with dashes. A server time of "0" or
// one that cannot be read never asks. Missing local data asks: no local position, or no last
// reading time even when the server time (2020) is older than the last operation. Otherwise the
// test asks only when the server is later: one second later asks, equal or older does not.
void TestReadingMath::serverQuestion_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("hasLocal");
    QTest::addColumn<QString>("lastRead");
    QTest::addColumn<QString>("lastOp");
    QTest::addColumn<bool>("ask");
    const QString t = QStringLiteral("2026-03-01 10:00:00");
    QTest::newRow("timestamp 0") << "0" << false << QString() << QString() << false;
    QTest::newRow("no local position")
        << "2026/03/01 10:00:00" << false << QString() << QString() << true;
    QTest::newRow("no last reading time")
        << "2020/01/01 00:00:00" << true << QString() << t << true;
    QTest::newRow("equal") << "2026/03/01 10:00:00" << true << t << t << false;
    QTest::newRow("one second later") << "2026/03/01 10:00:01" << true << t << t << true;
    QTest::newRow("older") << "2026/03/01 09:59:59" << true << t << t << false;
    QTest::newRow("unreadable server time")
        << "yesterday" << false << QString() << QString() << false;
}

void TestReadingMath::serverQuestion() {
    QFETCH(QString, server);
    QFETCH(bool, hasLocal);
    QFETCH(QString, lastRead);
    QFETCH(QString, lastOp);
    QFETCH(bool, ask);
    QCOMPARE(shouldOfferServerPosition(server, hasLocal, lastRead, lastOp), ask);
}

// Rows trace the fallback order. The stored page wins when there is a last operation time and it
// lies inside the chapter. A stored -1, no time, or a stored page past the chapter (9 of 5 pages,
// after a font change) falls back to the paragraph's page. That page is clamped to the last page
// (7 becomes 4). With no paragraph, or a chapter of 0 pages, the answer is 0.
void TestReadingMath::startPageChoice_data() {
    QTest::addColumn<bool>("hasTime");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("paragraphPage"); // -1: paragraph not found
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("expected");
    QTest::newRow("stored page") << true << 3 << 1 << 5 << 3;
    QTest::newRow("stored page -1 uses paragraph") << true << -1 << 2 << 5 << 2;
    QTest::newRow("no last operation time") << false << 3 << 1 << 5 << 1;
    QTest::newRow("past the chapter after a font change") << true << 9 << 2 << 5 << 2;
    QTest::newRow("paragraph page past the chapter is clamped") << true << 9 << 7 << 5 << 4;
    QTest::newRow("no paragraph found") << true << -1 << -1 << 5 << 0;
    QTest::newRow("chapter without pages") << true << 2 << 1 << 0 << 0;
}

void TestReadingMath::startPageChoice() {
    QFETCH(bool, hasTime);
    QFETCH(int, stored);
    QFETCH(int, paragraphPage);
    QFETCH(int, pages);
    QFETCH(int, expected);
    // A QtTest table column cannot hold an optional, so the -1 of the table becomes nullopt here.
    const std::optional<int> para =
        paragraphPage < 0 ? std::nullopt : std::optional<int>(paragraphPage);
    QCOMPARE(startPage(hasTime, stored, para, pages), expected);
}

// The point looked up is start + share × (end − start), and the page is the last one whose top
// lies at or above it. The tops are 468 apart.
void TestReadingMath::pageHoldingParagraphPoint_data() {
    QTest::addColumn<QList<float>>("tops");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::addColumn<double>("share");
    QTest::addColumn<int>("expected"); // -1: nothing
    const QList<float> tops{0, 468, 936, 1404, 1872};
    // A paragraph from 600 to 1700 whose page top (936) was 30 % of the way in: the point
    // 930 lies on page 1, not back where the paragraph starts.
    QTest::newRow("point on the page before the next top") << tops << 600.0 << 1700.0 << 0.3 << 1;
    // 536 + 0.5 × 800 = 936, exactly the top of page 2, so the page that starts there holds it.
    QTest::newRow("point exactly at a page top") << tops << 536.0 << 1336.0 << 0.5 << 2;
    QTest::newRow("share 0: where the paragraph starts") << tops << 600.0 << 1700.0 << 0.0 << 1;
    // The share is held to [0, 1]: 3 gives the end, 1700, which lies between 1404 and 1872, so
    // page 3.
    QTest::newRow("share past 1 is the paragraph's end") << tops << 600.0 << 1700.0 << 3.0 << 3;
    // A share of -1 gives the start, 1000, which is past 936 and before 1404, so page 2.
    QTest::newRow("negative share is its start") << tops << 1000.0 << 1700.0 << -1.0 << 2;
    // 1900 + 0.9 × 3100 = 4690 lies far past the last top, so the last page, 4, holds it.
    QTest::newRow("past the last page") << tops << 1900.0 << 5000.0 << 0.9 << 4;
    // With the end before the start, the point is the start, 1000, which is page 2.
    QTest::newRow("inverted paragraph: its start") << tops << 1000.0 << 100.0 << 0.5 << 2;
    // With no tops, or a NaN point, the function returns no page.
    QTest::newRow("no pages") << QList<float>{} << 0.0 << 10.0 << 0.5 << -1;
    QTest::newRow("not a number") << tops << std::nan("") << 10.0 << 0.5 << -1;
    // A Chinese chapter at 18 points: page 3's top (1404) lies 102 of the 154 points into a
    // paragraph from 1302 to 1456. The share, kept in single precision, brings the point back at
    // 1403.9999998: still page 3's top, not the page before.
    QTest::newRow("a page top carried in single precision")
        << tops << 1302.0 << 1456.0 << double(float(102.0 / 154.0)) << 3;
    // A point up to half a point above a top counts as that top: 1403.6 is page 3, while 1403.4
    // stays on page 2.
    QTest::newRow("within half a point above a top") << tops << 1403.6 << 1500.0 << 0.0 << 3;
    QTest::newRow("more than half a point above a top") << tops << 1403.4 << 1500.0 << 0.0 << 2;
}

// The page given runs from top to top + 468, the 468 passed by the test below. The point is start
// + share × (end − start), with the page's top inside the page and the next top outside it.
void TestReadingMath::pageHoldsParagraphPoint_data() {
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::addColumn<double>("share");
    QTest::addColumn<bool>("held");
    // 1404 + 0.66 × 116 ≈ 1480.6, inside 1404 to 1872.
    QTest::newRow("in the middle") << 1404.0 << 1404.0 << 1520.0 << 0.66 << true;
    QTest::newRow("the page's top in single precision")
        << 1404.0 << 1302.0 << 1456.0 << double(float(102.0 / 154.0)) << true;
    QTest::newRow("the page's top from the page before")
        << 1872.0 << 1302.0 << 1872.0 << 1.0 << true;
    // The point is 1872, which is this page's end and so the next page's top; it is not held.
    QTest::newRow("the next page's top") << 1404.0 << 1302.0 << 1872.0 << 1.0 << false;
    // 1302 + 0.5 × 154 = 1379, above the top at 1404.
    QTest::newRow("above the page") << 1404.0 << 1302.0 << 1456.0 << 0.5 << false;
    QTest::newRow("not a number") << 1404.0 << std::nan("") << 1456.0 << 0.5 << false;
}

void TestReadingMath::pageHoldsParagraphPoint() {
    QFETCH(double, top);
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(double, share);
    QFETCH(bool, held);
    // 468 matches the spacing of the tops in the table above, so both functions see the same page
    // height.
    QCOMPARE(ZVRReadingMath::pageHoldsParagraphPoint(top, 468, start, end, share), held);
}

void TestReadingMath::pageHoldingParagraphPoint() {
    QFETCH(QList<float>, tops);
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(double, share);
    QFETCH(int, expected);
    const auto page = ZVRReadingMath::pageHoldingParagraphPoint(tops, start, end, share);
    // value_or(-1) turns an empty answer into the table's -1.
    QCOMPARE(page.value_or(-1), expected);
}

void TestReadingMath::titles() {
    // Each literal backslash-u0027 sequence becomes an apostrophe, and two in a row both turn.
    QCOMPARE(unescapeTitle(QStringLiteral("Alice\\u0027s Book")), QStringLiteral("Alice's Book"));
    QCOMPARE(unescapeTitle(QStringLiteral("\\u0027\\u0027")), QStringLiteral("''"));
}

// 100 itself still turns back and 220 already turns forward. The points just inside, 100.5 and
// 219.5, toggle the bars.
void TestReadingMath::tapZones_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<int>("zone");
    QTest::newRow("100 turns back") << 100.0 << int(TapZone::Previous);
    QTest::newRow("100.5 toggles") << 100.5 << int(TapZone::Middle);
    QTest::newRow("219.5 toggles") << 219.5 << int(TapZone::Middle);
    QTest::newRow("220 turns forward") << 220.0 << int(TapZone::Next);
}

void TestReadingMath::tapZones() {
    QFETCH(double, x);
    QFETCH(int, zone);
    QCOMPARE(int(tapZone(x)), zone);
}

// The page is before + offset / height, rounded down except within a small slack under the next
// top. At 760 / 380 = 2 the page is 7 + 2 = 9. At 752, 8 points short of 760, the page is 8. At
// 752.5, 7.5 points short, it already counts as 9.
void TestReadingMath::targetPages_data() {
    // -1 in "page" stands for no page.
    QTest::addColumn<int>("before");
    QTest::addColumn<double>("offset");
    QTest::addColumn<double>("height");
    QTest::addColumn<int>("page");
    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("offset exactly at a page top") << 7 << 760.0 << 380.0 << 9;
    QTest::newRow("0.02 of a page below the top") << 7 << 752.0 << 380.0 << 8;
    QTest::newRow("within the slack") << 7 << 752.5 << 380.0 << 9;
    QTest::newRow("chapter start") << 0 << 0.0 << 380.0 << 0;
    // A height of zero, negative or NaN gives no page. So does an offset that is NaN, infinite or
    // negative, or one so large (1e30) that the page leaves the int range.
    QTest::newRow("page height 0") << 7 << 100.0 << 0.0 << -1;
    QTest::newRow("negative page height") << 7 << 100.0 << -380.0 << -1;
    QTest::newRow("NaN page height") << 7 << 100.0 << std::nan("") << -1;
    QTest::newRow("NaN offset") << 7 << std::nan("") << 380.0 << -1;
    QTest::newRow("infinite offset") << 7 << inf << 380.0 << -1;
    QTest::newRow("negative offset") << 7 << -1.0 << 380.0 << -1;
    QTest::newRow("offset of 1e30") << 7 << 1e30 << 380.0 << -1;
    // INT_MAX × 380 divided by 380 is INT_MAX pages. Adding 1 page before would overflow int, so
    // the answer is no page, while 0 before gives exactly INT_MAX.
    QTest::newRow("page one past the int range")
        << 1 << double(std::numeric_limits<int>::max()) * 380.0 << 380.0 << -1;
    QTest::newRow("last page of the int range")
        << 0 << double(std::numeric_limits<int>::max()) * 380.0 << 380.0
        << std::numeric_limits<int>::max();
    QTest::newRow("negative pages before") << -1 << 10.0 << 380.0 << -1;
}

void TestReadingMath::targetPages() {
    QFETCH(int, before);
    QFETCH(double, offset);
    QFETCH(double, height);
    QFETCH(int, page);
    const std::optional<int> got = pageForOffset(before, offset, height);
    QCOMPARE(got.value_or(-1), page);
}

void TestReadingMath::offsetsOfMarks() {
    // pagesBefore sums the page counts of the chapters before the index: index 2 gives 3 + 4 = 7.
    // An index past the list (9) sums all three, 12.
    QCOMPARE(pagesBefore({3, 4, 5}, 0), 0);
    QCOMPARE(pagesBefore({3, 4, 5}, 2), 7);
    QCOMPARE(pagesBefore({3, 4, 5}, 9), 12);
    // A bookmark offset is start + ratio × (end − start): 380 + 0.5 × 100 = 430. A NaN ratio falls
    // back to the start.
    QCOMPARE(bookmarkOffset(380.0, 480.0, 0.5), 430.0);
    QCOMPARE(bookmarkOffset(380.0, 480.0, std::nan("")), 380.0);
    // A note's offset uses character 5 of 10 as the ratio, again 430. A text length of 0 gives the
    // start rather than dividing by zero.
    QCOMPARE(noteOffset(380.0, 480.0, 5, 10), 430.0);
    QCOMPARE(noteOffset(380.0, 480.0, 5, 0), 380.0);
}

void TestReadingMath::lines_data() {
    // ratio -1 stands for no answer (offsets out of range).
    QTest::addColumn<double>("top");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<int>("line");
    QTest::newRow("two lines seen from the second") << 405.0 << 380.0 << 430.0 << 0.5 << 2;
    QTest::newRow("w = 1 gives 0.9") << 430.0 << 380.0 << 430.0 << 0.9 << 3;
    QTest::newRow("starts at the page top") << 380.0 << 380.0 << 480.0 << 0.0 << 1;
    QTest::newRow("less than a line above") << 390.0 << 380.0 << 480.0 << 0.0 << 1;
    QTest::newRow("paragraph shorter than a line") << 405.0 << 380.0 << 400.0 << 0.9 << 2;
    QTest::newRow("page top above the paragraph") << 0.0 << 380.0 << 480.0 << 0.0 << 1;
    QTest::newRow("page top at 1e30") << 1e30 << 380.0 << 480.0 << -1.0 << 0;
    QTest::newRow("paragraph end at 1e30") << 405.0 << 380.0 << 1e30 << -1.0 << 0;
    QTest::newRow("paragraph start at -1e30") << 405.0 << -1e30 << 480.0 << -1.0 << 0;
    QTest::newRow("NaN page top") << std::nan("") << 380.0 << 480.0 << -1.0 << 0;
    QTest::newRow("infinite end") << 405.0 << 380.0 << std::numeric_limits<double>::infinity()
                                  << -1.0 << 0;
}

void TestReadingMath::lines() {
    QFETCH(double, top);
    QFETCH(double, start);
    QFETCH(double, end);
    QFETCH(double, ratio);
    QFETCH(int, line);
    const std::optional<LineInfo> info = lineInfo(top, start, end);
    // The table's -1 ratio marks the rows where no answer is expected. Those rows stop here, since
    // there is no line to compare.
    QCOMPARE(info.has_value(), ratio >= 0);
    if (!info)
        return;
    QCOMPARE(info->ratio, ratio);
    QCOMPARE(info->lineInParagraph, line);
}

void TestReadingMath::schedulesNeverNaN() {
    // (400 − 380) / (480 − 380) = 0.2. A paragraph of zero length gives 0 rather than a NaN from 0
    // / 0.
    QCOMPARE(paragraphSchedule(400, 380, 480), 0.2f);
    QCOMPARE(paragraphSchedule(400, 380, 380), 0.0f);
    // A total of 0 gives 0, not NaN, and so does the all-zero call. Index 9 of 10 pages, the last
    // page, gives exactly 1 whatever the other values.
    QCOMPARE(readSchedule(50, 200, 3, 10), 0.25f);
    QCOMPARE(readSchedule(50, 0, 3, 10), 0.0f);
    QCOMPARE(readSchedule(0, 0, 9, 10), 1.0f); // last page: exactly 1
    QCOMPARE(readSchedule(7, 1000, 9, 10), 1.0f);
    QCOMPARE(readSchedule(0, 0, 0, 0), 0.0f);
    // 0.5 × 11 = 5.5 is truncated to character 5. A NaN ratio gives character 0.
    QCOMPARE(characterAtRatio(0.5, 11), 5);
    QCOMPARE(characterAtRatio(std::nan(""), 11), 0);
}

void TestReadingMath::excerpts() {
    // One emoji outside the Basic Multilingual Plane takes two UTF-16 units, so the counts below
    // are in units, not characters.
    const QString pair = QString::fromUcs4(U"\U0001F600");
    QCOMPARE(textFrom(QStringLiteral("abcdef"), 2), QStringLiteral("cdef"));
    // Skipping as many units as the text holds leaves an empty string. Skipping 2 units of "a" +
    // pair + "b" starts inside the pair's count: the 'a' is 1 unit and the first half of the pair
    // is the 2nd, so the result begins at the pair.
    QCOMPARE(textFrom(QStringLiteral("abc"), 3), QString());
    QCOMPARE(textFrom(QStringLiteral("a") + pair + "b", 2), pair + "b");

    const QString fifty(50, QChar(u'字'));
    // Up to 50 units pass unchanged. At 51 the excerpt keeps 49 units plus the ellipsis, 50 in
    // all.
    QCOMPARE(shareExcerpt(fifty), fifty);
    const QString fiftyOne(51, QChar(u'字'));
    QCOMPARE(shareExcerpt(fiftyOne), QString(49, QChar(u'字')) + QStringLiteral("…"));
    // Unit 49 would be the first half of a pair: the cut keeps 48 units.
    const QString withPair = QString(48, QChar(u'a')) + pair + QString(10, QChar(u'b'));
    const QString cut = shareExcerpt(withPair);
    QCOMPARE(cut, QString(48, QChar(u'a')) + QStringLiteral("…"));
    // 47 + 2 = 49 units fit the limit of 49 exactly, so the pair is kept whole and no ellipsis is
    // added.
    QCOMPARE(cutAt(QString(47, QChar(u'a')) + pair, 49), QString(47, QChar(u'a')) + pair);
}

// w is start − pageTop, how far into page S the paragraph begins. For 0 < w < height, the layout
// is redone with a spacer of height − w and the reader lands one page later. For 1150 − 1140 = 10
// the spacer is 370 and the landing page is 4. When w is 0 or negative, or the height is 0,
// nothing is relaid and the landing page is the one given.
void TestReadingMath::switchLandings_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<double>("pageTop");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("height");
    QTest::addColumn<bool>("relayout");
    QTest::addColumn<float>("spacer");
    QTest::addColumn<int>("landing");
    QTest::newRow("10 points below the top of page S")
        << 3 << 1140.0 << 1150.0 << 380.0 << true << 370.0f << 4;
    QTest::newRow("at a page top: w = 0") << 3 << 1140.0 << 1140.0 << 380.0 << false << 0.0f << 3;
    QTest::newRow("one point above the bottom") << 0 << 0.0 << 379.0 << 380.0 << true << 1.0f << 1;
    QTest::newRow("start past the page: negative w")
        << 1 << 380.0 << 800.0 << 380.0 << false << 0.0f << 1;
    // w = 10.5, and 380 − 10.5 = 369.5 is truncated to a spacer of 369.
    QTest::newRow("fractional offset truncated")
        << 2 << 760.0 << 770.5 << 380.0 << true << 369.0f << 3;
    QTest::newRow("page height 0") << 2 << 0.0 << 10.0 << 0.0 << false << 0.0f << 2;
}

void TestReadingMath::switchLandings() {
    QFETCH(int, page);
    QFETCH(double, pageTop);
    QFETCH(double, start);
    QFETCH(double, height);
    QFETCH(bool, relayout);
    QFETCH(float, spacer);
    QFETCH(int, landing);
    const SwitchLanding r = switchLanding(page, pageTop, start, height);
    QCOMPARE(r.relayout, relayout);
    QCOMPARE(r.spacer, spacer);
    QCOMPARE(r.inChapterPage, landing);
}

void TestReadingMath::firstParagraph() {
    // The keys are page numbers written as text, and each value lists the paragraphs ending on
    // that page. A page with an empty list, or a page missing from the map, has no first
    // paragraph.
    QMap<QString, QList<int>> dict;
    dict.insert(QStringLiteral("0"), {1, 2});
    dict.insert(QStringLiteral("1"), {});
    QCOMPARE(firstParagraphOnPage(dict, 0), std::optional<int>(1));
    QCOMPARE(firstParagraphOnPage(dict, 1), std::nullopt);
    QCOMPARE(firstParagraphOnPage(dict, 2), std::nullopt);
}

void TestReadingMath::paragraphAtTheTop_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("paragraph"); // -1: none
    // Page 0 ends paragraphs 1 and 2; paragraph 3 fills pages 1 and 2 and ends on 3; page 9
    // ends 5 and page 10 ends 6 (the keys sort as text: "10" before "9").
    QTest::newRow("ends on the page") << 0 << 1;
    QTest::newRow("filled by a long paragraph") << 1 << 3;
    QTest::newRow("the long paragraph's last full page") << 2 << 3;
    QTest::newRow("where it ends") << 3 << 3;
    QTest::newRow("nearest later page, not the first key") << 4 << 5;
    QTest::newRow("after a page whose key sorts before") << 9 << 5;
    QTest::newRow("nothing from the page on") << 11 << -1;
}

// A page with no paragraph ending on it takes the first paragraph of the nearest later page that
// has one. Page 1's list is empty, so it takes key 3's paragraph, 3. Page 4 skips to key 9 and
// takes 5. Although "10" sorts before "9" as text, the nearest page is chosen by number, so page 9
// still gives 5.
void TestReadingMath::paragraphAtTheTop() {
    QFETCH(int, page);
    QFETCH(int, paragraph);
    QMap<QString, QList<int>> dict;
    dict.insert(QStringLiteral("0"), {1, 2});
    dict.insert(QStringLiteral("1"), {});
    dict.insert(QStringLiteral("3"), {3, 4});
    dict.insert(QStringLiteral("9"), {5});
    dict.insert(QStringLiteral("10"), {6});
    const auto expected = paragraph < 0 ? std::nullopt : std::optional<int>(paragraph);
    QCOMPARE(paragraphAtPageTop(dict, page), expected);
}

void TestReadingMath::turnKinds() {
    // Indices 0 to 4 map to the five kinds in order. An index past them, 7, falls back to Fade.
    QCOMPARE(turnKind(0), TurnKind::Fade);
    QCOMPARE(turnKind(1), TurnKind::PageCurl);
    QCOMPARE(turnKind(2), TurnKind::Push);
    QCOMPARE(turnKind(3), TurnKind::Reveal);
    QCOMPARE(turnKind(4), TurnKind::MoveIn);
    QCOMPARE(turnKind(7), TurnKind::Fade);
}

void TestReadingMath::keysDoWhatTheReadersInputsDo_data() {
    // The state: g the first-read guide shows, o the end-of-book card lies over the page, d the
    // drawer is open, b the bars show, t taps turn pages, s text is selected, c a control over
    // the page has the keyboard.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("action");
    using A = ZVRReadingKeys::Action;
    const int none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
    // The key, the modifiers and the action are stored as ints, so the table needs no Qt metatype
    // for the enums.
    auto row = [](const char *name, int key, int mods, const char *state, A a) {
        QTest::newRow(name) << key << mods << QString::fromLatin1(state) << int(a);
    };
    // The first-read guide goes with any key but a modifier, and nothing else happens.
    row("guide: Right", Qt::Key_Right, none, "gt", A::DismissFirstRead);
    row("guide: Escape", Qt::Key_Escape, none, "gt", A::DismissFirstRead);
    row("guide: a letter", Qt::Key_A, none, "gt", A::DismissFirstRead);
    row("guide: Control+A", Qt::Key_A, ctrl, "gt", A::DismissFirstRead);
    // A modifier alone leaves the guide up: it passes on, as tst_readingkeys shows with Shift.
    row("guide: Shift alone", Qt::Key_Shift, shift, "gt", A::PassOn);
    // Escape closes the innermost thing open.
    row("Escape: end card", Qt::Key_Escape, none, "o", A::CloseOverlay);
    row("Escape: end card, on its button", Qt::Key_Escape, none, "oc", A::CloseOverlay);
    row("Escape: drawer", Qt::Key_Escape, none, "db", A::CloseDrawer);
    row("Escape: drawer, on a control", Qt::Key_Escape, none, "dbc", A::CloseDrawer);
    row("Escape: bars", Qt::Key_Escape, none, "b", A::HideBars);
    row("Escape: selection", Qt::Key_Escape, none, "ts", A::ClearSelection);
    row("Escape: nothing open", Qt::Key_Escape, none, "t", A::ClearSelection);
    // The tap in the middle.
    row("Return: bars come", Qt::Key_Return, none, "t", A::ToggleBars);
    row("Enter: bars go", Qt::Key_Enter, none, "b", A::ToggleBars);
    // A control holding the keyboard gets Return and Space for its own press. With no flag set, or
    // on the end card's page, Return is swallowed.
    row("Return on a control: its press", Qt::Key_Return, none, "bc", A::PassOn);
    row("Return under an overlay", Qt::Key_Return, none, "", A::Swallow);
    row("Return on the end card's page", Qt::Key_Return, none, "o", A::Swallow);
    row("Return on the end card's button", Qt::Key_Return, none, "oc", A::PassOn);
    row("Menu, nothing selected", Qt::Key_Menu, none, "t", A::ToggleBars);
    row("Menu, text selected: its menu", Qt::Key_Menu, none, "ts", A::PassOn);
    // Turning, as the tap zones and swipes turn.
    row("Space", Qt::Key_Space, none, "t", A::NextPage);
    row("Shift+Space", Qt::Key_Space, shift, "t", A::PrevPage);
    row("Page Down", Qt::Key_PageDown, none, "t", A::NextPage);
    row("Page Up", Qt::Key_PageUp, none, "t", A::PrevPage);
    row("Right", Qt::Key_Right, none, "t", A::NextPage);
    row("Left", Qt::Key_Left, none, "t", A::PrevPage);
    // With the bars up, even Space is swallowed rather than turning the page or reaching it.
    row("Space with the bars: never the page's", Qt::Key_Space, none, "b", A::Swallow);
    row("Page Down under an overlay", Qt::Key_PageDown, none, "", A::Swallow);
    row("Space on a control: its press", Qt::Key_Space, none, "bc", A::PassOn);
    // Control+A selects the page shown, never the chapter beyond it, and only the bare page.
    row("Control+A: the page shown", Qt::Key_A, ctrl, "t", A::SelectPage);
    row("Control+A, text selected", Qt::Key_A, ctrl, "ts", A::SelectPage);
    row("Control+A with the bars", Qt::Key_A, ctrl, "b", A::Swallow);
    row("Control+A with the drawer", Qt::Key_A, ctrl, "db", A::Swallow);
    row("Control+A with the end card", Qt::Key_A, ctrl, "o", A::Swallow);
    row("Control+A under an overlay", Qt::Key_A, ctrl, "", A::Swallow);
    row("Control+A on a control", Qt::Key_A, ctrl, "bc", A::PassOn);
    row("a letter: the page's", Qt::Key_A, none, "t", A::PassOn);
    // No key scrolls the page: a key that turns nothing goes to a control, or nowhere.
    row("Right with the bars: nowhere", Qt::Key_Right, none, "b", A::Swallow);
    row("Left with the bars: nowhere", Qt::Key_Left, none, "b", A::Swallow);
    row("Right on a control: the control's", Qt::Key_Right, none, "bc", A::PassOn);
    row("Right with the end card", Qt::Key_Right, none, "o", A::Swallow);
    row("Left with the end card", Qt::Key_Left, none, "o", A::Swallow);
    row("Left on the end card's button", Qt::Key_Left, none, "oc", A::PassOn);
    row("Right under an overlay", Qt::Key_Right, none, "", A::Swallow);
    row("Up", Qt::Key_Up, none, "t", A::Swallow);
    row("Down with the bars", Qt::Key_Down, none, "b", A::Swallow);
    row("Down on a control", Qt::Key_Down, none, "bc", A::PassOn);
    row("Home", Qt::Key_Home, none, "t", A::Swallow);
    row("End", Qt::Key_End, none, "b", A::Swallow);
    row("Control+End", Qt::Key_End, ctrl, "t", A::Swallow);
    row("Control+Right", Qt::Key_Right, ctrl, "t", A::Swallow);
    row("Alt+Left", Qt::Key_Left, int(Qt::AltModifier), "b", A::Swallow);
    row("Control+Down on a control", Qt::Key_Down, ctrl, "bc", A::PassOn);
    // Tab: round the controls over the page while they show (the page is no stop), nowhere on
    // the bare page.
    row("Tab with the bars", Qt::Key_Tab, none, "b", A::FocusNext);
    row("Shift+Tab with the bars", Qt::Key_Backtab, shift, "b", A::FocusPrev);
    row("Tab on a control", Qt::Key_Tab, none, "bc", A::FocusNext);
    row("Shift+Tab on a control", Qt::Key_Backtab, shift, "bc", A::FocusPrev);
    row("Tab with the end card", Qt::Key_Tab, none, "o", A::FocusNext);
    row("Shift+Tab on the end card's button", Qt::Key_Backtab, shift, "oc", A::FocusPrev);
    row("Tab on the bare page", Qt::Key_Tab, none, "t", A::Swallow);
}

void TestReadingMath::keysDoWhatTheReadersInputsDo() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, state);
    QFETCH(int, action);
    ZVRReadingKeys::State s;
    // Each letter found in the state string sets its flag, and the flags mirror the legend above
    // the table.
    s.firstReadShown = state.contains(u'g');
    s.overlayShown = state.contains(u'o');
    s.drawerOpen = state.contains(u'd');
    s.barsShown = state.contains(u'b');
    s.turnsPages = state.contains(u't');
    s.selection = state.contains(u's');
    s.onControl = state.contains(u'c');
    // Both sides are compared as ints, matching the int column the action was stored in.
    QCOMPARE(int(ZVRReadingKeys::action(key, Qt::KeyboardModifiers(modifiers), s)), action);
}

// QTEST_GUILESS_MAIN creates a QCoreApplication only, since no test here builds a widget.
QTEST_GUILESS_MAIN(TestReadingMath)
#include "tst_readingmath.moc"

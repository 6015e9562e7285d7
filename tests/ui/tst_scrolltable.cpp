// The scroll view and the table view: callback order, bouncing, paging, the wheel, mouse drags
// over controls, cell reuse and the visible cell at an index path.
#include "support/TestEnvironment.h"

#include "Platform/Clock.h"
#include "Platform/ui/Button.h"
#include "Platform/ui/GestureRecognizer.h"
#include "Platform/ui/ImageView.h"
#include "Platform/ui/Label.h"
#include "Platform/ui/TableView.h"
#include "Platform/ui/Window.h"

#include <QTest>

using namespace platform::ui;
using platform::Clock;
using platform::ManualClock;

namespace {
class Recorder : public TableViewDataSource, public TableViewDelegate {
public:
    QStringList log;
    // Brace initialisation makes a list with one entry, 30, so the default data source has one
    // section of 30 rows rather than 30 sections.
    QList<int> rows{30};
    // Counts only cells built because dequeueReusableCellWithIdentifier returned nothing, so the
    // tests can compare it before and after scrolling to see whether cells were reused.
    int made = 0;
    QList<IndexPath> selected;
    // A test clears this to check that cells without an identifier are deleted instead of queued.
    QString identifier = QStringLiteral("row");

    void scrollViewDidScroll(ScrollView *) override { log << "didScroll"; }
    void scrollViewWillBeginDragging(ScrollView *) override { log << "willBeginDragging"; }
    void scrollViewDidEndDragging(ScrollView *, bool decelerate) override {
        log << (decelerate ? "didEndDragging(decelerate)" : "didEndDragging");
    }
    void scrollViewWillBeginDecelerating(ScrollView *) override { log << "willBeginDecelerating"; }
    void scrollViewDidEndDecelerating(ScrollView *) override { log << "didEndDecelerating"; }
    void scrollViewDidEndScrollingAnimation(ScrollView *) override {
        log << "didEndScrollingAnimation";
    }

    // There is one section per entry in rows, so {1, 4} gives two sections holding 1 and 4 rows.
    int numberOfSectionsInTableView(TableView *) override { return int(rows.size()); }
    // QList::value returns 0 for a section past the end, so a table asking about a missing section
    // gets no rows rather than an out-of-range read.
    int numberOfRowsInSection(TableView *, int section) override { return rows.value(section); }
    TableViewCell *cellForRowAtIndexPath(TableView *tv, const IndexPath &ip) override {
        // A cell is taken from the table's reuse queue first and built only when none is waiting,
        // which is what makes made a measure of reuse.
        TableViewCell *cell = tv->dequeueReusableCellWithIdentifier(identifier);
        if (!cell) {
            cell = new TableViewCell(identifier);
            ++made;
        }
        // A cell is relabelled as "section-row" every time it is handed out, so a reused cell
        // shows its new index path; row 12 of section 0 reads "0-12".
        cell->textLabel()->setText(QString("%1-%2").arg(ip.section).arg(ip.row));
        return cell;
    }
    void didSelectRowAtIndexPath(TableView *, const IndexPath &ip) override { selected << ip; }
};

// Collapses each run of consecutive "didScroll" entries into one, since how many scroll callbacks
// a drag produces depends on its steps; other entries are kept even when repeated, so
// ["didScroll", "didScroll", "x", "didScroll"] becomes ["didScroll", "x", "didScroll"].
QStringList compress(const QStringList &log) {
    QStringList out;
    for (const QString &s : log)
        if (out.isEmpty() || out.last() != s || s != "didScroll")
            out << s;
    return out;
}
} // namespace

class TestScrollTable : public QObject {
    Q_OBJECT
private slots:
    // Each test gets a fresh environment, and cleanup destroys it before the next test starts.
    void init() { m_env = std::make_unique<zvrtest::TestEnvironment>(); }
    void cleanup() {
        m_env.reset();
        // A failing QCOMPARE returns early and skips a test's own reset, so the clock is cleared
        // here to keep a ManualClock from a finished test's stack from staying current.
        Clock::setCurrent(nullptr);
    }

    // The content is 1000 tall in a 400-tall view, so the largest offset is 600; a negative
    // translation moves the content up and raises the offset.
    void scriptedDragCallbackOrder_data() {
        QTest::addColumn<QPointF>("translation");
        QTest::addColumn<QPointF>("velocity");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QPointF>("offset");
        QTest::newRow("drag and stop")
            << QPointF(0, -100) << QPointF()
            << QStringList{"willBeginDragging", "didScroll", "didEndDragging"} << QPointF(0, 100);
        QTest::newRow("fling")
            << QPointF(0, -100) << QPointF(0, -1000)
            << QStringList{"willBeginDragging",     "didScroll", "didEndDragging(decelerate)",
                           "willBeginDecelerating", "didScroll", "didEndDecelerating"}
            << QPointF(0, 450);
        // A 700-point drag would reach offset 700, which is past the 600 limit; even with no
        // release speed it is reported as decelerating while it settles back to 600.
        QTest::newRow("past the end bounces back")
            << QPointF(0, -700) << QPointF()
            << QStringList{"willBeginDragging",     "didScroll", "didEndDragging(decelerate)",
                           "willBeginDecelerating", "didScroll", "didEndDecelerating"}
            << QPointF(0, 600);
        // Pulling down by 80 gives offset -80, above the top; it springs back to 0 through the
        // same decelerating callbacks.
        QTest::newRow("past the top bounces back")
            << QPointF(0, 80) << QPointF()
            << QStringList{"willBeginDragging",     "didScroll", "didEndDragging(decelerate)",
                           "willBeginDecelerating", "didScroll", "didEndDecelerating"}
            << QPointF(0, 0);
    }
    void scriptedDragCallbackOrder() {
        QFETCH(QPointF, translation);
        QFETCH(QPointF, velocity);
        QFETCH(QStringList, expected);
        QFETCH(QPointF, offset);
        Recorder rec;
        ScrollView sv(QRectF(0, 0, 320, 400));
        sv.setContentSize(QSizeF(320, 1000));
        sv.setDelegate(&rec);
        sv.scriptedDragBy(translation, 4, velocity);
        // The log already ends with didEndDecelerating when scriptedDragBy returns, so the whole
        // settle happens inside that call and no event loop is needed.
        QCOMPARE(compress(rec.log), expected);
        QCOMPARE(sv.contentOffset(), offset);
        QVERIFY(!sv.isDragging());
        QVERIFY(!sv.isDecelerating());
    }

    // The edge is the 600 maximum; the first point reaches it exactly, and the second goes 52
    // further, which is seen as 600 + 52 / 2 = 626 in the second didScroll.
    void rubberBandHalvesThePullPastTheEdge() {
        ScrollView sv(QRectF(0, 0, 320, 400));
        sv.setContentSize(QSizeF(320, 1000));
        QList<QPointF> seen;
        // This delegate records the offset at every didScroll so the value after a given drag step
        // can be checked.
        struct D : ScrollViewDelegate {
            QList<QPointF> *seen;
            void scrollViewDidScroll(ScrollView *s) override { seen->append(s->contentOffset()); }
        } d;
        d.seen = &seen;
        sv.setDelegate(&d);
        sv.scriptedDrag({QPointF(0, -600), QPointF(0, -652)});
        QCOMPARE(seen.value(1), QPointF(0, 626)); // 52 points of finger past the end -> 26
        // With bouncing turned off, a further pull of 100 past the end stays clamped at the 600
        // maximum.
        sv.setBounces(false);
        seen.clear();
        sv.scriptedDrag({QPointF(0, -100)});
        QCOMPARE(sv.contentOffset(), QPointF(0, 600));
    }

    void animatedOffsetEndsWithScrollingAnimation() {
        Recorder rec;
        ScrollView sv(QRectF(0, 0, 320, 400));
        sv.setContentSize(QSizeF(320, 1000));
        sv.setDelegate(&rec);
        sv.setContentOffset(QPointF(0, 200), true);
        // The animated move may scroll several times, hence compress; it must finish with
        // didEndScrollingAnimation.
        QCOMPARE(compress(rec.log), QStringList({"didScroll", "didEndScrollingAnimation"}));
        rec.log.clear();
        sv.setContentOffset(QPointF(0, 100), false);
        // A move without animation reports one didScroll and no animation end.
        QCOMPARE(rec.log, QStringList({"didScroll"}));
    }

    // Pages are 320 wide, so half a page is 160: a 100 drag falls back to page 0, a 170 drag goes
    // on to page 1, a 40 flick at speed 600 still reaches the next page, and a flick back from
    // page 0 stays there.
    void pagingSettlesOnAPage_data() {
        QTest::addColumn<qreal>("drag");
        QTest::addColumn<qreal>("velocity");
        QTest::addColumn<qreal>("page");
        QTest::newRow("short drag back") << -100.0 << 0.0 << 0.0;
        QTest::newRow("past half") << -170.0 << 0.0 << 1.0;
        QTest::newRow("quick flick") << -40.0 << -600.0 << 1.0;
        QTest::newRow("flick back") << 40.0 << 600.0 << 0.0;
    }
    void pagingSettlesOnAPage() {
        QFETCH(qreal, drag);
        QFETCH(qreal, velocity);
        QFETCH(qreal, page);
        ScrollView sv(QRectF(0, 0, 320, 100));
        sv.setPagingEnabled(true);
        sv.setContentSize(QSizeF(320 * 5, 100));
        sv.scriptedDragBy(QPointF(drag, 0), 4, QPointF(velocity, 0));
        QCOMPARE(sv.contentOffset(), QPointF(320 * page, 0));
    }

    void mouseDragOverAButtonScrollsAndDoesNotClick() {
        // With a manual clock no time passes, so the release speed is zero and the drag ends with
        // plain didEndDragging, not the decelerate form.
        ManualClock clock; // no time passes: the release has no speed
        Clock::setCurrent(&clock);
        Window window;
        window.show();
        Recorder rec;
        auto *sv = new ScrollView(QRectF(0, 0, 320, 400), &window);
        sv->setContentSize(QSizeF(320, 1000));
        sv->setDelegate(&rec);
        auto *button = new Button(QRectF(10, 100, 200, 60));
        sv->addContentSubview(button);
        int clicks = 0;
        connect(button, &Button::touchUpInside, [&]() { ++clicks; });
        // The button is at (10, 100) in the content; the finger goes from y 130 to y 80 on the
        // screen (positions relative to the scroll view, which stays where it is).
        QTest::mousePress(button, Qt::LeftButton, {}, QPoint(20, 30));
        // The moves go to the scroll view, not the button, because they are given in the scroll
        // view's coordinates. The press at (20, 30) on the button is (30, 130) there, and rising
        // to y 80 is a 50-point drag.
        QTest::mouseMove(sv, QPoint(30, 120));
        QTest::mouseMove(sv, QPoint(30, 100));
        QTest::mouseMove(sv, QPoint(30, 80));
        QTest::mouseRelease(sv, Qt::LeftButton, {}, QPoint(30, 80));
        // Once the movement became a scroll, releasing over the button does not count as
        // touchUpInside.
        QCOMPARE(clicks, 0);
        QCOMPARE(sv->contentOffset(), QPointF(0, 50));
        QCOMPARE(rec.log.first(), QString("willBeginDragging"));
        QVERIFY(rec.log.contains("didEndDragging"));
        // A still press and release is the button's.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, 30));
        // mouseClick aims at the button's own coordinates, so it still hits the button although
        // the content has moved 50 up.
        QCOMPARE(clicks, 1);
    }

    void wheelScrollsAndEndsLikeADrag() {
        ManualClock clock;
        Clock::setCurrent(&clock);
        Window window;
        window.show();
        Recorder rec;
        auto *sv = new ScrollView(QRectF(0, 0, 320, 400), &window);
        sv->setContentSize(QSizeF(320, 1000));
        sv->setDelegate(&rec);
        // One wheel notch down (angle delta -120) moves the offset by 40 and starts a drag at
        // once.
        QWheelEvent wheel(QPointF(100, 100), sv->mapToGlobal(QPointF(100, 100)), QPoint(),
                          QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(sv, &wheel);
        QCOMPARE(sv->contentOffset(), QPointF(0, 40));
        QCOMPARE(rec.log, QStringList({"willBeginDragging", "didScroll"}));
        // The drag ends only when the clock moves on with no further wheel input; advancing 150 ms
        // is enough to get didEndDragging.
        clock.advance(150);
        QCOMPARE(rec.log.last(), QString("didEndDragging"));
        Clock::setCurrent(nullptr);
    }

    void visibleCellOrNone() {
        Recorder rec;
        rec.rows = {30};
        TableView tv(QRectF(0, 0, 320, 440));
        tv.setDataSource(&rec);
        tv.setDelegate(&rec);
        tv.reloadData();
        // A 440-tall view with 44-point rows shows exactly rows 0 to 9, so row 10 and the missing
        // section 1 both give nullptr.
        QCOMPARE(tv.visibleCells().size(), 10);
        QVERIFY(tv.cellForRowAtIndexPath(IndexPath::forRow(9, 0)));
        QCOMPARE(tv.cellForRowAtIndexPath(IndexPath::forRow(10, 0)), nullptr);
        QCOMPARE(tv.cellForRowAtIndexPath(IndexPath::forRow(0, 1)), nullptr);
        QCOMPARE(tv.contentSize(), QSizeF(320, 30 * 44));
        const int madeAtStart = rec.made;
        // Scrolling a page down reuses the cells that left the screen.
        tv.setContentOffset(QPointF(0, 440));
        QCOMPARE(tv.cellForRowAtIndexPath(IndexPath::forRow(0, 0)), nullptr);
        TableViewCell *c = tv.cellForRowAtIndexPath(IndexPath::forRow(12, 0));
        QVERIFY(c);
        QCOMPARE(c->textLabel()->text(), QString("0-12"));
        QCOMPARE(tv.indexPathForCell(c), IndexPath::forRow(12, 0));
        QVERIFY(rec.made <= madeAtStart + 1);
        // After a reload the table shows what the data source says now.
        rec.rows = {3};
        tv.reloadData();
        QCOMPARE(tv.visibleCells().size(), 0); // offset 440 is past the three rows
        tv.setContentOffset(QPointF(0, 0));
        QCOMPARE(tv.visibleCells().size(), 3);
    }

    // With an empty identifier nothing goes into the reuse queue. A cell that leaves the screen is
    // deleted later, which is why deferred deletes are flushed before the QPointer is checked.
    void cellsWithoutIdentifierAreNotReused() {
        Recorder rec;
        rec.identifier.clear();
        // At 88 tall two rows are visible, and offset 200 moves row 0 fully off screen.
        TableView tv(QRectF(0, 0, 320, 88));
        tv.setDataSource(&rec);
        tv.reloadData();
        QPointer<TableViewCell> first = tv.cellForRowAtIndexPath(IndexPath::forRow(0, 0));
        tv.setContentOffset(QPointF(0, 200));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(first.isNull());
        QCOMPARE(tv.dequeueReusableCellWithIdentifier(QString()), nullptr);
    }

    void reusedCellCancelsItsPictureLoad() {
        // The cell is never given to the table, so the test owns it and deletes it at the end.
        TableView tv(QRectF(0, 0, 320, 44));
        auto *cell = new TableViewCell("c");
        auto *iv = new ImageView(cell->contentView());
        iv->setImageWithURL(QUrl("http://127.0.0.1:9/cover.png"), Image::named("defaultCover"));
        QVERIFY(iv->isLoading());
        // Preparing the cell for reuse must stop the load started by any image view inside its
        // content view.
        cell->prepareForReuse();
        QVERIFY(!iv->isLoading());
        // No placeholder is passed this time, so when the URL is not fetched the image is left
        // empty.
        iv->setImageWithURL(QUrl("file:///etc/passwd"));
        QVERIFY(!iv->isLoading()); // only http and https are fetched
        QVERIFY(iv->image().isNull());
        delete cell;
    }

    void sectionsHeadersAndTableHeader() {
        // Only section 1 has a title, and section 0 gets no header space: row (0, 0) starts right
        // under the 44-point table header.
        struct Src : Recorder {
            QString titleForHeaderInSection(TableView *, int s) override {
                return s == 1 ? QString("B") : QString();
            }
            qreal heightForRowAtIndexPath(TableView *, const IndexPath &ip) override {
                return ip.section == 0 ? 150 : 160;
            }
        } rec;
        rec.rows = {1, 4};
        TableView tv(QRectF(0, 0, 320, 504));
        tv.setDataSource(&rec);
        tv.setDelegate(&rec);
        auto *header = new View(QRectF(0, 0, 320, 44));
        tv.setTableHeaderView(header);
        auto *footer = new View(QRectF(0, 0, 320, 40));
        tv.setTableFooterView(footer);
        tv.reloadData();
        QCOMPARE(tv.numberOfSections(), 2);
        // Going down the page: the table header takes 0 to 44, the section 0 row 44 to 194, the
        // section 1 header 194 to 216 (22 tall), and the first section 1 row starts at 216.
        QCOMPARE(tv.rectForRowAtIndexPath(IndexPath::forRow(0, 0)), QRectF(0, 44, 320, 150));
        QCOMPARE(tv.rectForHeaderInSection(1), QRectF(0, 194, 320, 22));
        QCOMPARE(tv.rectForRowAtIndexPath(IndexPath::forRow(0, 1)), QRectF(0, 216, 320, 160));
        // The total is 44 + 150 + 22 + 640 + 40 = 896, and the footer starts at 856, just after
        // the last row.
        QCOMPARE(tv.contentSize().height(), 44 + 150 + 22 + 4 * 160 + 40.0);
        QCOMPARE(frame(footer).top(), 44 + 150 + 22 + 4 * 160.0);
        QCOMPARE(tv.indexPathForRowAtPoint(QPointF(5, 217)), IndexPath::forRow(0, 1));
        // y 200 lies in the section 1 header, not in a row, so no index path is found.
        QVERIFY(!tv.indexPathForRowAtPoint(QPointF(5, 200)).isValid());
    }

    void clickSelectsRowButNotThroughAButton() {
        Window window;
        window.show();
        Recorder rec;
        rec.rows = {5};
        auto *tv = new TableView(QRectF(0, 0, 320, 440), &window);
        tv->setDataSource(&rec);
        tv->setDelegate(&rec);
        tv->reloadData();
        TableViewCell *cell = tv->cellForRowAtIndexPath(IndexPath::forRow(2, 0));
        // A click in the body of row 2's cell selects it and tells the delegate once.
        QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(100, 20));
        QCOMPARE(rec.selected, QList<IndexPath>{IndexPath::forRow(2, 0)});
        QCOMPARE(tv->indexPathForSelectedRow(), IndexPath::forRow(2, 0));
        // The button sits inside the cell's content view. Its click must reach the button and must
        // not select the row a second time.
        auto *b = new Button(QRectF(250, 5, 60, 30), cell->contentView());
        int clicks = 0;
        connect(b, &Button::touchUpInside, [&]() { ++clicks; });
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(clicks, 1);
        QCOMPARE(rec.selected.size(), 1);
    }

    void recognisersFromMouseEvents() {
        ManualClock clock;
        Clock::setCurrent(&clock);
        Window window;
        window.show();
        auto *view = new View(QRectF(0, 0, 320, 400), &window);
        QStringList got;
        // The tap fires on a still click, and is not reported when the press is long or moves.
        new TapGestureRecognizer(view, [&](GestureRecognizer *) { got << "tap"; });
        auto *lp = new LongPressGestureRecognizer(view, [&](GestureRecognizer *g) {
            got << (g->state() == GestureRecognizer::State::Began ? "press-began" : "press-end");
        });
        // The duration is in seconds, while clock.advance takes milliseconds, so the long press
        // begins exactly at 600.
        lp->setMinimumPressDuration(0.6);
        auto *swipe = new SwipeGestureRecognizer(
            view,
            [&](GestureRecognizer *g) {
                got << QString("swipe%1").arg(
                    static_cast<SwipeGestureRecognizer *>(g)->recognizedDirection());
            },
            SwipeGestureRecognizer::Left | SwipeGestureRecognizer::Right);
        Q_UNUSED(swipe);
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(100, 100));
        QCOMPARE(got, QStringList({"tap"}));
        got.clear();
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(100, 100));
        // The long press begins from the clock alone, with no mouse event, once 600 ms have passed
        // with the button still held.
        clock.advance(599);
        QVERIFY(got.isEmpty());
        clock.advance(1);
        QCOMPARE(got, QStringList({"press-began"}));
        // Any callback in a state other than Began is logged as "press-end", and here that
        // callback comes on release.
        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(100, 100));
        QCOMPARE(got, QStringList({"press-began", "press-end"}));
        got.clear();
        // A 100-point move to the left with 4 points of vertical drift is a swipe; the expected
        // text carries the direction value as formatted by %1.
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(200, 100));
        QTest::mouseMove(view, QPoint(150, 102));
        QTest::mouseMove(view, QPoint(100, 104));
        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(100, 104));
        QCOMPARE(got, QStringList({"swipe2"}));
        got.clear();
        // Upwards is not a direction it answers; too short is no swipe.
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(100, 300));
        QTest::mouseMove(view, QPoint(100, 200));
        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(100, 200));
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(100, 300));
        QTest::mouseMove(view, QPoint(130, 300));
        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(130, 300));
        QVERIFY(got.isEmpty());
        Clock::setCurrent(nullptr);
    }

private:
    // Created in init and destroyed in cleanup, so each test runs in its own environment.
    std::unique_ptr<zvrtest::TestEnvironment> m_env;
};

QTEST_MAIN(TestScrollTable)
#include "tst_scrolltable.moc"

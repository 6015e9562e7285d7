/*
 * Qt Test suite for the reading view (ZVRWebView) and its touch bridge. The first two tests drive
 * platform::TouchBridge on its own, with a manual clock and scripted press steps. The rest run on
 * a real web page shown by one shared ZVRWebView that initTestCase builds once in a 320x568 host,
 * next to a temporary OEBPS folder whose stylesheet lays each page out as 320px columns 468px
 * tall. Because that view is shared, each test sets the page, chapter, chapter index and language
 * it needs, and some clear them again at the end. Results are read from RecordingDelegate
 * callbacks, Recorder notifications, QSignalSpy and scripts run in the page through
 * runJson/runScript.
 */
#include "Models/Layout/ZVRChapter.h"
#include "Models/ZVRBook.h"
#include "Models/ZVRNote.h"
#include "Models/ZVRPage.h"
#include "Models/ZVRParagraph.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Platform/ui/AlertCenter.h"
#include "Utils/ZVRDBAction.h"
#include "Views/Reading/ZVRWebView.h"
#include "support/NoteFixtures.h"
#include "support/TestEnvironment.h"
#include "support/WebTestUtil.h"

#include "Platform/Clock.h"
#include "Platform/ui/EditMenu.h"
#include "Platform/web/TouchBridge.h"
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <QTest>
#include <QTimer>

using namespace zvrtest;
using NoteList = ZVRWebView::NoteList;

namespace {

// Keeps every callback the view makes on its delegate so tests can compare exact arguments; tests
// zero or clear the fields before the step they check.
struct RecordingDelegate : ZVRWebRefreshDelegate {
    int refreshed = 0;
    QList<QList<int>> taps;
    QList<QPointF> reverts;
    void refreshFinished() override { ++refreshed; }
    // Each tap is stored as {id, left, top}, so a whole call compares against a QList<int> in one
    // QCOMPARE.
    void tapSpan(int id, int left, int top) override { taps << QList<int>{id, left, top}; }
    void revertTapGesture(const QPointF &p) override { reverts << p; }
};

// Records the notifications of the page view, in order.
struct Recorder : QObject {
    // names and posts grow together, so index i of both describes the same notification.
    QStringList names;
    QList<platform::Notification> posts;
    // Each listed name gets its own observer appending to both lists, so the order of posts is
    // kept across different names.
    void watch(const QStringList &list) {
        for (const QString &name : list)
            platform::NotificationCenter::defaultCenter().addObserver(
                this, name, [this](const platform::Notification &n) {
                    names << n.name;
                    posts << n;
                });
    }
    // Empties both lists together so their indices stay paired; tests call it just before the
    // action whose posts they check.
    void clear() {
        names.clear();
        posts.clear();
    }
};

// Written as the book's stylesheet.css: one column is 320px wide and 468px high with no gap, the
// size of the view, so scrollX = n*320 shows page n; paragraph lines are 25px high.
const char kCss[] = "html{height:468px;-webkit-column-width:320px;-webkit-column-gap:0}"
                    "body{margin:0}p{margin:0;font-size:18px;line-height:25px}";

} // namespace

// Lets the menuRequested spy's argument be read back as a QList<MenuItem> through value<>().
Q_DECLARE_METATYPE(QList<ZVRWebView::MenuItem>)

class TestZVRWebView : public QObject {
    Q_OBJECT
private slots:
    // A tap that waits out the double-click time while the page view starts loading another
    // page (a turn whose page loads only after the other edition's chapter is measured) is
    // still told when it lies beside the notes; a tap on a note names a span of the page that
    // goes, and is dropped.
    void waitingTapOutlivesALoad_data() {
        // onNote says whether the press lands on note span 5; told is the list of bridge messages
        // expected once the wait is over.
        QTest::addColumn<bool>("onNote");
        QTest::addColumn<QStringList>("told");
        QTest::newRow("beside the notes") << false << QStringList{"tapother://tapother"};
        QTest::newRow("on a note") << true << QStringList{};
    }
    void waitingTapOutlivesALoad() {
        QFETCH(bool, onNote);
        QFETCH(QStringList, told);
        // With the manual clock installed, the tap's wait only moves when the test calls advance,
        // so the reset can fall exactly inside it.
        platform::ManualClock clock;
        platform::Clock::setCurrent(&clock);
        platform::TouchBridge bridge;
        // The 100 ms before the reset plus the 300 ms after it add up to exactly this delay, so
        // the pending tap comes due at the second advance.
        bridge.setTapDelay(400);
        QStringList messages;
        // touchstart messages are dropped from the record so only what the bridge says of the tap
        // itself is compared.
        connect(&bridge, &platform::TouchBridge::message, &bridge, [&messages](const QString &m) {
            if (!m.startsWith(QLatin1String("touchstart")))
                messages << m;
        });
        QVariantMap down;
        if (onNote)
            down = {{"span", true}, {"id", "5"}, {"x", 10}, {"y", 20}, {"height", 18}};
        bridge.pointer(QStringLiteral("down"), down);
        // An up with no selection and no movement makes a tap, which then waits for a possible
        // second click.
        bridge.pointer(QStringLiteral("up"), {{"selection", false}, {"dx", 0}, {"dy", 0}});
        QVERIFY(bridge.tapPending());
        clock.advance(100);
        bridge.reset(); // a new page begins to load
        clock.advance(300);
        QCOMPARE(messages, told);
        QVERIFY(!bridge.tapPending());
        platform::Clock::setCurrent(nullptr);
    }
    // A press the page cannot tell about is the program's: one made while the page could not
    // hear it, or one whose page went before it told its end. What the page still says of it
    // is dropped, and a tap released before its page went is told as cut off. Steps: "press"
    // (the page hears it) or "press-unheard", "down" and "up" (the page's reports), "release"
    // (the button up, the program saw a tap), "reset" (the next page starts loading).
    void pressesThePageCannotTell_data() {
        // steps drive the bridge in order; told lists the expected messages; cutOff counts the
        // tapCutOff signals expected; programTells is the expected programTellsPress() after the
        // last step.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("told");
        QTest::addColumn<int>("cutOff");
        QTest::addColumn<bool>("programTells");
        // The single message a tap that is told gives.
        const QStringList tap{"tapother://tapother"};
        QTest::newRow("heard and told")
            << QStringList{"press", "down", "release", "up"} << tap << 0 << false;
        QTest::newRow("told, then the next page")
            << QStringList{"press", "down", "release", "up", "reset"} << tap << 0 << false;
        QTest::newRow("unheard") << QStringList{"press-unheard", "down", "release", "up"}
                                 << QStringList{} << 0 << true;
        // The unheard press is released before the page says anything; the heard press that
        // follows is told as usual.
        QTest::newRow("unheard, its start lost")
            << QStringList{"press-unheard", "release", "press", "down", "release", "up"} << tap << 0
            << false;
        // The reset falls between the program's release and the page's "up", so the page's late
        // "up" is dropped and the tap counts as cut off once.
        QTest::newRow("its end cut off, released")
            << QStringList{"press", "down", "release", "reset", "up"} << QStringList{} << 1 << true;
        QTest::newRow("its start cut off, released")
            << QStringList{"press", "release", "reset", "down", "up"} << QStringList{} << 1 << true;
        // The page goes while the button is still held: nothing is told, and no cut-off tap is
        // counted since no tap was released before the reset.
        QTest::newRow("cut off, still held")
            << QStringList{"press", "down", "reset", "up", "release"} << QStringList{} << 0 << true;
        // After a press cut off by a reset, the next press the page hears is told normally.
        QTest::newRow("cut off, then the next press heard")
            << QStringList{"press", "down", "reset", "release", "press", "down", "release", "up"}
            << tap << 0 << false;
    }
    void pressesThePageCannotTell() {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, told);
        QFETCH(int, cutOff);
        QFETCH(bool, programTells);
        platform::TouchBridge bridge;
        QStringList messages;
        connect(&bridge, &platform::TouchBridge::message, &bridge, [&messages](const QString &m) {
            if (!m.startsWith(QLatin1String("touchstart")))
                messages << m;
        });
        int cutOffs = 0;
        connect(&bridge, &platform::TouchBridge::tapCutOff, &bridge, [&cutOffs] { ++cutOffs; });
        for (const QString &step : steps) {
            // buttonPressed gets true only for "press"; "press-unheard" gives false, a press the
            // page could not hear.
            if (step == QLatin1String("press") || step == QLatin1String("press-unheard")) {
                bridge.buttonPressed(step == QLatin1String("press"));
            } else if (step == QLatin1String("release")) {
                // A release step stands for both the button going up and the program seeing a tap,
                // so it calls both methods.
                bridge.buttonReleased();
                bridge.tapReleased();
            } else if (step == QLatin1String("reset")) {
                bridge.reset();
            } else {
                // Any other step is a page report named by the step; only "up" carries the
                // no-selection, no-movement payload, "down" sends an empty map (a press beside the
                // notes).
                bridge.pointer(step, step == QLatin1String("up")
                                         ? QVariantMap{{"selection", false}, {"dx", 0}, {"dy", 0}}
                                         : QVariantMap{});
            }
        }
        QCOMPARE(messages, told);
        QCOMPARE(cutOffs, cutOff);
        // Whether the program, not the page, is left to tell the press.
        QCOMPARE(bridge.programTellsPress(), programTells);
    }
    // ---- on the engine ----
    void initTestCase() {
        // Created first and reset last, in cleanupTestCase.
        m_env = std::make_unique<TestEnvironment>();
        ZVRDBAction::sharedDBAction().startMergeData();
        m_book = std::make_unique<QTemporaryDir>();
        // Every page is loaded with base() pointing at this folder, so the relative stylesheet.css
        // link finds kCss.
        QDir().mkpath(m_book->filePath("1/UnzippedEnglishEpub/OEBPS"));
        QFile css(oebps() + "/stylesheet.css");
        QVERIFY(css.open(QIODevice::WriteOnly));
        css.write(kCss);
        css.close();
        // The host is 320x568 and the view 320x468, the same size as one CSS column, so one column
        // fills the view.
        m_host = std::make_unique<QWidget>();
        m_host->resize(320, 568);
        m_view = new ZVRWebView(m_host.get());
        m_view->setGeometry(0, 50, 320, 468);
        // m_delegate is a member of the test object, so it lives longer than the view, which goes
        // with m_host in cleanupTestCase.
        m_view->setMyDelegate(&m_delegate);
        auto book = std::make_shared<ZVRBook>();
        // 555 is the bookID that created notes carry (checked in noteIsCreatedFromTheSelection)
        // and the book id stored notes are queried by.
        book->bookServerId = 555;
        m_view->setReadingBook(book);
        // Only these names are recorded; tests compare m_recorder.names against them.
        m_recorder.watch({"HoldPage", "ContinueToPage", "gotoNoteView", "gotoShareView",
                          "findExplanation", "gotoSearchView"});
        // Stored as a string; a created note reports accountID as the number 42.
        platform::UserDefaults::standard().setObject("accountID", "42");
    }
    void cleanupTestCase() {
        // The host and, as its child, the view go before the test environment, the reverse of the
        // order they were built in.
        m_host.reset();
        m_env.reset();
    }

    void menuFollowsTheEdition() {
        // Language 1 gives four items; language 2 (below) puts "查词" first, five items in all.
        m_view->setLangType(1);
        m_view->showSelectMenuController();
        QStringList titles;
        for (const auto &i : m_view->menuItems())
            titles << i.title;
        QCOMPARE(titles, (QStringList{"分享", "搜索", "笔记", "删除"}));
        m_view->setLangType(2);
        m_view->showSelectMenuController();
        QCOMPARE(m_view->menuItems().first().title, QString("查词"));
        QCOMPARE(m_view->menuItems().size(), 5);
        // Without a note span pressed and without a note-able selection, only the first three.
        titles.clear();
        for (const auto &i : m_view->visibleMenuItems())
            titles << i.title;
        QCOMPARE(titles, (QStringList{"查词", "分享", "搜索"}));
        // No note span has been pressed here, so neither note action is offered.
        QVERIFY(!m_view->canPerformAction(ZVRWebView::MenuAction::DeleteNote));
        QVERIFY(!m_view->canPerformAction(ZVRWebView::MenuAction::EditNote));
    }

    void pageIsSetUpAfterEveryLoad() {
        auto page = std::make_shared<ZVRPage>();
        page->chapterId = 2;
        page->pageId = 1;
        // The page's offsets; after the load the check below finds window.scrollX at 320, one
        // column in.
        page->pageOffset = 320;
        page->pageOffsetH = 468;
        m_view->setPage(page);
        // The change index 2 matches page->chapterId 2, so the set-up puts a spacer with id "aaa"
        // first in the body whose height is this offset, 100.5px.
        m_view->setChangeChapterIndex(2);
        m_view->setChangeChapterOffset(100.5f);
        m_recorder.clear();
        m_delegate.refreshed = 0;
        // pageReady is what marks the end of the view's set-up after the load.
        QSignalSpy ready(m_view, &ZVRWebView::pageReady);
        loadLongChapter();
        QTRY_COMPARE(ready.size(), 1);
        // Both notifications come once per load, HoldPage first, along with exactly one
        // refreshFinished.
        QCOMPARE(m_recorder.names, (QStringList{"HoldPage", "ContinueToPage"}));
        QCOMPARE(m_delegate.refreshed, 1);
        QVERIFY(!m_view->fakeView()->isVisible());
        const QJsonObject r =
            runJson(*m_view, "var f=document.body.firstElementChild;"
                             "return {bg: getComputedStyle(document.body).backgroundColor,"
                             " fg: getComputedStyle(document.body).color, id: f.id,"
                             " h: f.getBoundingClientRect().height, x: window.scrollX};")
                .toObject();
        QCOMPARE(r.value("bg").toString(), QString("rgb(246, 242, 230)"));
        QCOMPARE(r.value("fg").toString(), QString("rgb(0, 0, 0)"));
        QCOMPARE(r.value("id").toString(), QString("aaa"));
        QCOMPARE(r.value("h").toDouble(), 100.5); // the spacer's height took effect ("px")
        QCOMPARE(r.value("x").toInt(), 320);

        // Night mode, another chapter: no spacer.
        platform::UserDefaults::standard().setObject("nightMode", true);
        // chapterId 3 no longer matches the change index 2, so no spacer goes in and paragraph "1"
        // comes first.
        page->chapterId = 3;
        loadLongChapter();
        QTRY_COMPARE(ready.size(), 2);
        const QJsonObject n =
            runJson(*m_view, "return {bg: getComputedStyle(document.body).backgroundColor,"
                             " id: document.body.firstElementChild.id};")
                .toObject();
        QCOMPARE(n.value("bg").toString(), QString("rgb(38, 38, 38)"));
        QCOMPARE(n.value("id").toString(), QString("1"));
        // The view's fake view takes the same night colour as the page.
        QCOMPARE(m_view->fakeView()->palette().color(QPalette::Window), QColor(38, 38, 38));
        platform::UserDefaults::standard().setObject("nightMode", false);
    }

    // Control+A selects the text of the page shown: every paragraph shown whole is in it, none
    // of the chapter's paragraphs on other pages, and it starts and ends on the page.
    void selectingAllTakesOnlyThePageShown_data() {
        // The column to scroll to; -1 stands for the last one.
        QTest::addColumn<int>("column");
        QTest::newRow("first page") << 0;
        QTest::newRow("a page inside") << 1;
        QTest::newRow("last page") << -1;
    }
    void selectingAllTakesOnlyThePageShown() {
        QFETCH(int, column);
        // -1 matches no chapterId, so no spacer shifts the columns.
        m_view->setChangeChapterIndex(-1);
        auto page = std::make_shared<ZVRPage>();
        page->chapterId = 7;
        m_view->setPage(page);
        QVERIFY(loadAndWaitReady(longChapterHtml()));
        // Columns counted from the page's scroll width; at least three are needed so the middle
        // row has pages before and after it.
        const int pages =
            runScript(*m_view, "Math.round(document.documentElement.scrollWidth / 320)").toInt();
        QVERIFY(pages >= 3);
        const int shown = column < 0 ? pages - 1 : column;
        // The trailing "1" gives the script a value to return.
        runScript(*m_view, QStringLiteral("window.scroll(%1, 0); 1").arg(shown * 320));
        m_view->selectShownText();
        // Sorts paragraphs by how many of their client rects overlap the view: none goes to away,
        // all to whole; paragraphs shown only in part go to neither list and are not checked.
        const QJsonObject r = runJson(*m_view, R"JS(
            var s = window.getSelection(), whole = [], away = [];
            document.querySelectorAll('p').forEach(function (p) {
              var rs = p.getClientRects(), on = 0;
              for (var i = 0; i < rs.length; ++i)
                if (rs[i].right > 0 && rs[i].left < innerWidth) ++on;
              if (on === 0) away.push(p.textContent);
              else if (on === rs.length) whole.push(p.textContent);
            });
            var range = s.rangeCount ? s.getRangeAt(0) : null;
            var first = range ? range.getClientRects()[0] : null;
            var rects = range ? range.getClientRects() : [];
            var last = rects.length ? rects[rects.length - 1] : null;
            return { text: s.toString(), whole: whole, away: away,
                     startX: first ? first.left : -1, endX: last ? last.right : -1 };
        )JS")
                                  .toObject();
        const QString text = r.value("text").toString();
        QVERIFY(!text.isEmpty());
        const QJsonArray whole = r.value("whole").toArray();
        QVERIFY(!whole.isEmpty());
        for (const auto &p : whole)
            QVERIFY2(text.contains(p.toString()), qPrintable("missing: " + p.toString()));
        for (const auto &p : r.value("away").toArray())
            QVERIFY2(!text.contains(p.toString()),
                     qPrintable("from another page: " + p.toString()));
        // startX and endX are -1 when nothing is selected, so these also fail on an empty
        // selection.
        QVERIFY(r.value("startX").toDouble() >= 0);
        QVERIFY(r.value("endX").toDouble() <= 320);
        // The engine's own selection follows (what the selection menu reads).
        QTRY_VERIFY(!m_view->selectedText().isEmpty());
        // Clearing here leaves no selection behind for the next row or test.
        m_view->clearSelection();
        QTRY_VERIFY(m_view->selectedText().isEmpty());
    }

    void failedLoadStillReleasesTheDrivers() {
        m_recorder.clear();
        m_delegate.refreshed = 0;
        // No file is written under this name, so the load fails and waitForLoad gives false.
        const quint64 id = m_view->loadFile(oebps() + "/missing.html");
        QVERIFY(!waitForLoad(*m_view, id));
        // A failed load still posts both notifications, but the delegate gets no refresh and the
        // fake view stays hidden.
        QTRY_COMPARE(m_recorder.names, (QStringList{"HoldPage", "ContinueToPage"}));
        QCOMPARE(m_delegate.refreshed, 0);
        QVERIFY(!m_view->fakeView()->isVisible());
    }

    void chapterWithoutParagraphsIsMeasuredOnce() {
        // Writes the long chapter to disk under the path the chapter object is built from.
        const QString path = oebps() + "/c.1024.html";
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(longChapterHtml().toUtf8());
        f.close();
        auto chapter = ZVRChapter::initWithPath(path, "One", 3, 1);
        auto page = std::make_shared<ZVRPage>();
        page->chapterId = 3;
        m_view->setPage(page);
        m_view->setNChapter(chapter);
        m_view->setChangeChapterIndex(-1);
        QSignalSpy ready(m_view, &ZVRWebView::pageReady);
        loadLongChapter();
        QTRY_COMPARE(ready.size(), 1);
        // 40 paragraphs, one for each <p> that longChapterHtml makes.
        QCOMPARE(chapter->paragraphArray().size(), 40);
        const auto &paras = chapter->paragraphArray();
        // Start offsets never go down, in document order.
        for (int i = 1; i < paras.size(); ++i)
            QVERIFY(paras[i]->paragraphStartOffset >= paras[i - 1]->paragraphStartOffset);
        QCOMPARE(paras.first()->paragraphId, 1);
        QVERIFY(!paras.first()->paragString.isEmpty());
        QVERIFY(!chapter->paragraphEndDict().isEmpty());
        // The last paragraph ends on the last page recorded in paragraphEndDict, numbered from 0,
        // so its page is the size minus one.
        QCOMPARE(paras.last()->paragraphEndPage, chapter->paragraphEndDict().size() - 1);

        // A chapter that has its paragraphs keeps them.
        QList<std::shared_ptr<ZVRParagraph>> one{std::make_shared<ZVRParagraph>()};
        // With one paragraph already set, the next load leaves the list alone instead of measuring
        // again.
        chapter->setParagraphArray(one);
        loadLongChapter();
        QTRY_COMPARE(ready.size(), 2);
        QCOMPARE(chapter->paragraphArray().size(), 1);
        // Cleared so later tests load pages with no chapter to measure.
        m_view->setNChapter(nullptr);
    }

    // A second page asked for while the first page is still being set up: the first page's late
    // script results must not touch the second one, and the second load is reported (and set
    // up) once, leaving its page on screen.
    void newLoadDuringSetUpWins_data() {
        // Whether the second load starts inside the first pageLoadFinished handler or on the next
        // turn of the event loop.
        QTest::addColumn<bool>("fromEventLoop");
        QTest::newRow("at once") << false;
        QTest::newRow("next turn of the event loop") << true;
    }
    void newLoadDuringSetUpWins() {
        QFETCH(bool, fromEventLoop);
        auto chapter = ZVRChapter::initWithPath(oebps() + "/c.2048.html", "Two", 4, 1);
        auto page = std::make_shared<ZVRPage>();
        page->chapterId = 4;
        page->pageOffset = 320;
        m_view->setPage(page);
        m_view->setNChapter(chapter); // no paragraphs yet: the set-up measures them too
        // Index 4 matches chapterId 4, so the spacer goes in with height 30, the height checked at
        // the end.
        m_view->setChangeChapterIndex(4);
        m_view->setChangeChapterOffset(30);
        m_recorder.clear();
        QSignalSpy ready(m_view, &ZVRWebView::pageReady);
        // finished records both loads; ready should only ever name the second.
        QSignalSpy finished(m_view, &platform::WebView::pageLoadFinished);
        quint64 second = 0;
        const QString secondHtml =
            QStringLiteral("<html><head><link rel='stylesheet' href='stylesheet.css'></head>"
                           "<body id='2'><p id='1'>The second page.</p></body></html>");
        // The guard makes sure the second page is loaded once, whichever way it is started.
        auto startSecond = [&] {
            if (second == 0)
                second = m_view->loadHtml(secondHtml, base());
        };
        // The handler disconnects itself on the first pageLoadFinished, so only the first load
        // starts the second.
        QMetaObject::Connection c =
            connect(m_view, &platform::WebView::pageLoadFinished, this, [&](quint64, bool) {
                QObject::disconnect(c);
                // The view's own set-up has just been issued (it is connected first).
                if (fromEventLoop)
                    QTimer::singleShot(0, this, startSecond);
                else
                    startSecond();
            });
        // Loading the long chapter gives the set-up paragraphs to measure, which keeps it busy
        // when the second load comes.
        const quint64 first = m_view->loadHtml(longChapterHtml(), base());
        QTRY_VERIFY_WITH_TIMEOUT(second != 0, 15000);
        // Waits until a pageReady names the second load's id.
        QTRY_VERIFY_WITH_TIMEOUT(!ready.isEmpty() && ready.last().at(0).toULongLong() == second,
                                 15000);
        // Script results come in the order the scripts were issued: once a script issued now
        // has answered, every late result of the first page has come.
        QVERIFY(runScript(*m_view, "1").isValid());
        QList<quint64> finishedIds, readyIds;
        for (const auto &args : finished)
            finishedIds << args.at(0).toULongLong();
        for (const auto &args : ready)
            readyIds << args.at(0).toULongLong();
        // Both loads report finishing, in order, but only the second is reported ready, and only
        // once.
        QCOMPARE(finishedIds, (QList<quint64>{first, second}));
        QCOMPARE(readyIds.count(second), 1);
        QVERIFY(!readyIds.contains(first));
        // HoldPage is posted once per load, and the last post is ContinueToPage.
        QCOMPARE(m_recorder.names.count("HoldPage"), 2);
        QCOMPARE(m_recorder.names.last(), QString("ContinueToPage"));
        QVERIFY(!m_view->isLoading());
        QVERIFY(!m_view->fakeView()->isVisible());
        const QJsonObject r =
            runJson(*m_view, "return {body: document.body.id,"
                             " first: document.body.firstElementChild.id, n: "
                             "document.querySelectorAll(\"#aaa\").length, h: "
                             "document.body.firstElementChild.getBoundingClientRect().height};")
                .toObject();
        // The body is the second page's, and it has exactly one spacer "aaa", 30px high, so the
        // first page's set-up added no second spacer.
        QCOMPARE(r.value("body").toString(), QString("2"));
        QCOMPARE(r.value("first").toString(), QString("aaa"));
        QCOMPARE(r.value("n").toInt(), 1);
        QCOMPARE(r.value("h").toDouble(), 30.0);
        // Puts the shared view back with no chapter and no change index.
        m_view->setNChapter(nullptr);
        m_view->setChangeChapterIndex(-1);
    }

    void bridgeTapsReachTheReadingScreen() {
        auto page = std::make_shared<ZVRPage>();
        page->chapterId = 0;
        m_view->setPage(page);
        m_view->setLangType(1);
        QVERIFY(loadAndWaitReady(
            "<html><head><link rel='stylesheet' href='stylesheet.css'></head><body>"
            "<p id='1'>Plain words <span class='ZVRNote' id='5'>a noted passage</span> end.</p>"
            "<p id='2'>More <span id='own'>book span</span> text.</p></body></html>"));
        m_delegate.taps.clear();
        m_delegate.reverts.clear();
        // The point held here is the one revertTapGesture reports back after an ordinary tap.
        m_view->holdTapGesture(QPointF(12, 34));
        // The span's offsets in the page, compared below with what tapSpan is given.
        const QJsonObject s = runJson(*m_view, "var s=document.getElementById('5');"
                                               "return {x:s.offsetLeft, y:s.offsetTop};")
                                  .toObject();

        // The long press and the wait of a tap for a second click run on the interface's
        // clock: the test moves it.
        platform::ManualClock clock;
        // Installed before the bridge is used so the long press and the tap's wait both run on it.
        platform::Clock::setCurrent(&clock);
        platform::TouchBridge *bridge = m_view->touchBridge();
        QVERIFY(bridge->tapDelay() > 0);
        // Every press that reaches the bridge emits bridgeMessage, which press() waits on.
        QSignalSpy touches(m_view, &platform::WebView::bridgeMessage);
        auto press = [&](QPoint at) {
            const auto before = touches.size();
            mousePress(*m_view, at);
            QTRY_VERIFY(touches.size() > before); // the press reached the bridge
        };
        // A click is a tap once the double-click time has passed without a second press.
        auto tap = [&](QPoint at) {
            click(*m_view, at);
            QTRY_VERIFY(bridge->tapPending());
            clock.advance(bridge->tapDelay() - 1);
            QVERIFY(bridge->tapPending());
            clock.advance(1);
            QVERIFY(!bridge->tapPending());
        };

        // "#\\35 " is the CSS escape for the id "5", since an id starting with a digit cannot be
        // written plainly in a selector.
        tap(elementCenter(*m_view, "#\\35 "));
        QCOMPARE(m_delegate.taps.size(), 1);
        // The top is taken modulo 468, the page height, so it is relative to the page it lies on:
        // a top of 500 would give 32.
        QCOMPARE(m_delegate.taps.at(0),
                 (QList<int>{5, s.value("x").toInt(), s.value("y").toInt() % 468}));

        // Paragraph 2 holds no note: the tap comes back as a revert of the held point.
        tap(elementCenter(*m_view, "#\\32 "));
        QCOMPARE(m_delegate.reverts.size(), 1);
        QCOMPARE(m_delegate.reverts.at(0), QPointF(12, 34));
        // A span of the book's own mark-up is no note: an ordinary tap.
        tap(elementCenter(*m_view, "#own"));
        QCOMPARE(m_delegate.reverts.size(), 2);
        QCOMPARE(m_delegate.taps.size(), 1);

        // A second press within the double-click time: the first click is no tap.
        click(*m_view, elementCenter(*m_view, "#\\32 "));
        QTRY_VERIFY(bridge->tapPending());
        press(elementCenter(*m_view, "#\\32 "));
        QVERIFY(!bridge->tapPending());
        mouseRelease(*m_view, elementCenter(*m_view, "#\\32 "));
        QTRY_VERIFY(bridge->tapPending()); // the second click waits in its turn
        clock.advance(bridge->tapDelay());
        // Only the second click's tap comes, as one more revert.
        QCOMPARE(m_delegate.reverts.size(), 3);

        // A press of 599 ms on the note is a tap.
        QSignalSpy menu(m_view, &ZVRWebView::menuRequested);
        QSignalSpy hide(m_view, &ZVRWebView::menuHideRequested);
        const QPoint p = elementCenter(*m_view, "#\\35 ");
        press(p);
        // kLongPressMs minus one is still too short for a long press, so the release gives a note
        // tap.
        clock.advance(platform::TouchBridge::kLongPressMs - 1);
        mouseRelease(*m_view, p);
        QTRY_VERIFY(bridge->tapPending());
        clock.advance(bridge->tapDelay());
        QCOMPARE(m_delegate.taps.size(), 2);
        QCOMPARE(menu.size(), 0);

        // One of 600 ms opens the note menu, with "删除", and gives no tap.
        press(p);
        // The full kLongPressMs opens the menu while the button is still down.
        clock.advance(platform::TouchBridge::kLongPressMs);
        QTRY_COMPARE(menu.size(), 1);
        mouseRelease(*m_view, p);
        QVERIFY(m_view->isSelectNote());
        QCOMPARE(m_view->selectedNoteId(), 5);
        const auto items = menu.at(0).at(1).value<QList<ZVRWebView::MenuItem>>();
        QStringList titles;
        for (const auto &i : items)
            titles << i.title;
        // The note menu of language 1: no "查词", no "笔记", and "删除" for the pressed note.
        QCOMPARE(titles, (QStringList{"分享", "搜索", "删除"}));
        QVERIFY(platform::ui::EditMenu::shared().isMenuVisible());
        QCOMPARE(platform::ui::EditMenu::shared().titles(), titles);
        // The menu points at the underline as the page shows it.
        const QRectF target = m_view->menuTargetRect();
        // The target's top-left is the span's own offsets; its height stays under 80, one
        // underlined line.
        QCOMPARE(target.topLeft().toPoint(), QPoint(s.value("x").toInt(), s.value("y").toInt()));
        QVERIFY(target.width() > 0 && target.height() > 0 && target.height() < 80);
        // The release was no tap: the next click's tap is the only one that comes.
        const int reverts = int(m_delegate.reverts.size());
        // The next touch closes the note menu.
        tap(elementCenter(*m_view, "#\\32 "));
        QVERIFY(!m_view->isSelectNote());
        QVERIFY(hide.size() >= 1);
        QVERIFY(!platform::ui::EditMenu::shared().isMenuVisible());
        QCOMPARE(m_delegate.taps.size(), 2);
        QCOMPARE(m_delegate.reverts.size(), reverts + 1);
        // Restores the real clock for later tests.
        platform::Clock::setCurrent(nullptr);
    }

    void underlinesWrapTheNotedRangesAndKeepMarkup() {
        // Inline tags and an entity, so the note offsets must count text, not markup.
        const QString para = "Hello <em>brave</em> new &amp; <b>bold</b> world";
        QVERIFY(loadAndWaitReady(
            QStringLiteral("<html><body><p id='3'>%1</p><p id='4'>Other &lt;text&gt;</p>"
                           "</body></html>")
                .arg(para)));
        const QString before =
            runScript(*m_view, "document.getElementById('3').innerHTML").toString();
        // "Hello brave new & bold world": [3,9) and [8,14) touch; [2,4) of paragraph 4 apart.
        m_view->drawNotes(
            {paragraphNote(7, 3, 3, 9), paragraphNote(8, 3, 8, 14), paragraphNote(9, 4, 2, 4)});
        const QJsonObject r =
            runJson(*m_view,
                    "var p=document.getElementById('3'), q=document.getElementById('4');"
                    "var t='', ids=[], all=p.getElementsByClassName('ZVRNote');"
                    "for (var i=0;i<all.length;i++){t+=all[i].textContent; ids.push(all[i].id);}"
                    "var u=q.getElementsByClassName('ZVRNote');"
                    "return {text:t, ids:ids.join(','), em: p.getElementsByTagName('em').length,"
                    " b: p.getElementsByTagName('b').length, whole: p.textContent,"
                    " other: u.length ? u[0].textContent : '', otherId: u.length ? u[0].id : ''};")
                .toObject();
        // [3,9) and [8,14) of "Hello brave new & bold world" merge into [3,14), "lo brave ne",
        // spread across the <em> element.
        QCOMPARE(r.value("text").toString(), QString("lo brave ne"));
        // The merged underline carries id 7, perhaps on several spans split by the markup, and
        // never id 8.
        QVERIFY(r.value("ids").toString().split(',').count("7") >= 1);
        QVERIFY(!r.value("ids").toString().contains("8"));
        QCOMPARE(r.value("em").toInt(), 1);
        QCOMPARE(r.value("b").toInt(), 1);
        QCOMPARE(r.value("whole").toString(), QString("Hello brave new & bold world"));
        // [2,4) of "Other <text>" is "he", underlined on its own with id 9.
        QCOMPARE(r.value("other").toString(), QString("he"));
        QCOMPARE(r.value("otherId").toString(), QString("9"));
        // Removing the underlines gives back the paragraph as it was.
        m_view->removeNotes();
        // removeNotes gives back exactly the markup the paragraph had before drawNotes.
        QCOMPARE(runScript(*m_view, "document.getElementById('3').innerHTML").toString(), before);
        QCOMPARE(runScript(*m_view, "document.getElementsByClassName('ZVRNote').length").toInt(),
                 0);
    }

    void noteOnlyFromASelectionInOneParagraph() {
        QVERIFY(loadAndWaitReady("<html><body id='1024'><p id='3'>First paragraph text here.</p>"
                                 "<p id='4'>Second <span class='ZVRNote' id='6'>noted words</span>"
                                 " and more.</p></body></html>"));
        // A selection inside paragraph 3 can take a note.
        QVERIFY(selectText(*m_view, "#\\33 ", 2, 9));
        QCOMPARE(canAddNote(), true);
        // A selection across paragraphs 3 and 4 cannot.
        QVERIFY(selectAcross(*m_view, "#\\33 ", 2, "#\\34 ", 3));
        QCOMPARE(canAddNote(), false);
        // A selection inside the existing note span 6 cannot either.
        QVERIFY(selectText(*m_view, "#\\36 ", 1, 5));
        QCOMPARE(canAddNote(), false);
    }

    void noteIsCreatedFromTheSelection() {
        auto page = std::make_shared<ZVRPage>();
        page->chapterId = 4;
        m_view->setPage(page);
        m_view->setLangType(2);
        // The page's own body id does not name the chapter: its file does.
        QVERIFY(loadAndWaitReady("<html><body id='chapter-2'><p id='3'>Hello <em>brave</em> new "
                                 "world, said the reader.</p></body></html>"));
        // The chapter's file name c.1024.html gives the note's chapterID 1024, whatever the body
        // id says.
        const auto chapter =
            ZVRChapter::initWithPath(QStringLiteral("/book/OEBPS/c.1024.html"), QString(), 4, 5);
        m_view->setNChapter(chapter);
        // From "rave" (inside <em>) to "new w".
        QVERIFY(runScript(*m_view, "var p=document.getElementById('3'), r=document.createRange();"
                                   "r.setStart(p.getElementsByTagName('em')[0].firstChild, 1);"
                                   "r.setEnd(p.childNodes[2], 6); var s=window.getSelection();"
                                   "s.removeAllRanges(); s.addRange(r); true")
                    .toBool());
        m_recorder.clear();
        m_view->createNote();
        // Creating a note posts only gotoNoteView; its userInfo holds IsCreate and the new note.
        QTRY_COMPARE(m_recorder.names, QStringList{"gotoNoteView"});
        const QVariantMap info = m_recorder.posts.at(0).userInfo;
        QCOMPARE(info.value("IsCreate").toBool(), true);
        const auto n = info.value("Note").value<std::shared_ptr<ZVRNote>>();
        QVERIFY(n);
        QCOMPARE(n->selectString, QString("rave new w"));
        QCOMPARE(n->startOffset, 7); // offsets in the paragraph's text, markup or not
        QCOMPARE(n->endOffset, 17);
        QCOMPARE(n->startParagraphId, 3);
        QCOMPARE(n->endParagraphId, 3);
        QCOMPARE(n->chapterID, 1024);
        QCOMPARE(n->bookID, 555);
        // Read back as the number 42 from the "accountID" default set in initTestCase.
        QCOMPARE(n->accountID, 42);
        QCOMPARE(n->chapterIndex, 4);
        // The language set on the view just above.
        QCOMPARE(n->language, 2);
        m_view->setNChapter(nullptr);
    }

    void sharingNeedsEnoughTextAndTakesTheSentence() {
        m_view->setLangType(1);
        QVERIFY(
            loadAndWaitReady(QStringLiteral("<html><body><p id='1'>他走了。我们(都)很高兴！然后呢？"
                                            "</p></body></html>")));
        // Chars 5 to 9 of the paragraph give "们(都)", four characters, below the length needed: an
        // alert with the single button "确定" comes and nothing is posted.
        QVERIFY(selectText(*m_view, "#\\31 ", 5, 9)); // four characters
        m_recorder.clear();
        m_view->shareSelectedText();
        QTRY_COMPARE(platform::ui::AlertCenter::shared().count(), 1);
        QCOMPARE(platform::ui::AlertCenter::shared().topAlert()->message(),
                 QStringLiteral("对不起，您选中的文字太少了"));
        QCOMPARE(platform::ui::AlertCenter::shared().topAlert()->buttonTitles(),
                 QStringList{"确定"});
        // Answering the alert dismisses it, so the next check of the count starts again from zero.
        QVERIFY(platform::ui::AlertCenter::shared().answer(0));
        QCOMPARE(m_recorder.names, QStringList{});
        QVERIFY(selectText(*m_view, "#\\31 ", 5, 10)); // five
        m_view->shareSelectedText();
        QTRY_COMPARE(m_recorder.names, QStringList{"gotoShareView"});
        // Five characters "们(都)很" are enough; the share carries the whole sentence around them,
        // from after "。" up to and including "！".
        QCOMPARE(m_recorder.posts.at(0).object.toString(), QStringLiteral("我们(都)很高兴！"));

        m_recorder.clear();
        m_view->dictionarySelectedText();
        m_view->searchSelectedText();
        QTRY_COMPARE(m_recorder.names, (QStringList{"findExplanation", "gotoSearchView"}));
        // Looking up and searching carry the selection itself, not its sentence.
        QCOMPARE(m_recorder.posts.at(0).object.toString(), QStringLiteral("们(都)很"));
        QCOMPARE(m_recorder.posts.at(1).object.toString(), QStringLiteral("们(都)很"));
    }

    // Whichever item of the menu is chosen, it acts on the selection as it was, and then the
    // selection goes (as it does when the menu is closed without a choice).
    void everyMenuActionLetsGoOfTheSelection_data() {
        // action is a MenuAction as int; end is the end offset of the selection; posted is the
        // notification expected, empty when the action is refused; text is what that post carries.
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("end"); // of the selection, from offset 4 of the paragraph
        QTest::addColumn<QString>("posted");
        QTest::addColumn<QString>("text"); // what the post carries
        using A = ZVRWebView::MenuAction;
        // Offsets 4 to 18 of "The keeper climbed the stairs." give "keeper climbed".
        QTest::newRow("look up") << int(A::Dictionary) << 18 << "findExplanation"
                                 << "keeper climbed";
        QTest::newRow("search") << int(A::Search) << 18 << "gotoSearchView"
                                << "keeper climbed";
        QTest::newRow("share") << int(A::Share) << 18 << "gotoShareView"
                               << "The keeper climbed the stairs.";
        // Offsets 4 to 8 give "keep", four characters, too few to share: an alert comes instead of
        // a post.
        QTest::newRow("share too little: refused") << int(A::Share) << 8 << ""
                                                   << "";
        QTest::newRow("note") << int(A::CreateNote) << 18 << "gotoNoteView"
                              << "keeper climbed";
    }
    void everyMenuActionLetsGoOfTheSelection() {
        QFETCH(int, action);
        QFETCH(int, end);
        QFETCH(QString, posted);
        QFETCH(QString, text);
        auto page = std::make_shared<ZVRPage>();
        page->chapterId = 3;
        m_view->setPage(page);
        m_view->setLangType(2);
        QVERIFY(loadAndWaitReady("<html><body id='1024'><p id='1'>The keeper climbed the "
                                 "stairs. He lit the lamp.</p></body></html>"));
        QVERIFY(selectText(*m_view, "#\\31 ", 4, end));
        bool shown = false;
        // The callback must have run before an action is chosen, as the menu does before it opens.
        m_view->menuWillShow([&shown] { shown = true; }); // as the menu does before it opens
        QTRY_VERIFY(shown);
        m_recorder.clear();
        m_view->performMenuAction(ZVRWebView::MenuAction(action));
        // A refused action leaves an alert, which is answered so no alert is left for later tests.
        if (posted.isEmpty()) {
            QTRY_COMPARE(platform::ui::AlertCenter::shared().count(), 1);
            QVERIFY(platform::ui::AlertCenter::shared().answer(0));
        } else {
            QTRY_COMPARE(m_recorder.names, QStringList{posted});
            const platform::Notification &n = m_recorder.posts.at(0);
            // A note carries its text in the note of the userInfo; the other posts carry it as the
            // object.
            const QString got =
                posted == QLatin1String("gotoNoteView")
                    ? n.userInfo.value("Note").value<std::shared_ptr<ZVRNote>>()->selectString
                    : n.object.toString();
            QCOMPARE(got, text);
        }
        // Whichever action ran, refused or not, the page's selection ends up empty.
        QTRY_COMPARE(runScript(*m_view, "window.getSelection().toString()").toString(), QString());
        QCOMPARE(m_recorder.names.size(), posted.isEmpty() ? 0 : 1);
    }

    void storedNotesAreDrawnAndDeletedForTheNextSync() {
        auto page = std::make_shared<ZVRPage>();
        page->chapterId = 6;
        m_view->setPage(page);
        m_view->setLangType(1);
        ZVRDBAction &db = ZVRDBAction::sharedDBAction();
        // Each stored note matches the page set here: book 555, account 42, chapter 1024, index 6,
        // language 1.
        auto stored = [&](int paragraph, int start, int end, int serverId, int status) {
            auto n = paragraphNote(-1, paragraph, start, end);
            n->bookID = 555;
            n->accountID = 42;
            n->chapterID = 1024;
            n->chapterIndex = 6;
            n->language = 1;
            n->selectString = "passage";
            n->noteContent = "comment";
            n->noteServerID = serverId;
            n->noteStatus = status;
            QVERIFY(db.insertNote(*n));
        };
        // One note with a server id and status 1, one with server id 0 and status 0.
        stored(1, 0, 4, 900, 1); // synced
        stored(2, 2, 6, 0, 0);   // never synced
        QVERIFY(loadAndWaitReady("<html><body id='1024'><p id='1'>Synced note here.</p>"
                                 "<p id='2'>Local note here.</p></body></html>"));
        auto underlined = [this] {
            return runScript(*m_view,
                             "var a=[],e=document.getElementsByClassName('ZVRNote');"
                             "for(var i=0;i<e.length;i++)a.push(e[i].textContent);a.join('|')")
                .toString();
        };
        // Paragraph 1 [0,4) gives "Sync", paragraph 2 [2,6) of "Local note here." gives "cal ".
        QCOMPARE(underlined(), QString("Sync|cal "));
        const auto notes = db.selectNotesByBookID(555, 42, 6, 1);
        QCOMPARE(notes.size(), 2);
        int syncedId = -1, localId = -1;
        for (const auto &n : notes)
            (n->startParagraphId == 1 ? syncedId : localId) = n->noteID;

        // Deleting the synced note records it for the next sync; the underline goes.
        const QStringList ids = {QString::number(syncedId), QString::number(localId)};
        // Stands for a press on the synced note's span; with it selected, DeleteNote becomes
        // possible.
        m_view->showMenuBarForSpan({{"id", ids[0]}, {"x", "0"}, {"y", "0"}});
        QVERIFY(m_view->canPerformAction(ZVRWebView::MenuAction::DeleteNote));
        m_view->performMenuAction(ZVRWebView::MenuAction::DeleteNote);
        QTRY_COMPARE(underlined(), QString("cal "));
        QVERIFY(!db.selectNoteById(syncedId));
        // The deleted synced note is kept for the next sync with its server id 900 and status 2.
        auto pending = db.selectHaveDeleteNoteWithBookId(555, 42);
        QCOMPARE(pending.size(), 1);
        QCOMPARE(pending.at(0)->noteServerID, 900);
        QCOMPARE(pending.at(0)->noteStatus, 2);

        // A note the server never saw leaves no trace.
        m_view->showMenuBarForSpan({{"id", ids[1]}, {"x", "0"}, {"y", "0"}});
        m_view->deleteSelectNote();
        QTRY_COMPARE(underlined(), QString());
        // Still one pending deletion: the note the server never saw adds none.
        QCOMPARE(db.selectHaveDeleteNoteWithBookId(555, 42).size(), 1);

        // The note editor's "REFRESHWEBVIEW" draws a note saved meanwhile.
        stored(2, 0, 5, 0, 0);
        platform::NotificationCenter::defaultCenter().post("REFRESHWEBVIEW");
        QTRY_COMPARE(underlined(), QString("Local"));
        // Closes the menu state left by the deletions.
        m_view->menuWillDismiss();
    }

private:
    QString oebps() const { return m_book->filePath("1/UnzippedEnglishEpub/OEBPS"); }
    // The trailing slash makes relative links resolve inside OEBPS.
    QUrl base() const { return QUrl::fromLocalFile(oebps() + "/"); }
    // Forty paragraphs, ids 1 to 40, in a body with id 1024, long enough to fill several columns.
    static QString longChapterHtml() {
        QString body;
        for (int i = 1; i <= 40; ++i)
            body += QStringLiteral("<p id='%1'>Paragraph %1 with enough words to fill a few lines "
                                   "of a narrow page in the reader.</p>")
                        .arg(i);
        return QStringLiteral("<html><head><link rel='stylesheet' href='stylesheet.css'></head>"
                              "<body id='1024'>%1</body></html>")
            .arg(body);
    }
    // Does not wait; callers spy pageReady themselves.
    void loadLongChapter() { m_view->loadHTMLString(longChapterHtml(), base()); }
    bool loadAndWaitReady(const QString &html) {
        QSignalSpy ready(m_view, &ZVRWebView::pageReady);
        m_view->loadHTMLString(html, base());
        // The size check also counts a pageReady that came before wait started.
        return ready.wait(15000) || ready.size() > 0;
    }
    bool canAddNote() {
        int answer = -1;
        // -1 means no answer yet; the callback sets 1 or 0.
        m_view->showAddNoteBtn([&answer](bool b) { answer = b ? 1 : 0; });
        // Waits up to 5 s; a callback that never answers makes the result false.
        zvrtest::waitUntil([&answer] { return answer != -1; }, 5000);
        return answer == 1;
    }

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<QTemporaryDir> m_book;
    std::unique_ptr<QWidget> m_host;
    // Owned by m_host as its parent widget, so it is never deleted through this pointer.
    ZVRWebView *m_view = nullptr;
    RecordingDelegate m_delegate;
    Recorder m_recorder;
};

// Runs every slot of the test object with the given command-line arguments and returns
// QTest::qExec's result.
int runZVRWebViewTests(int argc, char **argv) {
    TestZVRWebView t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_zvrwebview.moc"

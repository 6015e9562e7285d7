// The program itself (build/src/zevrin, a child process of this test) closed as a person closes
// it, on a virtual X display: the window manager's close message (WM_PROTOCOLS/WM_DELETE_WINDOW)
// at different moments of reading (a page turn, a layout, the search screen up, turning fast),
// the keyboard's quit shortcut, SIGTERM, and a kill -9. Every close must end the program with
// exit code 0 and nothing from the allocator or a sanitizer on its output; after each, started
// again on the same data folder, the book opens at the page the screen showed (after the kill,
// at that page or the one before it), the reading time up to the kill is kept, and the start
// menu's "继续阅读" opens the book read last. (Notes typed when the program closes:
// tst_closenotes.cpp.) What the screen shows is read from captures of the display;
// "display-captures/" keeps them for people to look at.

#include "CloseSuite.h"

#include "support/LoopbackServer.h"
#include "support/WebTestUtil.h"

#include <QDateTime>
#include <QJsonObject>
#include <QTest>

#include <csignal>

using namespace zvrdisplay;

class TestSafeClose : public CloseSuite {
    Q_OBJECT
public:
    explicit TestSafeClose(bool haveDisplay) : CloseSuite(haveDisplay) {}

private:
    // The page the first book must open at next, and the pages it may open at after a kill.
    QImage m_expected;
    QList<QImage> m_accepted;
    QImage m_secondBookPage;
    // When the killed run opened its book, and when it turned the page before the last one.
    QDateTime m_killedRunOpened, m_turnedBeforeKill;

    QString spansText() const {
        QStringList out;
        for (const QJsonObject &span : m_server->experiences(m_account))
            out << span.value("startTime").toString() + u'~' + span.value("endTime").toString();
        return out.join(u' ');
    }

    // Starts the program and opens the first book; it must show the page expected.
    void startAndOpenFirstBook(const QString &name) {
        QVERIFY(startProgram());
        const QImage page = openFromShelf(isMagenta);
        m_captures.shot(name);
        QVERIFY2(!page.isNull(), "the book did not open");
        bool found = samePage(page, m_expected);
        for (const QImage &accepted : std::as_const(m_accepted))
            found = found || samePage(page, accepted);
        QVERIFY2(found, qPrintable(QStringLiteral("reopened at another page: %1 pixels differ")
                                       .arg(differingPixels(page, m_expected, kPageArea))));
        m_accepted.clear();
        m_expected = page;
    }

private slots:
    void initTestCase() {
        if (const QString missing = prepareDisplay(QStringLiteral("close-")); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        prepareBooks();
    }
    void cleanupTestCase() { removeFolder(); }

    // First run: the book from the shelf, three pages on, closed on a page at rest.
    void closedOnAPageAtRest() {
        QVERIFY(startProgram());
        QImage page = openFromShelf(isMagenta);
        QVERIFY(!page.isNull());
        for (int i = 0; i < 3; ++i)
            QVERIFY(!turn(1).isNull());
        m_expected = settledPage();
        m_captures.shot(QStringLiteral("at-rest"));
        QVERIFY(closeWindow());
        expectCleanExit();
    }

    // Closed while a page turns: the book opens at the page the turn went to.
    void closedDuringATurn() {
        startAndOpenFirstBook(QStringLiteral("reopened-at-rest"));
        if (QTest::currentTestFailed())
            return;
        const QImage next = turn(1);
        QVERIFY(!next.isNull());
        QVERIFY(samePage(turn(-1), m_expected));
        QVERIFY(wheel(1));
        QVERIFY(closeWindow());
        expectCleanExit();
        m_expected = next;
    }

    // Closed right after the book opened, while the rest of it is still being laid out.
    void closedDuringALayout() {
        startAndOpenFirstBook(QStringLiteral("reopened-after-a-turn"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(closeWindow());
        expectCleanExit();
    }

    // Closed while the search screen is up and searching the edition.
    void closedWithTheSearchScreenUp() {
        startAndOpenFirstBook(QStringLiteral("reopened-after-a-layout"));
        if (QTest::currentTestFailed())
            return;
        // The edition switch first: the search looks for an English word.
        QVERIFY(switchEdition({190, 22}));
        m_expected = settledPage();
        m_captures.shot(QStringLiteral("english"));
        QVERIFY(showBars());
        QVERIFY(clickAt({290, 22})); // the search button
        QVERIFY(zvrtest::waitUntil([&] { return !samePage(settled(), m_expected); }, 10000));
        QVERIFY(clickAt({160, 42})); // the search bar
        QVERIFY(xdo({QStringLiteral("type"), kCloseWord}));
        QVERIFY(xdo({QStringLiteral("key"), QStringLiteral("Return")}));
        m_captures.shot(QStringLiteral("searching"));
        QVERIFY(closeWindow());
        expectCleanExit();
    }

    // Closed just after four fast turns: the book opens at the last of them.
    void closedAfterFastTurns() {
        startAndOpenFirstBook(QStringLiteral("reopened-after-the-search"));
        if (QTest::currentTestFailed())
            return;
        QImage target;
        for (int i = 0; i < 4; ++i)
            target = turn(1);
        QVERIFY(!target.isNull());
        for (int i = 0; i < 4; ++i)
            QVERIFY(!turn(-1).isNull());
        QVERIFY(samePage(settledPage(), m_expected));
        QVERIFY(wheel(4, 60));
        QVERIFY(closeWindow());
        expectCleanExit();
        m_expected = target;
    }

    // Closed with the bars shown over the page.
    void closedWithTheBarsShown() {
        startAndOpenFirstBook(QStringLiteral("reopened-after-fast-turns"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(showBars());
        m_captures.shot(QStringLiteral("bars"));
        QVERIFY(closeWindow());
        expectCleanExit();
    }

    // The keyboard's quit shortcut takes the same road.
    void quitShortcut() {
        startAndOpenFirstBook(QStringLiteral("reopened-after-the-bars"));
        if (QTest::currentTestFailed())
            return;
        m_expected = turn(1);
        QVERIFY(!m_expected.isNull());
        QVERIFY(closeBy(QStringLiteral("ctrl+q")));
        expectCleanExit();
    }

    // So does SIGTERM.
    void terminationSignal() {
        startAndOpenFirstBook(QStringLiteral("reopened-after-the-shortcut"));
        if (QTest::currentTestFailed())
            return;
        m_expected = turn(-1);
        QVERIFY(!m_expected.isNull());
        m_program->terminate();
        expectCleanExit();
    }

    // A kill -9 after turning pages: the book opens at the page shown before the kill or the
    // one before it, and the reading time up to the kill is kept.
    void killedAfterTurningPages() {
        startAndOpenFirstBook(QStringLiteral("reopened-after-sigterm"));
        if (QTest::currentTestFailed())
            return;
        m_killedRunOpened = QDateTime::currentDateTime();
        m_turnedBeforeKill = QDateTime::currentDateTime();
        const QImage before = turn(1);
        const QImage shown = turn(1);
        QVERIFY(!before.isNull() && !shown.isNull());
        m_captures.shot(QStringLiteral("before-the-kill"));
        QCOMPARE(::kill(pid_t(m_program->processId()), SIGKILL), 0);
        QVERIFY(zvrtest::waitUntil([this] { return !running(); }, 10000));
        QCOMPARE(m_program->exitStatus(), QProcess::CrashExit);
        m_expected = shown;
        m_accepted = {before};
    }

    // Started after the kill: the place and the time are there; then back to the shelf, the
    // second book read and the window closed on it.
    void restartedAfterTheKill() {
        startAndOpenFirstBook(QStringLiteral("reopened-after-the-kill"));
        if (QTest::currentTestFailed())
            return;
        // The span the kill left open goes up with the next one (an edition switch ends it):
        // from the opening of the killed run to at least the page turned before the last.
        QVERIFY(switchEdition({130, 22})); // 中文
        QVERIFY2(zvrtest::waitUntil(
                     [&] {
                         for (const QJsonObject &span : m_server->experiences(m_account))
                             if (span.value("startTime").toString() <=
                                     timeText(m_killedRunOpened) &&
                                 span.value("endTime").toString() >= timeText(m_turnedBeforeKill))
                                 return true;
                         return false;
                     },
                     30000),
                 qPrintable(QStringLiteral("the reading time up to the kill was not kept: %1 to %2 "
                                           "not in %3")
                                .arg(timeText(m_killedRunOpened), timeText(m_turnedBeforeKill),
                                     spansText())));
        // To the shelf by "返回", the second book opened and left open.
        QVERIFY(showBars());
        QVERIFY(clickAt({28, 22}));
        m_secondBookPage = openFromShelf(isGreen);
        QVERIFY(!m_secondBookPage.isNull());
        m_secondBookPage = turn(1);
        QVERIFY(!m_secondBookPage.isNull());
        m_captures.shot(QStringLiteral("second-book"));
        QVERIFY(closeWindow());
        expectCleanExit();
    }

    // After a restart "继续阅读" on the start menu opens the book read last: the second one.
    void continueReadingAfterARestart() {
        QVERIFY(startProgram());
        QPoint at;
        QVERIFY(waitForCover(isGreen, &at));
        settled();
        QVERIFY(clickAt({298, 16})); // the shelf's home button
        QVERIFY(zvrtest::waitUntil([&] { return patchCentre(settled(), isGreen).x() < 0; }, 10000));
        m_captures.shot(QStringLiteral("start-menu"));
        QVERIFY(clickAt({160, 405})); // 继续阅读
        QVERIFY(showsPage(m_secondBookPage, QStringLiteral("continued")));
        QVERIFY(closeWindow());
        expectCleanExit();
    }

    // Closed while a book opens (unpacking and laying out its first chapter, the reader joining
    // the window), and closed on the shelf: both end cleanly, and the book opens where it was.
    // The close goes to the window the shelf was shown in, as a window manager knows it: the
    // program keeps that window all along, never unmapped or made anew while the book opens.
    void closedWhileABookOpens_data() {
        QTest::addColumn<bool>("pageFirst");
        QTest::newRow("while it opens") << false;
        QTest::newRow("once its page shows") << true;
    }
    void closedWhileABookOpens() {
        QFETCH(bool, pageFirst);
        QVERIFY(startProgram());
        QPoint at;
        QVERIFY(waitForCover(isGreen, &at));
        settled();
        const unsigned long window = programWindow();
        WindowWatch watch(window);
        QVERIFY(watch.isValid());
        QVERIFY(clickAt(at));
        if (pageFirst) {
            QVERIFY(zvrtest::waitUntil(
                [&] {
                    const QImage now = settled();
                    return patchCentre(now, isGreen).x() < 0 &&
                           countPixels(now, kPageText, isText) > 1500;
                },
                30000));
            m_captures.shot(QStringLiteral("opened-before-the-close"));
        }
        QVERIFY2(!watch.lost(), "the program's window was unmapped or made anew");
        QVERIFY(closeWindow(window));
        expectCleanExit();
    }
    void closedOnTheShelf() {
        QVERIFY(startProgram());
        QPoint at;
        QVERIFY(waitForCover(isGreen, &at));
        settled();
        QVERIFY(closeWindow());
        expectCleanExit();
        QVERIFY(startProgram());
        QVERIFY(waitForCover(isGreen, &at));
        QVERIFY(clickAt(at));
        QVERIFY(showsPage(m_secondBookPage, QStringLiteral("reopened-after-the-shelf")));
        QVERIFY(closeWindow());
        expectCleanExit();
        QVERIFY(m_windowCloses >= 10);
    }
};

int main(int argc, char *argv[]) {
    return runOnVirtualDisplay(argc, argv, [&](bool haveDisplay) {
        TestSafeClose test(haveDisplay);
        return QTest::qExec(&test, argc, argv);
    });
}

#include "tst_safeclose.moc"

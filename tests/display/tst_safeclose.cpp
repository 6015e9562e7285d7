// The program itself (build/src/zevrin, a child process of this test) closed as a person closes
// it, on a virtual X display: the window manager's close message (WM_PROTOCOLS/WM_DELETE_WINDOW)
// at different moments of reading (a page turn, a layout, the search screen up, turning fast),
// the keyboard's quit shortcut, SIGTERM, and a kill -9. Every close must end the program with
// exit code 0 and nothing from the allocator or a sanitizer on its output; after each, started
// again on the same data folder, the book opens at the page the screen showed (after the kill,
// at that page or the one before it), the reading time up to the kill is kept, and the start
// menu's "继续阅读" opens the book read last. A note being typed when the program is closed is
// kept, as "完成" keeps it, and shows in the notes list and underlined after a restart; an empty
// editor, or one left by "返回" (and "放弃" in its question), keeps nothing. A note's text
// changed in the popup of its underline is kept too, as "保存" keeps it. What the screen shows
// is read from captures of the display; "display-captures/" keeps them for people to look at.

#include "ProgramSuite.h"

#include "Models/ZVRNote.h"
#include "Utils/ZVRDBAction.h"

#include "support/EpubBuilder.h"
#include "support/LoopbackServer.h"
#include "support/TestEnvironment.h"
#include "support/WebTestUtil.h"

#include <QDateTime>
#include <QJsonObject>
#include <QTest>

#include <csignal>

namespace {

using namespace zvrdisplay;

constexpr qint64 kFirstBook = 1;
constexpr qint64 kSecondBook = 2;
const QString kWord = QStringLiteral("zebra");

// The covers of the two books: colours no other picture on the shelf has.
bool isMagenta(QRgb c) {
    return qRed(c) > 225 && qGreen(c) < 40 && qBlue(c) > 225;
}
bool isGreen(QRgb c) {
    return qRed(c) < 40 && qGreen(c) > 180 && qBlue(c) < 40;
}

// A bilingual book of six chapters of several pages each; the English edition holds the word
// searched for.
zvrtest::EpubBuilder closeBook(int seed) {
    zvrtest::EpubBuilder b;
    for (int c = 1; c <= 6; ++c)
        b.addChapter(
            1000 + c,
            QStringLiteral("<p id=\"1\">第%1章</p>").arg(c) +
                zvrtest::EpubBuilder::paragraphs(2, 10, true, 150, seed + c),
            QStringLiteral("<p id=\"1\">Chapter %1: the %2 by the sea</p>").arg(c).arg(kWord) +
                zvrtest::EpubBuilder::paragraphs(2, 10, false, 300, seed + c),
            QStringLiteral("第%1章").arg(c), QStringLiteral("Chapter %1").arg(c));
    return b;
}

QString timeText(const QDateTime &t) {
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The note editor's background covers the window.
bool isEditorBackground(QRgb c) {
    return qAbs(qRed(c) - 255) < 3 && qAbs(qGreen(c) - 251) < 3 && qAbs(qBlue(c) - 230) < 3;
}
// A note's underline on the page (reddish brown), and its text in the notes list (#774433).
bool isUnderline(QRgb c) {
    return qRed(c) > qBlue(c) + 40 && qGray(c) < 200;
}
// The passage of a note in the popup (light blue).
bool isPopupPassage(QRgb c) {
    return qRed(c) < 170 && qGreen(c) > 180 && qBlue(c) > 220;
}
bool isListNoteText(QRgb c) {
    return qAbs(qRed(c) - 0x77) < 30 && qAbs(qGreen(c) - 0x44) < 30 && qAbs(qBlue(c) - 0x33) < 30;
}
// Text of the page, its notes' underlines aside.
bool isPlainText(QRgb c) {
    return isText(c) && !isUnderline(c);
}
// The same page, whatever notes it underlines.
bool sameText(const QImage &a, const QImage &b) {
    if (a.isNull() || b.isNull())
        return false;
    int differing = 0;
    for (int y = kPageArea.top(); y <= kPageArea.bottom(); ++y)
        for (int x = kPageArea.left(); x <= kPageArea.right(); ++x)
            differing += isPlainText(a.pixel(x, y)) != isPlainText(b.pixel(x, y)) ? 1 : 0;
    return differing < 150;
}
// Where the drags that select a passage start and end on a line.
constexpr int kDragFrom = 75;
constexpr int kDragTo = 235;

// The vertical centres of the lines of text of a page that run at least from kDragFrom - 10 to
// kDragTo (a drag along them starts on text and stays inside one paragraph).
QList<int> fullLines(const QImage &page) {
    QList<int> lines;
    int top = -1;
    for (int y = kPageText.top(); y <= kPageText.bottom() + 1; ++y) {
        const bool text =
            y <= kPageText.bottom() && countPixels(page, QRect(0, y, 320, 1), isText) > 3;
        if (text && top < 0)
            top = y;
        if (text || top < 0)
            continue;
        const QRect line(0, top, 320, y - top);
        if (line.height() >= 8 &&
            countPixels(page, QRect(kDragFrom - 10, top, 20, line.height()), isPlainText) > 0 &&
            countPixels(page, QRect(kDragTo, top, 320 - kDragTo, line.height()), isPlainText) > 0)
            lines << line.center().y();
        top = -1;
    }
    return lines;
}

} // namespace

class TestSafeClose : public ProgramSuite {
    Q_OBJECT
public:
    explicit TestSafeClose(bool haveDisplay)
        : ProgramSuite(haveDisplay, {1500, kPageArea},
                       {QStringLiteral("AddressSanitizer"), QStringLiteral("LeakSanitizer"),
                        QStringLiteral("runtime error"), QStringLiteral("corrupted"),
                        QStringLiteral("double free"), QStringLiteral("free(): "),
                        QStringLiteral("malloc(): "), QStringLiteral("Segmentation"),
                        // the web engine's profile released too late
                        QStringLiteral("Release of profile requested")}) {}

private:
    // The page the first book must open at next, and the pages it may open at after a kill.
    QImage m_expected;
    QList<QImage> m_accepted;
    QImage m_secondBookPage;
    // When the killed run opened its book, and when it turned the page before the last one.
    QDateTime m_killedRunOpened, m_turnedBeforeKill;
    // The lines of the second book's page where a note was typed, and whether it was kept.
    QList<QPair<int, bool>> m_noteLines;

    QString spansText() const {
        QStringList out;
        for (const QJsonObject &span : m_server->experiences(m_account))
            out << span.value("startTime").toString() + u'~' + span.value("endTime").toString();
        return out.join(u' ');
    }

    // Waits until the screen shows `page`; the capture is kept either way.
    bool showsPage(const QImage &page, const QString &name) {
        QImage now;
        const bool shown = zvrtest::waitUntil(
            [&] {
                now = settledPage();
                return samePage(now, page);
            },
            30000);
        m_captures.shot(name);
        return shown;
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

    // The texts of the second book's notes, as the program left them on disk.
    QStringList storedNotes() {
        zvrtest::TestEnvironment::resetSingletons();
        QStringList texts;
        for (const auto &n : ZVRDBAction::sharedDBAction().selectNotesByBookIDNoteStatus(
                 900 + kSecondBook, m_account.toLongLong(), -1, 4))
            texts << n->noteContent;
        zvrtest::TestEnvironment::resetSingletons();
        return texts;
    }
    // The program closed by one of the roads people take: "window" (the window manager's close
    // message), "ctrl+q" (the quit shortcut, once the window has the keyboard, as a window
    // manager gives it to the window clicked) or "sigterm".
    bool closeBy(const QString &road) {
        if (road == QLatin1String("window"))
            return closeWindow();
        if (road == QLatin1String("ctrl+q"))
            return xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"),
                        QString::number(programWindow())}) &&
                   xdo({QStringLiteral("key"), QStringLiteral("ctrl+q")});
        if (road == QLatin1String("sigterm")) {
            m_program->terminate();
            return true;
        }
        return false;
    }
    // The program's pop-up menu on the screen (a window of its own, smaller than the program's).
    QRect popupMenu() {
        for (const unsigned long id : programWindows()) {
            const QByteArray shell =
                run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"),
                                                QStringLiteral("--shell"), QString::number(id)});
            QMap<QByteArray, int> g;
            for (const QByteArray &line : shell.split('\n'))
                if (const int eq = int(line.indexOf('=')); eq > 0)
                    g.insert(line.left(eq), line.mid(eq + 1).toInt());
            const QRect r(g.value("X"), g.value("Y"), g.value("WIDTH"), g.value("HEIGHT"));
            if (r.height() > 20 && r.height() < 300)
                return r;
        }
        return {};
    }
    // Drags along the line at `y`, then chooses "笔记", the third item of the menu beside the
    // selection (分享, 搜索, 笔记); true once the note editor covers the window.
    bool openNoteEditor(int y) {
        if (!xdo({QStringLiteral("mousemove"), QString::number(kDragFrom), QString::number(y),
                  QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove"),
                  QString::number((kDragFrom + kDragTo) / 2), QString::number(y),
                  QStringLiteral("mousemove"), QString::number(kDragTo), QString::number(y),
                  QStringLiteral("mouseup"), QStringLiteral("1")}))
            return false;
        QRect menu;
        if (!zvrtest::waitUntil([&] { return !(menu = popupMenu()).isNull(); }, 10000))
            return false;
        m_captures.shot(QStringLiteral("note-menu"));
        if (!clickAt({menu.center().x(), menu.top() + menu.height() * 5 / 6}))
            return false;
        return zvrtest::waitUntil(
            [&] {
                return countPixels(captureScreen(), QRect(0, 330, 320, 200), isEditorBackground) >
                       320 * 180;
            },
            10000);
    }

private slots:
    void initTestCase() {
        if (const QString missing = prepareDisplay(QStringLiteral("close-")); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        // The data folder the program runs on: two downloaded books with covers of their own
        // colours, a reader who has seen the guides, the loopback web service as the server.
        QList<FolderBook> books;
        for (qint64 id : {kFirstBook, kSecondBook})
            books << FolderBook{id,
                                900 + id,
                                QStringLiteral("灯塔%1").arg(id),
                                QStringLiteral("Lighthouse %1").arg(id),
                                closeBook(int(id) * 10),
                                id == kFirstBook ? QColor(255, 0, 255) : QColor(0, 210, 0)};
        prepareFolder(books);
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
        QVERIFY(xdo({QStringLiteral("type"), kWord}));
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

    // A passage selected, "笔记", a note typed, and the program closed with the editor open: the
    // note is on disk as "完成" would have stored it. Nothing typed, or "返回" first, keeps
    // nothing.
    void noteTypedWhenTheProgramCloses_data() {
        QTest::addColumn<QString>("close");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("kept");
        QTest::newRow("close button") << "window"
                                      << "kept by the close button" << true;
        QTest::newRow("quit shortcut") << "ctrl+q"
                                       << "kept by the quit shortcut" << true;
        QTest::newRow("SIGTERM") << "sigterm"
                                 << "kept by sigterm" << true;
        QTest::newRow("close button, nothing typed") << "window"
                                                     << "" << false;
        QTest::newRow("返回, then the close button") << "back"
                                                     << "thrown away" << false;
    }
    void noteTypedWhenTheProgramCloses() {
        QFETCH(QString, close);
        QFETCH(QString, text);
        QFETCH(bool, kept);
        const QStringList before = storedNotes();
        QVERIFY(startProgram());
        const QImage page = openFromShelf(isGreen);
        QVERIFY2(sameText(page, m_secondBookPage), "the book opened at another page");
        // Each case on a line of its own, apart from the others.
        const QList<int> lines = fullLines(page);
        const int line = 1 + 2 * int(m_noteLines.size());
        QVERIFY2(lines.size() > line, qPrintable(QStringLiteral("%1 lines").arg(lines.size())));
        const int y = lines.at(line);
        QVERIFY(openNoteEditor(y));
        QVERIFY(clickAt({160, 190})); // the text field
        if (!text.isEmpty())
            QVERIFY(xdo({QStringLiteral("type"), text}));
        // What is typed shows in the field.
        QVERIFY(zvrtest::waitUntil(
            [&] {
                // (a caret alone is a few pixels)
                return (countPixels(captureScreen(), QRect(12, 115, 296, 30), isText) > 40) ==
                       !text.isEmpty();
            },
            10000));
        m_captures.shot(QStringLiteral("note-typed"));
        if (close != "back") {
            QVERIFY(closeBy(close));
        } else {
            const QImage typed = settled(QRect(0, 0, 320, kScreenHeight));
            QVERIFY(clickAt({28, 22})); // 返回
            // It asks first: the question over the editor, answered "放弃" by Return.
            QVERIFY(zvrtest::waitUntil(
                [&] {
                    return differingPixels(typed, settled(QRect(0, 0, 320, kScreenHeight)),
                                           QRect(20, 200, 280, 150)) > 500;
                },
                10000));
            m_captures.shot(QStringLiteral("note-asked"));
            QVERIFY(xdo({QStringLiteral("key"), QStringLiteral("Return")}));
            QVERIFY(zvrtest::waitUntil(
                [&] {
                    return countPixels(captureScreen(), QRect(0, 330, 320, 200),
                                       isEditorBackground) < 320 * 20;
                },
                10000));
            m_captures.shot(QStringLiteral("note-thrown-away"));
            QVERIFY(closeWindow());
        }
        expectCleanExit();
        const QStringList after = storedNotes();
        QCOMPARE(after.size(), before.size() + (kept ? 1 : 0));
        if (kept)
            QCOMPARE(after.last(), text);
        m_noteLines << qMakePair(y, kept);
    }

    // Started again: the notes kept are underlined on the page where they were typed and listed
    // in the notes panel of the bottom bar; nothing shows for the others.
    void notesKeptAfterARestart() {
        QVERIFY(!m_noteLines.isEmpty());
        QVERIFY(startProgram());
        QImage page = openFromShelf(isGreen);
        QVERIFY(!page.isNull());
        int keptNotes = 0;
        auto underlined = [](const QImage &img, int y) {
            return countPixels(img, QRect(kDragFrom + 10, y + 5, kDragTo - kDragFrom - 20, 12),
                               isUnderline) > 20;
        };
        QVERIFY2(zvrtest::waitUntil(
                     [&] {
                         page = settledPage();
                         for (const auto &[y, kept] : std::as_const(m_noteLines))
                             if (underlined(page, y) != kept)
                                 return false;
                         return true;
                     },
                     20000),
                 "the underlines are not where the notes were kept");
        m_captures.shot(QStringLiteral("notes-underlined"));
        for (const auto &[y, kept] : std::as_const(m_noteLines))
            keptNotes += kept ? 1 : 0;
        // The notes panel: the bars, "目录", then "笔记".
        QVERIFY(showBars());
        QVERIFY(clickAt({32, 545}));
        settled(QRect(0, 0, 320, kScreenHeight)); // the drawer in place
        QVERIFY(clickAt({230, 505}));
        // One text of a note per row of the list (rows of its colour closer than a line apart
        // are one text).
        auto listedNotes = [](const QImage &img) {
            int texts = 0;
            int last = -100;
            for (int y = 44; y < 490; ++y) {
                if (countPixels(img, QRect(0, y, 300, 1), isListNoteText) <= 2)
                    continue;
                texts += y - last > 20 ? 1 : 0;
                last = y;
            }
            return texts;
        };
        QImage list;
        const bool listed = zvrtest::waitUntil(
            [&] {
                list = settled(QRect(0, 0, 320, kScreenHeight));
                return listedNotes(list) == keptNotes;
            },
            10000);
        if (!listed)
            list.save(m_captures.filePath(QStringLiteral("close-notes-list-failed.png")));
        QVERIFY2(
            listed,
            qPrintable(
                QStringLiteral("%1 notes listed, %2 kept").arg(listedNotes(list)).arg(keptNotes)));
        m_captures.shot(QStringLiteral("notes-list"));
        QVERIFY(closeWindow());
        expectCleanExit();
    }

    // A kept note's underline tapped, its text changed in the popup, and the program closed by
    // each road with the popup open: after a restart the new text is the one stored.
    void noteEditedInThePopupWhenTheProgramCloses_data() {
        QTest::addColumn<QString>("close");
        QTest::addColumn<int>("kept"); // which of the kept notes
        QTest::newRow("close button") << "window" << 0;
        QTest::newRow("quit shortcut") << "ctrl+q" << 1;
        QTest::newRow("SIGTERM") << "sigterm" << 2;
    }
    void noteEditedInThePopupWhenTheProgramCloses() {
        QFETCH(QString, close);
        QFETCH(int, kept);
        QList<int> keptLines;
        for (const auto &[y, isKept] : std::as_const(m_noteLines))
            if (isKept)
                keptLines << y;
        QVERIFY(keptLines.size() > kept);
        const QStringList before = storedNotes();
        QVERIFY(startProgram());
        QVERIFY(!openFromShelf(isGreen).isNull());
        // The note's underline tapped: the page splits and the popup shows its passage.
        QVERIFY(clickAt({160, keptLines.at(kept)}));
        QPoint passage;
        QVERIFY(zvrtest::waitUntil(
            [&] {
                passage = patchCentre(settled(QRect(0, 0, 320, kScreenHeight)), isPopupPassage, 60);
                return passage.x() >= 0;
            },
            10000));
        m_captures.shot(QStringLiteral("popup-open"));
        // Its text, below the passage: everything replaced by a new one.
        const QPoint field(160, passage.y() + 30);
        const QRect fieldArea(30, passage.y() + 12, 260, 40);
        const QImage old = settled(QRect(0, 0, 320, kScreenHeight));
        const QString text = QStringLiteral("edited in the popup, ") + close;
        QVERIFY(clickAt(field));
        QVERIFY(xdo({QStringLiteral("key"), QStringLiteral("ctrl+a")}));
        QVERIFY(
            xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text}));
        QVERIFY(zvrtest::waitUntil(
            [&] {
                return differingPixels(old, settled(QRect(0, 0, 320, kScreenHeight)), fieldArea) >
                       100;
            },
            10000));
        m_captures.shot(QStringLiteral("popup-typed"));
        QVERIFY(closeBy(close));
        expectCleanExit();
        const QStringList after = storedNotes();
        QCOMPARE(after.size(), before.size());
        QVERIFY2(after.contains(text), qPrintable(after.join(QStringLiteral(" | "))));
        QCOMPARE(after.count(text), 1);
        // The note's old text is gone, the others are as they were.
        QStringList others = before;
        QStringList rest = after;
        rest.removeOne(text);
        for (const QString &t : std::as_const(rest))
            others.removeOne(t);
        QCOMPARE(others.size(), 1);
    }
};

int main(int argc, char *argv[]) {
    return runOnVirtualDisplay(argc, argv, [&](bool haveDisplay) {
        TestSafeClose test(haveDisplay);
        return QTest::qExec(&test, argc, argv);
    });
}

#include "tst_safeclose.moc"

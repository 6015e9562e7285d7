// Notes being typed when the program itself (build/src/zevrin, a child process of this test) is
// closed as a person closes it, on a virtual X display (the window manager's close message, the
// quit shortcut, SIGTERM): a note typed in the editor is kept, as "完成" keeps it, and shows in
// the notes list and underlined after a restart; an empty editor, or one left by "返回" (and
// "放弃" in its question), keeps nothing. A note's text changed in the popup of its underline is
// kept too, as "保存" keeps it. Every close must end the program with exit code 0 and nothing
// from the allocator or a sanitizer on its output. What the screen shows is read from captures
// of the display; "display-captures/" keeps them for people to look at.

#include "CloseSuite.h"

#include "support/WebTestUtil.h"

#include <QTest>

using namespace zvrdisplay;

class TestCloseNotes : public CloseSuite {
    Q_OBJECT
public:
    explicit TestCloseNotes(bool haveDisplay) : CloseSuite(haveDisplay) {}

private:
    // The page of the second book the notes are typed on.
    QImage m_secondBookPage;
    // The lines of that page where a note was typed, and whether it was kept.
    QList<QPair<int, bool>> m_noteLines;

private slots:
    void initTestCase() {
        if (const QString missing = prepareDisplay(QStringLiteral("notes-at-close-"));
            !missing.isEmpty())
            QSKIP(qPrintable(missing));
        prepareBooks();
    }
    void cleanupTestCase() { removeFolder(); }

    // The second book read a page on and the window closed on it: the page the notes are
    // typed on, where the book opens from now on.
    void aPageToWriteOn() {
        QVERIFY(startProgram());
        QVERIFY(!openFromShelf(isGreen).isNull());
        m_secondBookPage = turn(1);
        QVERIFY(!m_secondBookPage.isNull());
        m_captures.shot(QStringLiteral("second-book"));
        QVERIFY(closeWindow());
        expectCleanExit();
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
            list.save(m_captures.filePath(QStringLiteral("notes-at-close-list-failed.png")));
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
        TestCloseNotes test(haveDisplay);
        return QTest::qExec(&test, argc, argv);
    });
}

#include "tst_closenotes.moc"

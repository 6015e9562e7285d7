// Where the reader puts things, checked as a person uses the program (build/src/zevrin, a child
// process of this test) on a virtual X display with real mouse and key input, what the screen
// shows read from captures of the display and what is kept read from the program's store:
//  - a bookmark stays in its chapter: marked on the first page of chapter 1, chapter 2's first
//    page (whose paragraphs carry the same ids) shows no ribbon, marking it adds a second
//    bookmark, and chapter 1's is still there;
//  - a page keeps its number after an edition switch that laid its chapter out again with a
//    spacer: closed there and started again, the program shows the same page under the same
//    number.
// "display-captures/" keeps the captures for people to look at.

#include "ProgramSuite.h"
#include "SwitchBook.h"

#include "support/EpubBuilder.h"
#include "support/LoopbackServer.h"
#include "support/WebTestUtil.h"

#include <QFile>
#include <QJsonObject>
#include <QTest>

#include <sqlite3.h>

namespace {

using namespace zvrdisplay;

constexpr qint64 kMarksBook = 1;
constexpr qint64 kSwitchBook = 2;
// The number under the page.
const QRect kPageNumber(110, kScreenHeight - 36, 100, 30);
// The bookmark ribbon at the top right of the page (under the top bar when the bars show).
const QRect kRibbon(290, 0, 30, 80);

bool isRibbon(QRgb c) {
    return qRed(c) > 150 && qGreen(c) < 90 && qBlue(c) < 90;
}
bool isCyan(QRgb c) {
    return qRed(c) < 40 && qGreen(c) > 180 && qBlue(c) > 180;
}
bool isOrange(QRgb c) {
    return qRed(c) > 225 && qGreen(c) > 110 && qGreen(c) < 150 && qBlue(c) < 30;
}

// Two chapters whose paragraph ids both start at 1, as the sample book's do.
zvrtest::EpubBuilder marksBook() {
    zvrtest::EpubBuilder b;
    for (int c = 1; c <= 2; ++c)
        b.addChapter(1000 + c,
                     QStringLiteral("<p id=\"1\">第%1章</p>").arg(c) +
                         zvrtest::EpubBuilder::paragraphs(2, 6, true, 150, 40 + c),
                     QStringLiteral("<p id=\"1\">Chapter %1</p>").arg(c) +
                         zvrtest::EpubBuilder::paragraphs(2, 6, false, 300, 40 + c),
                     QStringLiteral("第%1章").arg(c), QStringLiteral("Chapter %1").arg(c));
    return b;
}

// Rows of the program's store, read without writing (the program owns the file).
QList<QStringList> storeRows(const QString &file, const QString &sql) {
    QList<QStringList> rows;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return rows;
    }
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList row;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                row << QString::fromUtf8(
                    reinterpret_cast<const char *>(sqlite3_column_text(st, i)));
            rows << row;
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

} // namespace

class TestReaderPlaces : public ProgramSuite {
    Q_OBJECT
public:
    explicit TestReaderPlaces(bool haveDisplay)
        : ProgramSuite(haveDisplay, {300, QRect(0, 0, 320, kScreenHeight)},
                       {QStringLiteral("AddressSanitizer"), QStringLiteral("runtime error"),
                        QStringLiteral("Segmentation")}) {}

private:
    // The languages of the spans the reading record holds for a book (server id).
    QList<int> spanLanguages(qint64 book) const {
        QList<int> languages;
        for (const QJsonObject &span : m_server->experiences(m_account))
            if (span.value("bookId").toInteger() == book)
                languages << span.value("language").toInt();
        return languages;
    }

    QString storeFile() const { return m_env->root() + QStringLiteral("/Documents/Zevrin.sqlite"); }

    static bool ribbonShown(const QImage &screen) {
        return countPixels(screen, kRibbon, isRibbon) > 30;
    }
    // A chapter chosen in the contents drawer (row `row` from 0); the page it shows, settled.
    QImage chooseChapter(int row) {
        const QImage before = settledPage();
        if (!barsShown(before) && !showBars())
            return {};
        if (!clickAt({32, kScreenHeight - 23})) // 目录
            return {};
        settled();
        if (!clickAt({80, 70 + 50 * row}))
            return {};
        QImage now;
        zvrtest::waitUntil(
            [&] {
                now = settledPage();
                return !barsShown(now) && !samePage(now, before);
            },
            20000);
        return now;
    }
    // The bottom bar's bookmark button; the screen once the ribbon follows.
    QImage pressBookmark(bool expectRibbon) {
        if (!showBarsIfHidden())
            return {};
        if (!clickAt({288, kScreenHeight - 23})) // 书签
            return {};
        QImage now;
        zvrtest::waitUntil(
            [&] {
                now = settled();
                return ribbonShown(now) == expectRibbon;
            },
            10000);
        return now;
    }

private slots:
    void initTestCase() {
        if (const QString missing = prepareDisplay(QStringLiteral("places-")); !missing.isEmpty())
            QSKIP(qPrintable(missing));
        // The data folder the program runs on: the two books with covers of their own colours,
        // a reader who has seen the guides, the loopback web service as the server.
        QList<FolderBook> books;
        for (qint64 id : {kMarksBook, kSwitchBook})
            books << FolderBook{id,
                                800 + id,
                                QStringLiteral("书%1").arg(id),
                                QStringLiteral("Book %1").arg(id),
                                id == kMarksBook ? marksBook() : switchBook(),
                                id == kMarksBook ? QColor(0, 220, 220) : QColor(255, 128, 0)};
        prepareFolder(books);
    }
    void cleanupTestCase() { removeFolder(); }

    // Chapter 1 marked on its first page; chapter 2's first page, whose top paragraph has the
    // same id, shows no ribbon; marked too, the store holds both, and chapter 1 is still marked.
    void bookmarksStayInTheirChapter() {
        QVERIFY(startProgram());
        QVERIFY(!openFromShelf(isCyan).isNull());
        QVERIFY2(ribbonShown(pressBookmark(true)), "no ribbon after the bookmark button");
        m_captures.shot(QStringLiteral("chapter-1-marked"));
        const QString marks = QStringLiteral(
            "SELECT ChapterID, paragraphID FROM ZVRBookMark WHERE bookID = 1 ORDER BY ChapterID");
        QCOMPARE(storeRows(storeFile(), marks).size(), 1);

        // The marks of a page are set once its chapter has loaded, which a slow machine shows a
        // moment after the page: the ribbon is read until the screen is still with it gone.
        QVERIFY(!chooseChapter(1).isNull());
        QVERIFY2(zvrtest::waitUntil([&] { return !ribbonShown(settledPage()); }, 10000),
                 "chapter 1's bookmark shows in chapter 2");
        m_captures.shot(QStringLiteral("chapter-2"));

        QVERIFY2(ribbonShown(pressBookmark(true)), "no ribbon after the bookmark button");
        m_captures.shot(QStringLiteral("chapter-2-marked"));
        const auto rows = storeRows(storeFile(), marks);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).value(0), QStringLiteral("0"));
        QCOMPARE(rows.at(1).value(0), QStringLiteral("1"));
        QCOMPARE(rows.at(0).value(1), rows.at(1).value(1)); // the same paragraph id

        QVERIFY(!chooseChapter(0).isNull());
        QVERIFY2(zvrtest::waitUntil([&] { return ribbonShown(settledPage()); }, 10000),
                 "chapter 1's bookmark is gone");
        m_captures.shot(QStringLiteral("chapter-1-again"));
        QVERIFY(closeWindow());
        expectCleanExit();
    }

    // English after a switch by the top bar's button on the second Chinese page: the span read
    // until then goes to the reading record as Chinese; chapter 1 is laid out again with a
    // spacer (a page more than its own layout); on chapter 2's first page the window is closed.
    // Started again, the book shows that page under the number it had.
    void pageNumberKeptAfterASwitch() {
        QVERIFY(startProgram());
        QVERIFY(!openFromShelf(isOrange).isNull());
        QVERIFY(!turn().isNull());
        // The language buttons wait until both editions are laid out: tapped until English
        // shows.
        QVERIFY(switchEdition({190, 22})); // English
        m_captures.shot(QStringLiteral("switched"));
        QVERIFY2(zvrtest::waitUntil([&] { return !spanLanguages(802).isEmpty(); }, 20000),
                 "the switch sent no span");
        QCOMPARE(spanLanguages(802), QList<int>{1});
        const QString state = QStringLiteral("SELECT lastReadEdition, lastReadChapterID, "
                                             "changeTimes FROM ZVRBookState WHERE bookID = 2");
        QVERIFY(zvrtest::waitUntil(
            [&] {
                const auto rows = storeRows(storeFile(), state);
                return !rows.isEmpty() && rows.first().value(0) == QLatin1String("2");
            },
            10000));
        QCOMPARE(storeRows(storeFile(), state).first().value(2), QStringLiteral("1")); // spacer
        // On through the spaced chapter to chapter 2's first page.
        QImage page;
        QVERIFY(zvrtest::waitUntil(
            [&] {
                page = turn();
                const auto rows = storeRows(storeFile(), state);
                return !page.isNull() && !rows.isEmpty() &&
                       rows.first().value(1) == QLatin1String("1002");
            },
            60000));
        page = settledPage();
        m_captures.shot(QStringLiteral("chapter-2-after-the-switch"));
        QVERIFY2(countPixels(page, kPageNumber, [](QRgb c) { return qGray(c) < 200; }) > 10,
                 "no number under the page");
        QVERIFY(closeWindow());
        expectCleanExit();

        QVERIFY(startProgram());
        const QImage again = openFromShelf(isOrange);
        m_captures.shot(QStringLiteral("started-again"));
        QVERIFY2(samePage(again, page), "started again on another page");
        QVERIFY2(differingPixels(again, page, kPageNumber) == 0,
                 "the page shows another number after the restart");
        QVERIFY(closeWindow());
        expectCleanExit();
    }
};

int main(int argc, char *argv[]) {
    return runOnVirtualDisplay(argc, argv, [&](bool haveDisplay) {
        TestReaderPlaces test(haveDisplay);
        return QTest::qExec(&test, argc, argv);
    });
}

#include "tst_readerplaces.moc"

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

#include "DisplaySupport.h"

#include "Logic/HomePage/ZVRWelcomeModel.h"
#include "Models/ZVRBook.h"
#include "Platform/UserDefaults.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRFileManager.h"
#include "Utils/ZVRPlistUtil.h"

#include "support/EpubBuilder.h"
#include "support/LoopbackServer.h"
#include "support/TestEnvironment.h"
#include "support/WebTestUtil.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <sqlite3.h>

namespace {

using namespace zvrdisplay;

constexpr qint64 kMarksBook = 1;
constexpr qint64 kSwitchBook = 2;
constexpr int kScreenHeight = 568;
const QRect kPageArea(0, 0, 320, kScreenHeight - 40);
const QRect kPageText(0, 50, 320, kScreenHeight - 100);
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

QByteArray solidPicture(const QColor &colour) {
    QImage img(90, 120, QImage::Format_RGB32);
    img.fill(colour);
    return zvrtest::EpubBuilder::pngBytes(img);
}

// A paragraph of a fixed height (points), so that the layout is known to the point.
QString block(int id, int height, const QString &text) {
    return QStringLiteral("<p id=\"%1\" style=\"height:%2px;margin:0;padding:0;overflow:hidden\">"
                          "%3</p>")
        .arg(id)
        .arg(height)
        .arg(text);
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

// Chapter 1: the Chinese paragraphs are 200 points high, so paragraph 3 is the first to end on
// the second page (468 points a page); in English paragraph 3 starts 122 points down the second
// page, and the chapter of 1852 points fills its fourth page but for 20 points. A switch on the
// second Chinese page aligns paragraph 3 with a spacer, which gives the English chapter a fifth
// page; chapter 2 follows.
zvrtest::EpubBuilder switchBook() {
    zvrtest::EpubBuilder b;
    QString zh, en;
    for (int id = 1; id <= 6; ++id)
        zh += block(id, 200, QStringLiteral("第一章第%1段。").arg(id));
    const QList<int> heights{490, 100, 300, 300, 300, 362};
    for (int id = 1; id <= 6; ++id)
        en += block(id, heights[id - 1], QStringLiteral("Chapter one, paragraph %1.").arg(id));
    b.addChapter(1001, zh, en, QStringLiteral("第1章"), QStringLiteral("Chapter 1"));
    b.addChapter(1002,
                 block(1, 300, QStringLiteral("第二章第1段。")) +
                     block(2, 300, QStringLiteral("第二章第2段。")),
                 block(1, 300, QStringLiteral("Chapter two, paragraph 1.")) +
                     block(2, 300, QStringLiteral("Chapter two, paragraph 2.")),
                 QStringLiteral("第2章"), QStringLiteral("Chapter 2"));
    return b;
}

bool samePage(const QImage &a, const QImage &b) {
    return !a.isNull() && !b.isNull() && differingPixels(a, b, kPageArea) < 150;
}

// The centre of the largest patch of pixels that pass `test` (4-connected), if it has at least
// `least` pixels.
QPoint patchCentre(const QImage &img, const std::function<bool(QRgb)> &test, int least = 400) {
    const int w = img.width(), h = img.height();
    QVector<int> seen(w * h, 0);
    int bestCount = 0;
    QPoint best(-1, -1);
    for (int y0 = 0; y0 < h; ++y0)
        for (int x0 = 0; x0 < w; ++x0) {
            if (seen[y0 * w + x0] || !test(img.pixel(x0, y0)))
                continue;
            QList<QPoint> stack{{x0, y0}};
            seen[y0 * w + x0] = 1;
            qint64 sx = 0, sy = 0;
            int count = 0;
            while (!stack.isEmpty()) {
                const QPoint p = stack.takeLast();
                sx += p.x();
                sy += p.y();
                ++count;
                for (const QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const QPoint q = p + d;
                    if (q.x() < 0 || q.y() < 0 || q.x() >= w || q.y() >= h ||
                        seen[q.y() * w + q.x()] || !test(img.pixel(q)))
                        continue;
                    seen[q.y() * w + q.x()] = 1;
                    stack.append(q);
                }
            }
            if (count > bestCount) {
                bestCount = count;
                best = QPoint(int(sx / count), int(sy / count));
            }
        }
    return bestCount >= least ? best : QPoint(-1, -1);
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

class TestReaderPlaces : public QObject {
    Q_OBJECT
public:
    explicit TestReaderPlaces(bool haveDisplay) : m_haveDisplay(haveDisplay) {}

private:
    bool m_haveDisplay;
    std::unique_ptr<zvrtest::TestEnvironment> m_env;
    std::unique_ptr<zvrtest::LoopbackServer> m_server;
    std::unique_ptr<QProcess> m_program;
    QByteArray m_output;
    QDir m_captures;
    int m_step = 0;
    QString m_account; // signed in: the reading record takes its spans

    // The languages of the spans the reading record holds for a book (server id).
    QList<int> spanLanguages(qint64 book) const {
        QList<int> languages;
        for (const QJsonObject &span : m_server->experiences(m_account))
            if (span.value("bookId").toInteger() == book)
                languages << span.value("language").toInt();
        return languages;
    }

    QImage shot(const QString &name) {
        const QImage img = captureScreen();
        img.save(m_captures.filePath(
            QStringLiteral("places-%1-%2.png").arg(++m_step, 2, 10, QChar(u'0')).arg(name)));
        return img;
    }
    QString storeFile() const { return m_env->root() + QStringLiteral("/Documents/Zevrin.sqlite"); }

    // ---- the program ----

    bool startProgram() {
        m_output.clear();
        m_program = std::make_unique<QProcess>();
        m_program->setProcessChannelMode(QProcess::MergedChannels);
        connect(m_program.get(), &QProcess::readyRead, this,
                [this] { m_output += m_program->readAll(); });
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("ZEVRIN_HOME"), m_env->root());
        m_program->setProcessEnvironment(env);
        m_program->start(QStringLiteral(ZVR_PROGRAM_PATH), {});
        return m_program->waitForStarted(10000);
    }
    bool running() const { return m_program && m_program->state() == QProcess::Running; }
    // The close button of a window manager: WM_DELETE_WINDOW to the program's window.
    bool closeWindow() {
        const QByteArray ids =
            run(QStringLiteral("xdotool"),
                {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                 QString::number(m_program->processId())});
        const unsigned long window = ids.trimmed().split('\n').value(0).trimmed().toULong();
        return window && sendDeleteWindow(window);
    }
    void expectCleanExit() {
        QVERIFY2(zvrtest::waitUntil([this] { return !running(); }, 60000),
                 "the program did not end");
        m_output += m_program->readAll();
        const QString output = QString::fromLocal8Bit(m_output);
        for (const char *bad : {"AddressSanitizer", "runtime error", "Segmentation"})
            QVERIFY2(!output.contains(QLatin1String(bad)), qPrintable(output.right(3000)));
        QCOMPARE(m_program->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_program->exitCode(), 0);
    }

    // ---- the screen ----

    // The screen once it has stopped moving: three captures in a row alike over `area`.
    QImage settled(const QRect &area = QRect(0, 0, 320, kScreenHeight)) {
        QImage last, now;
        int alike = 0;
        zvrtest::waitUntil(
            [&] {
                now = captureScreen();
                alike = !last.isNull() && differingPixels(last, now, area) == 0 ? alike + 1 : 0;
                last = now;
                return alike >= 2;
            },
            20000);
        return now;
    }
    QImage settledPage() {
        QImage page;
        zvrtest::waitUntil(
            [&] {
                page = settled();
                return countPixels(page, kPageText, isText) > 300;
            },
            30000);
        return page;
    }
    bool clickAt(QPoint p) {
        return xdo({QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()),
                    QStringLiteral("click"), QStringLiteral("1")});
    }
    // The top bar is dark; the page's title area is light.
    static bool barsShown(const QImage &screen) {
        return countPixels(screen, QRect(0, 0, 320, 44), isText) > 5000;
    }
    bool showBars() {
        return clickAt({160, 300}) &&
               zvrtest::waitUntil([&] { return barsShown(settled()); }, 10000);
    }
    static bool ribbonShown(const QImage &screen) {
        return countPixels(screen, kRibbon, isRibbon) > 30;
    }
    // Opens the book of the cover from the shelf; the first page it shows, settled.
    QImage openFromShelf(const std::function<bool(QRgb)> &cover) {
        QPoint at;
        if (!zvrtest::waitUntil(
                [&] {
                    at = patchCentre(captureScreen(), cover);
                    return at.x() >= 0;
                },
                60000))
            return {};
        for (int tap = 0; tap < 3; ++tap) {
            at = patchCentre(settled(), cover);
            if (at.x() < 0)
                return tap > 0 ? settledPage() : QImage();
            if (!clickAt(at))
                return {};
            if (zvrtest::waitUntil([&] { return patchCentre(settled(), cover).x() < 0; }, 10000))
                return settledPage();
        }
        return {};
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
        if (!barsShown(settledPage()) && !showBars())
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
    // Turns a page with the wheel and waits until it shows.
    QImage turn() {
        const QImage before = settledPage();
        if (!xdo({QStringLiteral("mousemove"), QStringLiteral("160"), QStringLiteral("300"),
                  QStringLiteral("click"), QStringLiteral("5")}))
            return {};
        QImage after;
        zvrtest::waitUntil(
            [&] {
                after = settledPage();
                return !samePage(before, after);
            },
            20000);
        return after;
    }

private slots:
    void initTestCase() {
        if (!m_haveDisplay)
            QSKIP("no virtual X display (Xvfb) here");
        for (const char *tool : {"xdotool", "xwd"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is missing").arg(QString::fromLatin1(tool))));
        QVERIFY(QFileInfo::exists(QStringLiteral(ZVR_PROGRAM_PATH)));
        QDir here(QDir::currentPath());
        here.mkpath(QStringLiteral("display-captures"));
        m_captures = QDir(here.filePath(QStringLiteral("display-captures")));
        for (const QString &old : m_captures.entryList({QStringLiteral("places-*.png")}))
            m_captures.remove(old);

        // The data folder the program runs on: the two books with covers of their own colours,
        // a reader who has seen the guides, the loopback web service as the server.
        m_env = std::make_unique<zvrtest::TestEnvironment>();
        m_server = std::make_unique<zvrtest::LoopbackServer>();
        QVERIFY(m_server->start());
        m_server->setVersionInfo(QStringLiteral("1.0"), QStringLiteral("1.0"), QString());
        QFile config(ZVRPlistUtil::userPlistPath(QStringLiteral("Info")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                     "<key>ServerHost</key><string>" +
                     m_server->baseUrl().toUtf8() + "</string></dict></plist>\n");
        config.close();
        auto &db = ZVRDBAction::sharedDBAction();
        db.startMergeData();
        for (qint64 id : {kMarksBook, kSwitchBook}) {
            ZVRBook book;
            book.bookId = id;
            book.bookServerId = 800 + id;
            book.bookType = 1;
            book.bookChineseTitle = QStringLiteral("书%1").arg(id);
            book.bookEnglishTitle = QStringLiteral("Book %1").arg(id);
            QVERIFY(db.saveBook(book));
            QVERIFY(db.updateBookDownloadState(id, 4));
            QVERIFY((id == kMarksBook ? marksBook() : switchBook())
                        .writeBook(ZVRFileManager::getBookSavePath(id) +
                                       QStringLiteral("/%1.zip").arg(id),
                                   QString::number(id)));
            QFile cover(
                ZVRFileManager::getBookCoverFilePath(id, QStringLiteral("%1Image").arg(id)));
            QVERIFY(cover.open(QIODevice::WriteOnly));
            cover.write(solidPicture(id == kMarksBook ? QColor(0, 220, 220) : QColor(255, 128, 0)));
        }
        ZVRWelcomeModel::noteGuideShown();
        auto &defaults = platform::UserDefaults::standard();
        defaults.setObject(QStringLiteral("firstRead"), QStringLiteral("Yes"));
        m_account = m_server->addAccount(QStringLiteral("reader@zevrin.test"),
                                         QStringLiteral("secret_1"), QStringLiteral("读者"));
        defaults.setObject(QStringLiteral("accountID"), m_account);
        defaults.setObject(QStringLiteral("sessionID"), m_server->createSession(m_account));
        defaults.setObject(QStringLiteral("email"), QStringLiteral("reader@zevrin.test"));
        // From here on only the program writes in the folder.
        zvrtest::TestEnvironment::resetSingletons();
    }
    void cleanupTestCase() {
        if (running()) {
            m_program->kill();
            m_program->waitForFinished(10000);
        }
        m_program.reset();
        m_server.reset();
        m_env.reset();
    }

    // Chapter 1 marked on its first page; chapter 2's first page, whose top paragraph has the
    // same id, shows no ribbon; marked too, the store holds both, and chapter 1 is still marked.
    void bookmarksStayInTheirChapter() {
        QVERIFY(startProgram());
        QVERIFY(!openFromShelf(isCyan).isNull());
        QVERIFY2(ribbonShown(pressBookmark(true)), "no ribbon after the bookmark button");
        shot(QStringLiteral("chapter-1-marked"));
        const QString marks = QStringLiteral(
            "SELECT ChapterID, paragraphID FROM ZVRBookMark WHERE bookID = 1 ORDER BY ChapterID");
        QCOMPARE(storeRows(storeFile(), marks).size(), 1);

        const QImage second = chooseChapter(1);
        shot(QStringLiteral("chapter-2"));
        QVERIFY(!second.isNull());
        QVERIFY2(!ribbonShown(second), "chapter 1's bookmark shows in chapter 2");

        QVERIFY2(ribbonShown(pressBookmark(true)), "no ribbon after the bookmark button");
        shot(QStringLiteral("chapter-2-marked"));
        const auto rows = storeRows(storeFile(), marks);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).value(0), QStringLiteral("0"));
        QCOMPARE(rows.at(1).value(0), QStringLiteral("1"));
        QCOMPARE(rows.at(0).value(1), rows.at(1).value(1)); // the same paragraph id

        const QImage first = chooseChapter(0);
        shot(QStringLiteral("chapter-1-again"));
        QVERIFY2(ribbonShown(first), "chapter 1's bookmark is gone");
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
        const QImage chinese = settledPage();
        QVERIFY(zvrtest::waitUntil(
            [&] {
                if (!barsShown(settledPage()) && !showBars())
                    return false;
                if (!clickAt({190, 22})) // English
                    return false;
                const QImage now = settledPage();
                return !samePage(now, chinese) && !barsShown(now);
            },
            60000));
        shot(QStringLiteral("switched"));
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
        shot(QStringLiteral("chapter-2-after-the-switch"));
        QVERIFY2(countPixels(page, kPageNumber, [](QRgb c) { return qGray(c) < 200; }) > 10,
                 "no number under the page");
        QVERIFY(closeWindow());
        expectCleanExit();

        QVERIFY(startProgram());
        const QImage again = openFromShelf(isOrange);
        shot(QStringLiteral("started-again"));
        QVERIFY2(samePage(again, page), "started again on another page");
        QVERIFY2(differingPixels(again, page, kPageNumber) == 0,
                 "the page shows another number after the restart");
        QVERIFY(closeWindow());
        expectCleanExit();
    }
};

int runReaderPlacesTests(bool haveDisplay, int argc, char *argv[]) {
    TestReaderPlaces test(haveDisplay);
    return QTest::qExec(&test, argc, argv);
}

int main(int argc, char *argv[]) {
    VirtualDisplay display;
    const bool haveDisplay = display.start();
    if (haveDisplay) {
        qputenv("DISPLAY", display.name().toLatin1());
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    int rc = 0;
    {
        QApplication app(argc, argv);
        rc = runReaderPlacesTests(haveDisplay, argc, argv);
    }
    display.stop();
    return rc;
}

#include "tst_readerplaces.moc"

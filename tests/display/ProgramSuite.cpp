/*
 * Builds a data folder for the program, starts the program as a process of its own on the virtual
 * display, and reads its state from screen captures. prepareFolder must come first: it makes the
 * environment and the loopback server, writes the config plist that points the program at the
 * server, stores the books with their files and single-colour covers, and signs a reader in.
 * startProgram then launches the binary with ZEVRIN_HOME set to that folder and gathers its merged
 * output, which expectCleanExit scans for unwanted text. The screen helpers wait for captures to
 * stop changing, find covers as colour patches, and turn pages with the wheel, judging change by
 * pixel differences.
 */
#include "ProgramSuite.h"

#include "Logic/HomePage/ZVRWelcomeModel.h"
#include "Models/ZVRBook.h"
#include "Platform/UserDefaults.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRFileManager.h"
#include "Utils/ZVRPlistUtil.h"

#include "support/WebTestUtil.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace zvrdisplay {

// Finds the 4-connected patches of pixels that pass `test` and returns the centre of gravity of
// the largest. For example, with patches of 40 and 300 pixels and least 200, the result is the
// 300-pixel patch's centre. When the largest is smaller than `least`, the result is (-1, -1).
QPoint patchCentre(const QImage &img, const std::function<bool(QRgb)> &test, int least) {
    const int w = img.width(), h = img.height();
    QVector<int> seen(w * h, 0);
    int bestCount = 0;
    QPoint best(-1, -1);
    for (int y0 = 0; y0 < h; ++y0)
        for (int x0 = 0; x0 < w; ++x0) {
            if (seen[y0 * w + x0] || !test(img.pixel(x0, y0)))
                continue;
            QList<QPoint> stack{{x0, y0}};
            // A pixel is marked when it is pushed, so each pixel enters the stack only once.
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

bool samePage(const QImage &a, const QImage &b) {
    // A null image never matches, so a failed capture counts as a different page.
    return !a.isNull() && !b.isNull() && differingPixels(a, b, kPageArea) < 150;
}

ProgramSuite::ProgramSuite(bool haveDisplay, PageSigns signs, QStringList badOutput)
    : DisplaySuite(haveDisplay), m_signs(signs), m_badOutput(std::move(badOutput)) {}

// ---- the data folder ----

void ProgramSuite::prepareFolder(const QList<FolderBook> &books) {
    // QVERIFY returns from this function on failure, so the remaining set-up is skipped.
    QVERIFY(QFileInfo::exists(QStringLiteral(ZVR_PROGRAM_PATH)));
    m_env = std::make_unique<zvrtest::TestEnvironment>();
    m_server = std::make_unique<zvrtest::LoopbackServer>();
    QVERIFY(m_server->start());
    m_server->setVersionInfo(QStringLiteral("1.0"), QStringLiteral("1.0"), QString());
    QFile config(ZVRPlistUtil::userPlistPath(QStringLiteral("Info")));
    QVERIFY(config.open(QIODevice::WriteOnly));
    // The plist's ServerHost key points the program at the loopback server's base URL.
    config.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                 "<key>ServerHost</key><string>" +
                 m_server->baseUrl().toUtf8() + "</string></dict></plist>\n");
    config.close();
    auto &db = ZVRDBAction::sharedDBAction();
    db.startMergeData();
    for (const FolderBook &b : books) {
        ZVRBook book;
        book.bookId = b.id;
        book.bookServerId = b.serverId;
        book.bookType = 1;
        book.bookChineseTitle = b.chineseTitle;
        book.bookEnglishTitle = b.englishTitle;
        QVERIFY(db.saveBook(book));
        QVERIFY(db.updateBookDownloadState(b.id, 4));
        // The book's content is written as "<id>.zip" in its save folder.
        QVERIFY(b.content.writeBook(ZVRFileManager::getBookSavePath(b.id) +
                                        QStringLiteral("/%1.zip").arg(b.id),
                                    QString::number(b.id)));
        QFile cover(
            ZVRFileManager::getBookCoverFilePath(b.id, QStringLiteral("%1Image").arg(b.id)));
        QVERIFY(cover.open(QIODevice::WriteOnly));
        // A flat 90×120 cover of the book's own colour is what patchCentre later looks for on the
        // shelf.
        QImage picture(90, 120, QImage::Format_RGB32);
        picture.fill(b.cover);
        cover.write(zvrtest::EpubBuilder::pngBytes(picture));
    }
    ZVRWelcomeModel::noteGuideShown();
    platform::UserDefaults::standard().setObject(QStringLiteral("firstRead"),
                                                 QStringLiteral("Yes"));
    m_account = signIn(QStringLiteral("reader@zevrin.test"), QStringLiteral("secret_1"),
                       QStringLiteral("读者"));
    // From here on only the program writes in the folder.
    zvrtest::TestEnvironment::resetSingletons();
}

void ProgramSuite::removeFolder() {
    // The program is killed first, because it uses the server and the folder that the next resets
    // remove.
    if (running()) {
        m_program->kill();
        m_program->waitForFinished(10000);
    }
    m_program.reset();
    m_server.reset();
    m_env.reset();
}

// ---- the program ----

bool ProgramSuite::startProgram() {
    m_output.clear();
    m_program = std::make_unique<QProcess>();
    // Standard error is merged into the output, so expectCleanExit also scans the program's
    // warnings.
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

bool ProgramSuite::running() const {
    return m_program && m_program->state() == QProcess::Running;
}

QList<unsigned long> ProgramSuite::programWindows() {
    const QByteArray ids = run(QStringLiteral("xdotool"),
                               {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                QStringLiteral("--pid"), QString::number(m_program->processId())});
    QList<unsigned long> windows;
    // Empty output splits into one empty line, which becomes window 0. programWindow therefore
    // gives 0 when no window is visible.
    for (const QByteArray &line : ids.trimmed().split('\n'))
        windows << line.trimmed().toULong();
    return windows;
}

unsigned long ProgramSuite::programWindow() {
    return programWindows().value(0);
}

bool ProgramSuite::closeWindow(unsigned long window) {
    if (!window)
        window = programWindow();
    if (!window)
        return false;
    // The count grows before sending, so it includes attempts that fail.
    ++m_windowCloses;
    return sendDeleteWindow(window);
}

void ProgramSuite::expectCleanExit() {
    QVERIFY2(zvrtest::waitUntil([this] { return !running(); }, 60000), "the program did not end");
    // Reads whatever arrived after the last readyRead. A failure shows the last 3000 characters of
    // the output.
    m_output += m_program->readAll();
    const QString output = QString::fromLocal8Bit(m_output);
    for (const QString &bad : std::as_const(m_badOutput))
        QVERIFY2(!output.contains(bad), qPrintable(output.right(3000)));
    QCOMPARE(m_program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_program->exitCode(), 0);
}

// ---- the screen ----

QImage ProgramSuite::settled(const QRect &area) {
    // Returns once two comparisons in a row find no differing pixel in the watched area, which
    // means three identical captures. After 20 s it returns the last capture anyway.
    const QRect watched = area.isNull() ? m_signs.settleArea : area;
    QImage last, now;
    int alike = 0;
    zvrtest::waitUntil(
        [&] {
            now = captureScreen();
            alike = !last.isNull() && differingPixels(last, now, watched) == 0 ? alike + 1 : 0;
            last = now;
            return alike >= 2;
        },
        20000);
    return now;
}

QImage ProgramSuite::settledPage() {
    QImage page;
    zvrtest::waitUntil(
        [&] {
            page = settled();
            // The page counts as shown once there are more than m_signs.textPixels dark pixels.
            // After 30 s it returns the last capture whether shown or not.
            return countPixels(page, kPageText, isText) > m_signs.textPixels;
        },
        30000);
    return page;
}

bool ProgramSuite::waitForCover(const std::function<bool(QRgb)> &cover, QPoint *at) {
    return zvrtest::waitUntil(
        [&] {
            *at = patchCentre(captureScreen(), cover);
            return at->x() >= 0;
        },
        60000);
}

QImage ProgramSuite::openFromShelf(const std::function<bool(QRgb)> &cover) {
    QPoint at;
    if (!waitForCover(cover, &at))
        return {};
    // The cover is tapped once the shelf has come to rest (a tap while it still moves in
    // is not one), and again should the shelf stay.
    for (int tap = 0; tap < 3; ++tap) {
        // Only the left 320 pixels over the full height must come to rest before a tap.
        at = patchCentre(settled(QRect(0, 0, 320, kScreenHeight)), cover);
        // If the shelf is gone before any tap (tap 0), the page was not opened here, so the result
        // is null.
        if (at.x() < 0) // the shelf is gone: the book opens
            return tap > 0 ? settledPage() : QImage();
        if (!clickAt(at))
            return {};
        // Waits up to 10 s for the cover to leave the screen. If it stays, the loop taps again, up
        // to three taps.
        if (zvrtest::waitUntil([&] { return patchCentre(settled(), cover).x() < 0; }, 10000))
            return settledPage();
    }
    return {};
}

bool ProgramSuite::barsShown(const QImage &screen) {
    // The bars count as shown when the top strip, 320 by 44, holds more than 5000 dark pixels.
    return countPixels(screen, QRect(0, 0, 320, 44), isText) > 5000;
}

bool ProgramSuite::showBars() {
    // A tap at the middle of the page, (160, 300), brings the bars up.
    return clickAt({160, 300}) && zvrtest::waitUntil([&] { return barsShown(settled()); }, 10000);
}

bool ProgramSuite::showBarsIfHidden() {
    return barsShown(settledPage()) || showBars();
}

bool ProgramSuite::switchEdition(QPoint button) {
    const QImage before = settledPage();
    // Shows the bars and taps the button again until the page changes and the bars are hidden, for
    // at most 60 s.
    return zvrtest::waitUntil(
        [&] {
            if (!showBarsIfHidden() || !clickAt(button))
                return false;
            const QImage now = settledPage();
            return !samePage(now, before) && !barsShown(now);
        },
        60000);
}

bool ProgramSuite::wheel(int notches, int delayMs) {
    // Wheel button 5 scrolls down, for positive notches, and 4 scrolls up. --delay spaces the
    // repeated clicks.
    const QString button = notches > 0 ? QStringLiteral("5") : QStringLiteral("4");
    return xdo({QStringLiteral("mousemove"), QStringLiteral("160"), QStringLiteral("300"),
                QStringLiteral("click"), QStringLiteral("--repeat"), QString::number(qAbs(notches)),
                QStringLiteral("--delay"), QString::number(delayMs), button});
}

QImage ProgramSuite::turn(int notches) {
    const QImage before = settledPage();
    if (!wheel(notches))
        return {};
    QImage after;
    // Returns the last page captured within 20 s, even if it never changed.
    zvrtest::waitUntil(
        [&] {
            after = settledPage();
            return !samePage(before, after);
        },
        20000);
    return after;
}

} // namespace zvrdisplay

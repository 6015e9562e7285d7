/*
 * Helpers and CloseSuite drive the reader program on a real display and judge its screen by pixel
 * colour. Colour predicates classify pixels, sameText and fullLines compare or scan captured
 * pages, and CloseSuite prepares two bilingual books, waits for pages, reads stored notes, closes
 * the program by one of three routes and opens the note editor by dragging across a text line with
 * xdotool. openNoteEditor relies on popupMenu to find the menu window.
 */
#include "CloseSuite.h"

#include "Models/ZVRNote.h"
#include "Utils/ZVRDBAction.h"

#include "support/EpubBuilder.h"
#include "support/TestEnvironment.h"
#include "support/WebTestUtil.h"

#include <QMap>
#include <QProcess>

namespace zvrdisplay {

namespace {

// A bilingual book of six chapters of several pages each; the English edition holds the word
// searched for.
zvrtest::EpubBuilder closeBook(int seed) {
    // Chapters get ids 1001 to 1006, each edition opening with paragraph id 1, and seed + c gives
    // each chapter its own generated text.
    zvrtest::EpubBuilder b;
    for (int c = 1; c <= 6; ++c)
        b.addChapter(
            1000 + c,
            QStringLiteral("<p id=\"1\">第%1章</p>").arg(c) +
                zvrtest::EpubBuilder::paragraphs(2, 10, true, 150, seed + c),
            QStringLiteral("<p id=\"1\">Chapter %1: the %2 by the sea</p>").arg(c).arg(kCloseWord) +
                zvrtest::EpubBuilder::paragraphs(2, 10, false, 300, seed + c),
            QStringLiteral("第%1章").arg(c), QStringLiteral("Chapter %1").arg(c));
    return b;
}

// Text of the page, its notes' underlines aside.
bool isPlainText(QRgb c) {
    return isText(c) && !isUnderline(c);
}

} // namespace

// Matches the magenta that prepareBooks gives the first book; isGreen matches the second book's
// green.
bool isMagenta(QRgb c) {
    return qRed(c) > 225 && qGreen(c) < 40 && qBlue(c) > 225;
}

bool isGreen(QRgb c) {
    return qRed(c) < 40 && qGreen(c) > 180 && qBlue(c) < 40;
}

// Within 2 of (255, 251, 230) in every channel, the colour openNoteEditor counts to see the editor
// open.
bool isEditorBackground(QRgb c) {
    return qAbs(qRed(c) - 255) < 3 && qAbs(qGreen(c) - 251) < 3 && qAbs(qBlue(c) - 230) < 3;
}

bool isUnderline(QRgb c) {
    return qRed(c) > qBlue(c) + 40 && qGray(c) < 200;
}

bool isPopupPassage(QRgb c) {
    return qRed(c) < 170 && qGreen(c) > 180 && qBlue(c) > 220;
}

bool isListNoteText(QRgb c) {
    return qAbs(qRed(c) - 0x77) < 30 && qAbs(qGreen(c) - 0x44) < 30 && qAbs(qBlue(c) - 0x33) < 30;
}

// Pages count as the same text when fewer than 150 pixels in kPageArea differ in being plain text;
// a null image never matches.
bool sameText(const QImage &a, const QImage &b) {
    if (a.isNull() || b.isNull())
        return false;
    int differing = 0;
    for (int y = kPageArea.top(); y <= kPageArea.bottom(); ++y)
        for (int x = kPageArea.left(); x <= kPageArea.right(); ++x)
            differing += isPlainText(a.pixel(x, y)) != isPlainText(b.pixel(x, y)) ? 1 : 0;
    return differing < 150;
}

QString timeText(const QDateTime &t) {
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Rows of kPageText with more than 3 text pixels form lines, and the loop runs one row past the
// bottom so a line touching it is still closed. A line at least 8 rows high is kept, by its centre
// y, only with plain text both near kDragFrom and right of kDragTo, so a drag between them selects
// text.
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

CloseSuite::CloseSuite(bool haveDisplay)
    : ProgramSuite(haveDisplay, {1500, kPageArea},
                   {QStringLiteral("AddressSanitizer"), QStringLiteral("LeakSanitizer"),
                    QStringLiteral("runtime error"), QStringLiteral("corrupted"),
                    QStringLiteral("double free"), QStringLiteral("free(): "),
                    QStringLiteral("malloc(): "), QStringLiteral("Segmentation"),
                    // the web engine's profile released too late
                    QStringLiteral("Release of profile requested")}) {}

void CloseSuite::prepareBooks() {
    QList<FolderBook> books;
    // Each book pairs local id with server id 900 + id and gets its own seed; the first is
    // magenta, the second green.
    for (qint64 id : {kFirstBook, kSecondBook})
        books << FolderBook{id,
                            900 + id,
                            QStringLiteral("灯塔%1").arg(id),
                            QStringLiteral("Lighthouse %1").arg(id),
                            closeBook(int(id) * 10),
                            id == kFirstBook ? QColor(255, 0, 255) : QColor(0, 210, 0)};
    prepareFolder(books);
}

// Polls the settled page for up to 30 seconds and takes a shot whether or not it matched.
bool CloseSuite::showsPage(const QImage &page, const QString &name) {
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

QStringList CloseSuite::storedNotes() {
    // Singletons are reset before the read so the database action starts afresh, and again after
    // it.
    zvrtest::TestEnvironment::resetSingletons();
    QStringList texts;
    for (const auto &n : ZVRDBAction::sharedDBAction().selectNotesByBookIDNoteStatus(
             900 + kSecondBook, m_account.toLongLong(), -1, 4))
        texts << n->noteContent;
    zvrtest::TestEnvironment::resetSingletons();
    return texts;
}

// Unknown routes give false; sigterm returns once the signal is sent without waiting for exit, and
// ctrl+q first focuses the program window so the key reaches it.
bool CloseSuite::closeBy(const QString &road) {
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

QRect CloseSuite::popupMenu() {
    // The first program window between 21 and 299 pixels high is taken as the menu; keys absent
    // from xdotool's KEY=VALUE output read as 0.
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

bool CloseSuite::openNoteEditor(int y) {
    // Presses at kDragFrom, passes the midpoint and releases at kDragTo on row y.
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
            // The editor counts as open once more than 57600 of the band's 64000 pixels show its
            // background.
            return countPixels(captureScreen(), QRect(0, 330, 320, 200), isEditorBackground) >
                   320 * 180;
        },
        10000);
}

} // namespace zvrdisplay

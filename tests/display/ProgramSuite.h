#pragma once

// What the suites share that run the program itself (build/src/zevrin) as a child process on a
// data folder of their own: the folder made ready, the program started, closed as a window
// manager closes it and checked for a clean end, and the page it shows read from captures of the
// display and driven with the mouse.

#include "DisplaySupport.h"

#include "support/EpubBuilder.h"
#include "support/LoopbackServer.h"
#include "support/TestEnvironment.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QRect>
#include <QStringList>

#include <functional>
#include <memory>

namespace zvrdisplay {

// The height of the program's window.
constexpr int kScreenHeight = 568;
// What identifies a page on the screen: its title, text and marks, not the page number under
// it, which chapters laid out before the page renumber.
const QRect kPageArea(0, 0, 320, kScreenHeight - 40);
const QRect kPageText(0, 50, 320, kScreenHeight - 100);

// The centre of the largest patch of pixels that pass `test` (4-connected), if it has at least
// `least` pixels; (-1, -1) otherwise.
QPoint patchCentre(const QImage &img, const std::function<bool(QRgb)> &test, int least = 400);
// The same page on both pictures (the page area alike but for a few pixels).
bool samePage(const QImage &a, const QImage &b);

// A downloaded book of the data folder, its cover of one colour.
struct FolderBook {
    qint64 id = 0;
    qint64 serverId = 0;
    QString chineseTitle;
    QString englishTitle;
    zvrtest::EpubBuilder content;
    QColor cover;
};

class ProgramSuite : public DisplaySuite {
public:
    // What tells a page shown: how many of the page's pixels are text; and the part of the
    // screen settled() waits on unless told.
    struct PageSigns {
        int textPixels = 0;
        QRect settleArea;
    };
    // `badOutput`: words that must not be on the program's output when it ends.
    ProgramSuite(bool haveDisplay, PageSigns signs, QStringList badOutput);

protected:
    std::unique_ptr<QProcess> m_program;
    QByteArray m_output;
    int m_windowCloses = 0;
    QString m_account; // signed in: the reading record takes its spans

    // ---- the data folder ----

    // The folder the program runs on: `books` with their covers, a reader who has seen the
    // guides and is signed in, the loopback web service as the server its configuration names.
    // From here on only the program writes in the folder. Fails the test on the way.
    void prepareFolder(const QList<FolderBook> &books);
    // The program killed if it still runs, the service and the folder gone.
    void removeFolder();

    // ---- the program ----

    bool startProgram();
    bool running() const;
    // The program's visible top-level windows, and the first of them.
    QList<unsigned long> programWindows();
    unsigned long programWindow();
    // The close button of a window manager: WM_DELETE_WINDOW to the program's window (the one
    // on the screen now, or the one the window manager was given earlier).
    bool closeWindow(unsigned long window = 0);
    // Waits for the program to end; it must end by itself with code 0 and none of the bad
    // words on its output.
    void expectCleanExit();

    // ---- the screen ----

    // The screen once it has stopped moving: three captures in a row alike over `area` (the
    // suite's own part of the screen when not given).
    QImage settled(const QRect &area = QRect());
    // A page of the book on the screen, settled.
    QImage settledPage();
    bool waitForCover(const std::function<bool(QRgb)> &cover, QPoint *at);
    // Opens the book of the cover from the shelf; the first page it shows, settled.
    QImage openFromShelf(const std::function<bool(QRgb)> &cover);
    // The top bar is dark; the page's title area is light.
    static bool barsShown(const QImage &screen);
    // The bars over the page (a tap in its middle), waited for.
    bool showBars();
    bool showBarsIfHidden();
    // A language button of the top bar, tapped until the other edition shows (the switch
    // waits for both editions to be laid out; until then the bars stay and nothing changes).
    bool switchEdition(QPoint button);
    // Turns pages with the wheel over the page: a notch down the next page, up the previous.
    bool wheel(int notches, int delayMs = 0);
    // Turns a page and waits until it shows; the page.
    QImage turn(int notches = 1);

private:
    PageSigns m_signs;
    QStringList m_badOutput;
};

} // namespace zvrdisplay

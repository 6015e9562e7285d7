/*
 * Starts a private Xvfb server for the test process and drives and reads that display from outside
 * the program. xdotool moves the pointer and presses keys, xwd captures the screen as a QImage,
 * and separate Xlib connections send a window manager's close message and watch a window go away.
 * Every tool runs through run(), which polls with waitUntil, so the test keeps handling events
 * while the tool works. EventWatch and KeyWatch count events through filters, and the pixel
 * helpers classify and compare the colours of captures. runOnVirtualDisplay sets DISPLAY and
 * QT_QPA_PLATFORM before it makes the QApplication, because Qt reads the platform when that object
 * is built.
 */
#include "DisplaySupport.h"

#include "Logic/Reading/ZVRReadingKeys.h"
#include "Platform/UserDefaults.h"
#include "Platform/ui/KeyboardFocus.h"

#include "support/WebTestUtil.h"

#include <QApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QWidget>
#include <QtEndian>

#include <algorithm>
#include <cstdlib>

#include <X11/Xlib.h>
// Xlib names its events as Qt does; Qt's are the ones meant below.
#undef KeyPress

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zvrdisplay {

// Reads ZVR_TEST_DISPLAYS as "first-last". For "20-29" it tries :20, :21 … :29 and stops at the
// first that starts. A single number such as "20" tries only :20. When the variable is unset, Xvfb
// picks a free number itself.
bool VirtualDisplay::start() {
    const QByteArray range = qgetenv("ZVR_TEST_DISPLAYS");
    if (range.isEmpty())
        return startOn(QString());
    const QList<QByteArray> ends = range.split('-');
    const int first = ends.value(0).toInt();
    const int last = ends.size() > 1 ? ends.value(1).toInt() : first;
    for (int n = first; n <= last; ++n)
        if (startOn(QStringLiteral(":%1").arg(n)))
            return true;
    return false;
}

// Xvfb reports its display number on the write end of a pipe through -displayfd once it accepts
// connections, so a successful read means the server is ready.
bool VirtualDisplay::startOn(const QString &display) {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        return false;
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const QByteArray program = xvfb.toLocal8Bit();
    const QByteArray fd = QByteArray::number(fds[1]);
    const QByteArray number = display.toLocal8Bit();
    m_pid = fork();
    if (m_pid == 0) {
        // The child keeps only the write end. Xvfb's own output goes to /dev/null so it does not
        // mix into the test log.
        close(fds[0]);
        const int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        if (number.isEmpty())
            execl(program.constData(), "Xvfb", "-displayfd", fd.constData(), "-screen", "0",
                  "400x700x24", "-nolisten", "tcp", static_cast<char *>(nullptr));
        else
            execl(program.constData(), "Xvfb", number.constData(), "-displayfd", fd.constData(),
                  "-screen", "0", "400x700x24", "-nolisten", "tcp", static_cast<char *>(nullptr));
        // This is reached only when execl could not start Xvfb.
        _exit(127);
    }
    // Once the parent closes its copy of the write end, read returns end of file as soon as Xvfb
    // exits without writing. The loop then ends at once instead of waiting out the poll.
    close(fds[1]);
    // fork failed, so no child exists to stop.
    if (m_pid < 0) {
        close(fds[0]);
        return false;
    }
    QByteArray written;
    pollfd p{fds[0], POLLIN, 0};
    // Reads one byte at a time until the newline. Each wait for a byte is bounded by 15 s, and a
    // time-out, an error or end of file ends the loop.
    while (!written.endsWith('\n') && poll(&p, 1, 15000) > 0) {
        char c;
        if (read(fds[0], &c, 1) != 1)
            break;
        written += c;
    }
    close(fds[0]);
    // No full line means no server came up on this number, for example because the display was
    // taken. stop() kills and reaps the child.
    if (!written.endsWith('\n')) {
        stop();
        return false;
    }
    // For example, "20\n" becomes ":20".
    m_name = QStringLiteral(":") + QString::fromLatin1(written.trimmed());
    return true;
}

// Waiting after SIGTERM reaps Xvfb so it leaves no zombie. Resetting m_pid makes a second call,
// such as the one from the destructor, do nothing.
void VirtualDisplay::stop() {
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    m_pid = -1;
}

int runOnVirtualDisplay(int argc, char *argv[], const std::function<int(bool)> &tests) {
    VirtualDisplay display;
    const bool haveDisplay = display.start();
    if (haveDisplay) {
        // Processes the tests start later, such as the program and xdotool, inherit these
        // variables.
        qputenv("DISPLAY", display.name().toLatin1());
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // A test function here runs whole programs and bounds each of its own waits. QtTest's
    // watchdog (five minutes a function) was seen to fire nine seconds into a function, five
    // minutes after the suite began, on a loaded machine: its count can run on from an earlier
    // function. The suite as a whole is bounded by ctest.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", "900000");
    int rc = 0;
    {
        QApplication app(argc, argv);
        rc = tests(haveDisplay);
    }
    display.stop();
    return rc;
}

// Runs a tool to its end while the program keeps answering events; its standard output.
QByteArray run(const QString &program, const QStringList &args, bool *ok) {
    QProcess p;
    p.start(program, args);
    // A tool that never starts fails after 5 s. A tool that starts gets 20 s to finish.
    const bool started = p.waitForStarted(5000);
    const bool finished =
        started && zvrtest::waitUntil([&p] { return p.state() == QProcess::NotRunning; }, 20000);
    // ok is true only for a normal exit with code 0. The output is returned in every case.
    if (ok)
        *ok = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return p.readAllStandardOutput();
}

bool xdo(const QStringList &args) {
    bool ok = false;
    run(QStringLiteral("xdotool"), args, &ok);
    return ok;
}

// These xdotool words can be placed before another command, so one xdotool run both moves the
// pointer and acts.
QStringList pointerTo(QPoint p) {
    return {QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y())};
}

bool clickAt(QPoint p, int button) {
    return xdo(pointerTo(p) + QStringList{QStringLiteral("click"), QString::number(button)});
}

bool key(const QString &name) {
    return xdo({QStringLiteral("key"), name});
}

QPoint onScreen(QWidget *w, QPoint at) {
    return w->mapToGlobal(at);
}

QRect onScreen(QWidget *w) {
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

// A null widget gives false without running xdotool.
bool clickWidget(QWidget *w) {
    return w && clickAt(onScreen(w, w->rect().center()));
}

// m_widget is a QPointer, so the destructor does not touch a widget that has already been deleted.
EventWatch::EventWatch(QWidget *w, int type) : m_widget(w), m_type(type) {
    if (w)
        w->installEventFilter(this);
}

EventWatch::~EventWatch() {
    if (m_widget)
        m_widget->removeEventFilter(this);
}

bool EventWatch::wait(int timeoutMs) {
    return zvrtest::waitUntil([this] { return m_count > 0; }, timeoutMs);
}

// Only counts events and never consumes them, so the widget still gets every event.
bool EventWatch::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_widget && event->type() == m_type)
        ++m_count;
    return false;
}

KeyWatch::KeyWatch() {
    // The last filter installed is asked first: the program's own see the key after this one.
    qApp->installEventFilter(this);
}

KeyWatch::~KeyWatch() {
    qApp->removeEventFilter(this);
}

bool KeyWatch::wait(int keys, int timeoutMs) {
    const bool came = zvrtest::waitUntil([&] { return count() >= keys; }, timeoutMs);
    QCoreApplication::processEvents();
    return came;
}

// A key can arrive as a ShortcutOverride, a KeyPress or both. count() takes the larger of the two
// counters, so a key seen both ways counts once.
bool KeyWatch::eventFilter(QObject *watched, QEvent *event) {
    const QEvent::Type t = event->type();
    if (t != QEvent::KeyPress && t != QEvent::ShortcutOverride)
        return false;
    QWidget *w = platform::ui::KeyboardFocus::widgetReached(watched);
    if (!w)
        return false;
    // Only the first delivery, to the widget with the keyboard (or its window when none has
    // it): a key not taken there goes on to the parents.
    QWidget *keyboard = w->window()->focusWidget() ? w->window()->focusWidget() : w->window();
    if (w != keyboard)
        return false;
    // Modifier keys are left out, so "shift+Tab" counts as one key.
    if (ZVRReadingKeys::isModifierKey(static_cast<QKeyEvent *>(event)->key()))
        return false;
    ++(t == QEvent::KeyPress ? m_presses : m_overrides);
    return false;
}

// Only files matching the prefix are removed. With an empty prefix, that means every .png in the
// folder.
void Captures::open(const QString &folder, const QString &prefix) {
    QDir here(QDir::currentPath());
    here.mkpath(folder);
    m_dir = QDir(here.filePath(folder));
    m_prefix = prefix;
    for (const QString &old : m_dir.entryList({prefix + QStringLiteral("*.png")}))
        m_dir.remove(old);
}

QImage Captures::shot(const QString &name) {
    return keep(captureScreen(), name);
}

// The step is incremented before use, so the first file is 01. With prefix "close-", step 3 and
// name "shelf", the file is "close-03-shelf.png". The image is returned whether or not saving it
// worked.
QImage Captures::keep(const QImage &img, const QString &name) {
    img.save(m_dir.filePath(
        QStringLiteral("%1%2-%3.png").arg(m_prefix).arg(++m_step, 2, 10, QChar(u'0')).arg(name)));
    return img;
}

DisplaySuite::DisplaySuite(bool haveDisplay) : m_haveDisplay(haveDisplay) {}

DisplaySuite::~DisplaySuite() = default;

// The tools are checked before the captures folder is opened, so a suite that cannot run leaves
// the folder as it was.
QString DisplaySuite::prepareDisplay(const QString &capturePrefix, const QString &subfolder) {
    if (!m_haveDisplay)
        return QStringLiteral("no virtual X display (Xvfb) here");
    for (const char *tool : {"xdotool", "xwd"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return QStringLiteral("%1 is missing").arg(QString::fromLatin1(tool));
    const QString folder = QStringLiteral("display-captures");
    m_captures.open(subfolder.isEmpty() ? folder : folder + u'/' + subfolder, capturePrefix);
    return {};
}

QString DisplaySuite::signIn(const QString &email, const QString &password,
                             const QString &nickname) {
    // m_server must already exist, which prepareFolder ensures.
    const QString account = m_server->addAccount(email, password, nickname);
    auto &defaults = platform::UserDefaults::standard();
    defaults.setObject(QStringLiteral("accountID"), account);
    defaults.setObject(QStringLiteral("sessionID"), m_server->createSession(account));
    defaults.setObject(QStringLiteral("email"), email);
    return account;
}

// The X screen as it is now, read from xwd's dump (a header of 25 big-endian words, the window
// name, the colour map, then the pixels).
QImage captureScreen() {
    bool ok = false;
    const QByteArray data =
        run(QStringLiteral("xwd"), {QStringLiteral("-root"), QStringLiteral("-silent")}, &ok);
    // The header words up to word 19 (80 bytes) are read before any other check, so shorter data
    // is refused here.
    if (!ok || data.size() < 100)
        return {};
    auto word = [&data](int i) {
        return qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(data.constData()) + 4 * i);
    };
    // These are fields of the XWD header by index: header size, width, height, byte order, bits
    // per pixel, bytes per line, the three colour masks and the colour map size.
    const quint32 headerSize = word(0), width = word(4), height = word(5), byteOrder = word(7);
    const quint32 bitsPerPixel = word(11), bytesPerLine = word(12);
    const quint32 redMask = word(14), greenMask = word(15), blueMask = word(16);
    const quint32 colours = word(19);
    // Each colour map entry takes 12 bytes, and the pixels start after the header and the map.
    const qsizetype offset = qsizetype(headerSize) + qsizetype(colours) * 12;
    // Pixels of three or four bytes; a line may be padded beyond its pixels.
    const quint32 bytesPerPixel = bitsPerPixel / 8;
    // Both the header values and the amount of pixel data are bounded, so every later read stays
    // inside data.
    if ((bitsPerPixel != 24 && bitsPerPixel != 32) || width == 0 || height == 0 || width > 10000 ||
        height > 10000 || bytesPerLine < width * bytesPerPixel ||
        offset + qsizetype(bytesPerLine) * height > data.size())
        return {};
    // Counts the zero bits below a mask. For example, 0xff0000 gives 16, so red is shifted down
    // into 0–255.
    auto shiftOf = [](quint32 mask) {
        int s = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++s;
        }
        return s;
    };
    QImage img(int(width), int(height), QImage::Format_RGB32);
    for (quint32 y = 0; y < height; ++y) {
        const uchar *line = reinterpret_cast<const uchar *>(data.constData()) + offset +
                            qsizetype(y) * bytesPerLine;
        auto *out = reinterpret_cast<QRgb *>(img.scanLine(int(y)));
        for (quint32 x = 0; x < width; ++x) {
            const uchar *px = line + bytesPerPixel * x;
            quint32 v = 0;
            // Builds the pixel value from its bytes. With byte order 1 and the four bytes 00 11 22
            // 33, v is 0x00112233, and red under mask 0xff0000 is 0x11.
            for (quint32 b = 0; b < bytesPerPixel; ++b) // byte order 0: least significant first
                v |= quint32(px[byteOrder == 0 ? b : bytesPerPixel - 1 - b]) << (8 * b);
            out[x] = qRgb(int((v & redMask) >> shiftOf(redMask)),
                          int((v & greenMask) >> shiftOf(greenMask)),
                          int((v & blueMask) >> shiftOf(blueMask)));
        }
    }
    return img;
}

int countPixels(const QImage &img, const QRect &r, const std::function<bool(QRgb)> &test) {
    int n = 0;
    // The rectangle is clipped to the image, so an area entirely outside the image counts 0.
    const QRect area = r.intersected(img.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += test(img.pixel(x, y)) ? 1 : 0;
    return n;
}

// Dark pixels count as text (grey below 90). Selection is blue-dominant: for example, (100, 150,
// 220) qualifies because blue exceeds 180, red is below 140 and blue leads red by 120.
bool isText(QRgb c) {
    return qGray(c) < 90;
}
bool isWhite(QRgb c) {
    return qRed(c) > 250 && qGreen(c) > 250 && qBlue(c) > 250;
}
bool isSelected(QRgb c) {
    return qBlue(c) > 180 && qRed(c) < 140 && qBlue(c) - qRed(c) > 80;
}

int differingPixels(const QImage &a, const QImage &b, const QRect &r) {
    int n = 0;
    const QRect area = r.intersected(a.rect()).intersected(b.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // A pixel differs when any channel moves by more than 40. For example, (200, 200, 200)
            // against (230, 200, 200) differs by only 30 and is not counted.
            if (std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q))}) > 40)
                ++n;
        }
    return n;
}

namespace {

// Xlib's own handler ends the process on any error; a request about a window that is gone
// (BadWindow) is an answer here, counted for the requests sent since the count was cleared.
int g_xErrors = 0;
// Returning instead of exiting keeps the process alive through BadWindow errors.
int countXError(Display *, XErrorEvent *) {
    ++g_xErrors;
    return 0;
}
// Sends what `requests` queues on `display` and waits for the server's answers; true when none
// was an error.
bool requestsSucceed(Display *display, const std::function<void()> &requests) {
    // The first sync flushes older requests so their errors are not counted. The second waits
    // until the server has answered every request queued by `requests`.
    XSync(display, False);
    g_xErrors = 0;
    XErrorHandler previous = XSetErrorHandler(countXError);
    requests();
    XSync(display, False);
    // The previous handler comes back so later Xlib errors are handled as before.
    XSetErrorHandler(previous);
    return g_xErrors == 0;
}

} // namespace

bool sendDeleteWindow(unsigned long window) {
    // Opens a separate connection on $DISPLAY, as a window manager would have, independent of Qt's
    // own connection.
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(window);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    Status sent = 0;
    // XSendEvent returns 0 only when the event could not be converted. A window that is gone shows
    // up as an X error, which is why both results are checked.
    const bool delivered = requestsSucceed(
        display, [&] { sent = XSendEvent(display, Window(window), False, NoEventMask, &event); });
    XCloseDisplay(display);
    return sent != 0 && delivered;
}

WindowWatch::WindowWatch(unsigned long window) : m_window(window) {
    m_display = XOpenDisplay(nullptr);
    if (!m_display || !window)
        return;
    XWindowAttributes attributes;
    Status known = 0;
    // Input is selected before the attributes are read, so an unmap that happens right after the
    // check is still reported to lost().
    m_valid = requestsSucceed(m_display, [&] {
        XSelectInput(m_display, Window(window), StructureNotifyMask);
        known = XGetWindowAttributes(m_display, Window(window), &attributes);
    });
    // The watch is valid only for a window that exists and is viewable.
    m_valid = m_valid && known && attributes.map_state == IsViewable;
}

WindowWatch::~WindowWatch() {
    if (m_display)
        XCloseDisplay(m_display);
}

// Without a connection the window is treated as lost.
bool WindowWatch::lost() {
    if (!m_display)
        return true;
    // The sync makes the server deliver everything so far, and the loop drains the queue. Once
    // set, m_lost stays true.
    XSync(m_display, False);
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        if ((event.type == UnmapNotify && event.xunmap.window == Window(m_window)) ||
            (event.type == DestroyNotify && event.xdestroywindow.window == Window(m_window)))
            m_lost = true;
    }
    return m_lost;
}

} // namespace zvrdisplay

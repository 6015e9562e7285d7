#pragma once

// What the display suites share: a virtual X server of their own, the input and capture tools
// run to their end while the test keeps answering events, and readings of the pixels of a
// capture of the display itself.

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

#include <sys/types.h>

struct _XDisplay;

namespace zvrdisplay {

// An X server of our own. Xvfb writes the display number back on a pipe (-displayfd) once it
// takes connections. With ZVR_TEST_DISPLAYS set (as "20-29") it uses the first free number of
// that range; otherwise it takes the first free number there is, so parallel runs never share a
// display.
class VirtualDisplay {
public:
    ~VirtualDisplay() { stop(); }
    bool start();
    void stop();
    QString name() const { return m_name; }

private:
    bool startOn(const QString &display);
    pid_t m_pid = -1;
    QString m_name;
};

// Runs a tool to its end while the program keeps answering events; its standard output.
QByteArray run(const QString &program, const QStringList &args, bool *ok = nullptr);
bool xdo(const QStringList &args);

// The X screen as it is now, read from xwd's dump.
QImage captureScreen();

int countPixels(const QImage &img, const QRect &r, const std::function<bool(QRgb)> &test);
bool isText(QRgb c);
bool isWhite(QRgb c);
bool isSelected(QRgb c);
// Pixels of `r` whose colour differs by more than a shade between the two pictures.
int differingPixels(const QImage &a, const QImage &b, const QRect &r);

// Sends the client message a window manager's close button sends (WM_PROTOCOLS with
// WM_DELETE_WINDOW) to the top-level window `window` on the display of $DISPLAY. False when it
// could not be sent, the window being gone among them.
bool sendDeleteWindow(unsigned long window);

// Watches another client's top-level window on the display of $DISPLAY from a connection of its
// own, as a window manager does: whether the window has been unmapped or destroyed since the
// watch began (a window its program makes anew is both, and a close message sent to it then is
// lost).
class WindowWatch {
public:
    explicit WindowWatch(unsigned long window);
    ~WindowWatch();
    WindowWatch(const WindowWatch &) = delete;
    WindowWatch &operator=(const WindowWatch &) = delete;
    // The window existed when the watch began.
    bool isValid() const { return m_valid; }
    // Everything the server has reported up to now read: true once the window was unmapped or
    // destroyed.
    bool lost();

private:
    ::_XDisplay *m_display = nullptr;
    unsigned long m_window = 0;
    bool m_valid = false;
    bool m_lost = false;
};

} // namespace zvrdisplay

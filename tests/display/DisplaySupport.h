#pragma once

// What the display suites share: a virtual X server of their own, the input and capture tools
// run to their end while the test keeps answering events, and readings of the pixels of a
// capture of the display itself.

#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>

#include "support/LoopbackServer.h"
#include "support/TestEnvironment.h"

#include <QObject>

#include <functional>
#include <memory>

#include <sys/types.h>

struct _XDisplay;
class QWidget;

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

// Runs the suites of `tests` (given whether the display is there) with an X server of their own
// as the display of this process (with none, on the offscreen platform) and an application
// object made for them; what they return.
int runOnVirtualDisplay(int argc, char *argv[], const std::function<int(bool)> &tests);
// Runs a tool to its end while the program keeps answering events; its standard output.
QByteArray run(const QString &program, const QStringList &args, bool *ok = nullptr);
bool xdo(const QStringList &args);

// Real input on the display, from xdotool. (No window manager: a window sits at 0, 0 and a
// widget's global point is the screen's.)
QStringList pointerTo(QPoint p);
bool clickAt(QPoint p, int button = 1);
bool key(const QString &name);
QPoint onScreen(QWidget *w, QPoint at);
QRect onScreen(QWidget *w);
bool clickWidget(QWidget *w);

// Counts the events of one type that reach a widget from the moment it is made (a bar shown
// again, say), so a test waits for the event itself.
class EventWatch : public QObject {
public:
    EventWatch(QWidget *w, int type);
    ~EventWatch() override;
    int count() const { return m_count; }
    // Waits until the event has come (at most `timeoutMs`, a bound for a machine that stopped).
    bool wait(int timeoutMs = 60000);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QWidget> m_widget;
    int m_type;
    int m_count = 0;
};

// Counts the keys that reach the program from the moment it is made (modifiers left out: Shift
// of "shift+Tab" is not the key), each seen as the widget with the keyboard is given it, before
// any filter of the program may take it, so a test that checks what a key did, or that it did
// nothing, knows that the key came.
class KeyWatch : public QObject {
public:
    KeyWatch();
    ~KeyWatch() override;
    int count() const { return qMax(m_presses, m_overrides); }
    // Waits until `keys` keys have come and been handled (at most `timeoutMs`, a bound for a
    // machine that stopped); the events their handling posted are handled too.
    bool wait(int keys, int timeoutMs = 60000);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // A key the program takes as a shortcut is offered as a shortcut and never pressed; any
    // other is offered and then pressed (or only pressed, when no window has the keyboard).
    int m_presses = 0;
    int m_overrides = 0;
};

// The captures a suite keeps for people to look at: "<prefix><step>-<name>.png" in a folder
// beside the test, the steps counted from 01.
class Captures {
public:
    // Makes the folder (relative to the current one) and takes the suite's captures of an
    // earlier run out of it.
    void open(const QString &folder, const QString &prefix);
    // A capture of the display, kept.
    QImage shot(const QString &name);
    QImage keep(const QImage &img, const QString &name);
    QString filePath(const QString &fileName) const { return m_dir.filePath(fileName); }

private:
    QDir m_dir;
    QString m_prefix;
    int m_step = 0;
};

// The X screen as it is now, read from xwd's dump.
QImage captureScreen();

int countPixels(const QImage &img, const QRect &r, const std::function<bool(QRgb)> &test);
bool isText(QRgb c);
bool isWhite(QRgb c);
bool isSelected(QRgb c);
// Pixels of `r` whose colour differs by more than a shade between the two pictures.
int differingPixels(const QImage &a, const QImage &b, const QRect &r);

// A suite on the virtual display: whether there is one, the captures it keeps, and the data
// folder and web service of the program it checks.
class DisplaySuite : public QObject {
public:
    explicit DisplaySuite(bool haveDisplay);
    ~DisplaySuite() override;

protected:
    // Why the suite cannot run here (no X server, xdotool or xwd missing); empty when it can,
    // and then its captures go to "display-captures/" (or a `subfolder` of it) as
    // "<capturePrefix><step>-<name>.png", those of an earlier run taken out.
    QString prepareDisplay(const QString &capturePrefix = QString(),
                           const QString &subfolder = QString());

    // A new account of the web service, signed in as the program keeps a sign-in (the user
    // defaults "accountID", "sessionID" and "email"); the account's id.
    QString signIn(const QString &email, const QString &password, const QString &nickname);

    bool m_haveDisplay;
    std::unique_ptr<zvrtest::TestEnvironment> m_env;
    std::unique_ptr<zvrtest::LoopbackServer> m_server;
    Captures m_captures;
};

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

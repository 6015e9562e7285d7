/*
 * Turns SIGTERM and SIGINT into the quitRequested signal through a self-pipe made from a Unix
 * socket pair. The constructor creates the pair, makes the write end non-blocking and watches the
 * read end with a QSocketNotifier. Only then does it publish the write end in g_writeFd and
 * install the handler, so the handler never meets a half-built watcher. The handler writes one
 * byte, the signal number; readSignal reads it back and emits it. The destructor restores default
 * handling only while this watcher still owns g_writeFd.
 */
#include "Platform/QuitSignals.h"

#include "Platform/Log.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};

// The write end of the watcher's pipe; -1 while no watcher is there.
volatile sig_atomic_t g_writeFd = -1;

extern "C" void onQuitSignal(int signal) {
    // errno is saved and restored because write may change it in the middle of whatever code the
    // signal interrupted.
    const int saved = errno;
    const int fd = g_writeFd;
    if (fd >= 0) {
        const char number = char(signal);
        // A failed write, such as a full pipe, is dropped: bytes already waiting will raise the
        // quit anyway.
        [[maybe_unused]] const ssize_t written = ::write(fd, &number, 1);
    }
    errno = saved;
}

void setHandler(void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by these signals resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (int s : kSignals)
        sigaction(s, &action, nullptr);
}

} // namespace

QuitSignals::QuitSignals(QObject *parent) : QObject(parent) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, m_fds) != 0) {
        ZVRLOG(QStringLiteral("termination signals cannot be watched: %1")
                   .arg(QString::fromLocal8Bit(strerror(errno))));
        // No handler is installed and isWatching stays false, so the signals keep their default
        // action.
        m_fds[0] = m_fds[1] = -1;
        return;
    }
    // A burst of signals never blocks the handler.
    ::fcntl(m_fds[1], F_SETFL, ::fcntl(m_fds[1], F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(qintptr(m_fds[0]), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QuitSignals::readSignal);
    g_writeFd = m_fds[1];
    setHandler(onQuitSignal);
}

QuitSignals::~QuitSignals() {
    // A later watcher may have taken g_writeFd; then this one leaves the handler and that
    // watcher's descriptor alone.
    if (m_fds[1] >= 0 && g_writeFd == m_fds[1]) {
        // Handling returns to default before the descriptors close, so no signal writes to a
        // closed or reused descriptor.
        setHandler(SIG_DFL);
        g_writeFd = -1;
    }
    delete m_notifier;
    for (int &fd : m_fds)
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
}

void QuitSignals::readSignal() {
    char number = 0;
    // Reads one byte per activation; further waiting bytes keep the read end readable and come on
    // later activations.
    if (::read(m_fds[0], &number, 1) != 1)
        return;
    ZVRLOG(QStringLiteral("signal %1: quitting").arg(int(number)));
    emit quitRequested(int(number));
}

} // namespace platform

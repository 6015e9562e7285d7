#pragma once

#include <QObject>

class QSocketNotifier;

namespace platform {

// The termination signals of the desktop (SIGTERM from a session manager or `kill`, SIGINT from
// the terminal) turned into a request to quit on the main loop, so the program closes by its own
// road instead of dying where it stands. The handler only writes the signal's number to a pipe
// (all a signal handler may safely do); `quitRequested` follows from the event loop.
//
// One watcher at a time: a new one takes the signals over, and the default handling comes back
// when it is destroyed. Main thread only.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

    // Whether the handlers are in place.
    bool isWatching() const { return m_notifier != nullptr; }

signals:
    void quitRequested(int signal);

private:
    void readSignal();

    int m_fds[2] = {-1, -1};
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace platform

#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>

class QTimer;

namespace platform {

// The time source behind every timer of the program's screens and their logic (toasts, long
// presses, the wheel's end of scrolling, carousels). The program runs on the system clock; tests
// install a ManualClock and move time forward by hand.
class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds on a monotonic scale.
    virtual qint64 nowMs() const = 0;
    // True when timers must be driven by this clock instead of Qt's event loop.
    virtual bool isManual() const { return false; }

    static Clock &current();
    // Installs a clock (not owned; nullptr goes back to the system clock).
    static void setCurrent(Clock *clock);
};

class Timer;

// A clock that stands still until `advance` moves it; due timers fire in time order.
class ManualClock : public Clock {
public:
    ManualClock();
    ~ManualClock() override;
    qint64 nowMs() const override { return m_now; }
    bool isManual() const override { return true; }
    // Moves time forward by `ms`, firing every timer that falls due on the way, in order.
    void advance(qint64 ms);
    int pendingTimers() const;

private:
    friend class Timer;
    void schedule(Timer *timer, qint64 due);
    void unschedule(Timer *timer);
    qint64 m_now = 0;
    quint64 m_seq = 0;
    struct Key {
        qint64 due;
        quint64 seq;
        bool operator<(const Key &o) const { return due != o.due ? due < o.due : seq < o.seq; }
    };
    std::map<Key, QPointer<Timer>> m_queue;
};

// A timer on the current clock: single-shot or repeating, like QTimer.
class Timer : public QObject {
    Q_OBJECT
public:
    explicit Timer(QObject *parent = nullptr);
    ~Timer() override;

    void setInterval(int ms) { m_interval = ms; }
    int interval() const { return m_interval; }
    void setSingleShot(bool singleShot) { m_singleShot = singleShot; }
    bool isSingleShot() const { return m_singleShot; }
    void start(int ms);
    void start();
    void stop();
    bool isActive() const { return m_active; }

    // Runs `fn` once after `ms` unless `context` is destroyed first.
    static void singleShot(int ms, QObject *context, std::function<void()> fn);

signals:
    void timeout();

private:
    friend class ManualClock;
    void fire();
    int m_interval = 0;
    bool m_singleShot = false;
    bool m_active = false;
    QTimer *m_qtimer = nullptr;
    ManualClock *m_manual = nullptr;
};

} // namespace platform

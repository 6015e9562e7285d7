/*
 * Lets code use time and timers whether they are real or driven by hand. Clock::current is a
 * monotonic clock counting milliseconds from its first use, unless setCurrent installs another
 * clock such as a ManualClock. A Timer binds to the clock that is current when it starts. On the
 * system clock it drives a QTimer. On a ManualClock it joins that clock's queue and fires only
 * when advance passes its due time.
 */
#include "Platform/Clock.h"

#include <QElapsedTimer>
#include <QTimer>

namespace platform {

namespace {
class SystemClock : public Clock {
public:
    SystemClock() { m_timer.start(); }
    qint64 nowMs() const override { return m_timer.elapsed(); }

private:
    QElapsedTimer m_timer;
};

SystemClock &systemClock() {
    static SystemClock clock;
    return clock;
}

Clock *g_current = nullptr;
} // namespace

Clock &Clock::current() {
    return g_current ? *g_current : systemClock();
}

void Clock::setCurrent(Clock *clock) {
    g_current = clock;
}

ManualClock::ManualClock() = default;

ManualClock::~ManualClock() {
    // Timers still queued are detached so that their later stop or destruction never calls into
    // this clock.
    for (auto &[key, timer] : m_queue) {
        if (timer) {
            timer->m_active = false;
            timer->m_manual = nullptr;
        }
    }
    if (g_current == this)
        g_current = nullptr;
}

void ManualClock::schedule(Timer *timer, qint64 due) {
    // The sequence number breaks ties, so timers due at the same time fire in the order they were
    // scheduled.
    m_queue[{due, m_seq++}] = timer;
}

void ManualClock::unschedule(Timer *timer) {
    for (auto it = m_queue.begin(); it != m_queue.end();) {
        if (it->second == timer || it->second.isNull())
            it = m_queue.erase(it);
        else
            ++it;
    }
}

int ManualClock::pendingTimers() const {
    int n = 0;
    for (const auto &[key, timer] : m_queue)
        if (timer)
            ++n;
    return n;
}

void ManualClock::advance(qint64 ms) {
    const qint64 target = m_now + ms;
    // The queue's front is read again on each pass, so a timer that a callback schedules within
    // the target also fires in this call.
    while (!m_queue.empty() && m_queue.begin()->first.due <= target) {
        auto it = m_queue.begin();
        const qint64 due = it->first.due;
        QPointer<Timer> timer = it->second;
        m_queue.erase(it);
        // Time moves to each due time before firing, so a callback sees the time it was due rather
        // than the target.
        if (due > m_now)
            m_now = due;
        if (timer)
            timer->fire();
    }
    m_now = target;
}

Timer::Timer(QObject *parent) : QObject(parent) {}

Timer::~Timer() {
    stop();
}

void Timer::start(int ms) {
    m_interval = ms;
    start();
}

void Timer::start() {
    stop();
    m_active = true;
    Clock &clock = Clock::current();
    if (clock.isManual()) {
        m_manual = static_cast<ManualClock *>(&clock);
        m_manual->schedule(this, m_manual->nowMs() + qMax(0, m_interval));
        return;
    }
    if (!m_qtimer) {
        m_qtimer = new QTimer(this);
        connect(m_qtimer, &QTimer::timeout, this, &Timer::fire);
    }
    m_qtimer->setSingleShot(m_singleShot);
    m_qtimer->start(qMax(0, m_interval));
}

void Timer::stop() {
    m_active = false;
    if (m_qtimer)
        m_qtimer->stop();
    if (m_manual) {
        m_manual->unschedule(this);
        m_manual = nullptr;
    }
}

void Timer::fire() {
    if (!m_active)
        return;
    if (m_singleShot) {
        m_active = false;
        if (m_qtimer)
            m_qtimer->stop();
        m_manual = nullptr;
    } else if (m_manual) {
        // This stays at least 1 ms ahead, so a repeating zero-interval timer cannot keep advance
        // looping at one time.
        m_manual->schedule(this, m_manual->nowMs() + qMax(1, m_interval));
    }
    emit timeout();
}

void Timer::singleShot(int ms, QObject *context, std::function<void()> fn) {
    auto *timer = new Timer(context);
    timer->setSingleShot(true);
    QPointer<Timer> guard(timer);
    // The guard covers fn destroying the timer, for example by deleting the context that owns it.
    QObject::connect(timer, &Timer::timeout, timer, [guard, fn = std::move(fn)]() {
        fn();
        if (guard)
            guard->deleteLater();
    });
    timer->start(ms);
}

} // namespace platform

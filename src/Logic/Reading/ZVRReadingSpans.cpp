/*
 * Keeps the open book's reading spans in step with the program-wide ZVRReadingSync. `start`
 * registers observers for the two notification names and opens a span, and each notification then
 * opens or ends one through StartTime or StopTime. `m_open` makes repeated starts and ends do
 * nothing, and `language()` caches the owner's last answer so that a span can still be recorded
 * after the owner has gone.
 */
#include "Logic/Reading/ZVRReadingSpans.h"

#include "Logic/Reading/ZVRNoteRules.h"
#include "Logic/Reading/ZVRReadingSync.h"

ZVRReadingSpans::ZVRReadingSpans(qint64 bookServerId, std::function<int()> language,
                                 QObject *parent)
    : QObject(parent), m_book(bookServerId), m_language(std::move(language)) {}

ZVRReadingSpans::~ZVRReadingSpans() {
    // Cleared before close so that recordSpan uses `m_lastLanguage` instead of calling back into
    // an owner being destroyed.
    m_language = nullptr;
    close();
}

void ZVRReadingSpans::close() {
    finish();
    // Dropped first, so that no later StopTime can reach the owner.
    spanEnded = nullptr;
    // exists() is checked because shared() would create the instance again while the program shuts
    // down.
    if (m_open && ZVRReadingSync::exists())
        recordSpan();
    m_open = false;
    m_language = nullptr;
}

int ZVRReadingSpans::language() {
    if (m_language)
        m_lastLanguage = m_language();
    return m_lastLanguage;
}

void ZVRReadingSpans::start() {
    // Prevents the observers from being registered twice when start is called again.
    if (!m_observing) {
        m_observing = true;
        auto &nc = platform::NotificationCenter::defaultCenter();
        for (const char *name : {"Enterbackground", "EnterForeground"})
            nc.addObserver(this, QString::fromLatin1(name),
                           [this](const platform::Notification &n) { onNotification(n); });
    }
    StartTime();
}

void ZVRReadingSpans::finish() {
    if (!m_observing)
        return;
    m_observing = false;
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void ZVRReadingSpans::onNotification(const platform::Notification &n) {
    if (n.name == QLatin1String("Enterbackground"))
        StopTime();
    else if (n.name == QLatin1String("EnterForeground"))
        StartTime();
}

void ZVRReadingSpans::StartTime() {
    // A second start while a span is open keeps the first `m_startTime`.
    if (m_open)
        return;
    m_open = true;
    m_startTime = ZVRNoteRules::nowText();
    auto &sync = ZVRReadingSync::shared();
    sync.StartTime();
    // The new span goes to disk at once, so it survives the program being killed.
    sync.keepOpenSpan(language(), m_book);
}

void ZVRReadingSpans::StopTime() {
    if (!m_open)
        return;
    m_open = false;
    m_endTime = ZVRNoteRules::nowText();
    ZVRReadingSync::shared().StopTime(language(), m_book);
    if (spanEnded)
        spanEnded();
}

void ZVRReadingSpans::recordSpan() {
    if (!m_open)
        return;
    m_open = false;
    m_endTime = ZVRNoteRules::nowText();
    ZVRReadingSync::shared().recordSpan(language(), m_book);
}

void ZVRReadingSpans::keepOpenSpan() {
    if (m_open)
        ZVRReadingSync::shared().keepOpenSpan(language(), m_book);
}

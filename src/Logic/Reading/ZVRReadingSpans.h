#pragma once

#include "Platform/NotificationCenter.h"

#include <QObject>
#include <QString>

#include <functional>

// The reading-time spans of one open book, for its reading session: a span starts when the
// screen shows the book, when the program comes back to the foreground ("EnterForeground") and
// after a span cut by an edition switch or a font change; it ends when the program goes to the
// background ("Enterbackground"), at an edition switch, at a font change and when the book is
// left. The two notifications are observed from `start` until `finish`, whatever screen covers
// the reader meanwhile (the dictionary, the note editor, the search), so minimised time never
// counts as reading.
//
// Every span that starts ends exactly once: a start while a span is open and an end while none
// is open do nothing. An ended span goes to the web service with the book's notes not in step
// (ZVRReadingSync, which outlives the screen); at quit it is only kept on disk. `spanEnded` is
// called after each end while reading goes on, so the session writes and uploads its place.
// Main thread only.
class ZVRReadingSpans : public QObject {
    Q_OBJECT
public:
    // `bookServerId`: the book's server id; `language`: the edition read now (1 or 2).
    ZVRReadingSpans(qint64 bookServerId, std::function<int()> language, QObject *parent = nullptr);
    // A span still open is kept on disk for the next upload, in the language last asked: the
    // owner is not called back while this goes.
    ~ZVRReadingSpans() override;

    // The background and foreground are observed and a span starts.
    void start();
    // Nothing more is observed (the book is left or replaced).
    void finish();
    // The owner goes: nothing more is observed, a span still open is kept on disk (while the
    // program's ZVRReadingSync is there), and the owner is never called back again.
    void close();

    void StartTime();
    // Ends the open span and sends it (nothing when none is open).
    void StopTime();
    // Ends the open span and keeps it on disk only (the program quits).
    void recordSpan();
    // The open span as it would end now goes on disk (with each write of the place).
    void keepOpenSpan();
    bool isOpen() const { return m_open; }

    QString startTime() const { return m_startTime; }
    QString endTime() const { return m_endTime; }

    // Called after a span ended by StopTime.
    std::function<void()> spanEnded;

private:
    void onNotification(const platform::Notification &n);

    // The edition read now, asked of the owner; remembered for a span kept as this goes.
    int language();

    qint64 m_book;
    std::function<int()> m_language;
    int m_lastLanguage = 1;
    bool m_open = false;
    bool m_observing = false;
    QString m_startTime, m_endTime;
};

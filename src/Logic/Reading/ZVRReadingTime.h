#pragma once

#include "Platform/Clock.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>

// Reading time of the open book, in spans: a span starts when the reading screen shows the book
// or the program comes back to the foreground, and ends when the program goes to the
// background, at each edition switch (so each span has one language) and when the screen is
// left. Each finished span goes to the web service's reading record with the spans not yet
// accepted.
//
// No span is lost: a finished span is written at once under the user default "experiences"
// (the list of spans the server has not accepted) and stays there until a reply of the reading
// record (ZVRExperienceResp) confirms the upload that carried it; the reply removes exactly the
// spans it confirmed, so spans added meanwhile stay. An upload that fails, is refused or gets no
// reply leaves its spans for the next span end (or the next run of the program). Spans already
// on their way are not sent again by an upload that overlaps.
//
// Spans the reading record refuses (it answers with a code other than 0 or 3) are not sent
// without end: each refusal counts one attempt for every span of the batch, kept under the user
// default "experienceRefusals" by the span's identity. A span refused before goes in a batch of
// its own, so that it cannot hold back the others, and after kMaxRefusals it is no longer sent;
// it stays under "experiences" all the same. A transport failure (no answer, an HTTP error, an
// answer that is not JSON) and a lapsed session that could not be renewed count nothing.
//
// The open span is on disk too: `keepOpenSpan` writes it, as it would end now, under
// "openExperience", and refreshes it every kOpenSpanRefreshMs while it stays open. A program
// killed while reading so loses at most the time since the last refresh: the next span start
// (`StartTime`, even in a later run) records the span left open as finished at its last refresh.
// A span that is not open is not ended again. The time read in a book without a server id (the
// sample book) is neither kept nor sent: the web service cannot know that book. Main thread only.
class ZVRReadingTime : public QObject {
    Q_OBJECT
public:
    static inline const QString ExperiencesKey = QStringLiteral("experiences");
    static inline const QString OpenExperienceKey = QStringLiteral("openExperience");
    static inline const QString RefusalsKey = QStringLiteral("experienceRefusals");
    static constexpr int kMaxRefusals = 3;
    static constexpr int kOpenSpanRefreshMs = 30000;

    explicit ZVRReadingTime(QObject *parent = nullptr);
    ~ZVRReadingTime() override;

    // The wall clock (tests set their own).
    void setClock(std::function<QDateTime()> now);

    // A span starts now (a span left open by an earlier run is recorded first).
    void StartTime();
    // The open span, read in edition `language` of the book with server id `bookServerId`, is
    // written as it would end now (nothing while no span is open).
    void keepOpenSpan(int language, qint64 bookServerId);
    // The open span ends now; it is recorded for the edition `language` (1 or 2) of the book with
    // server id `bookServerId` and sent (UploadExperience). Nothing when no span is open.
    void StopTime(int language, qint64 bookServerId);
    // The open span ends now and is only written with the spans not yet accepted, for the next
    // upload (the program quits: an upload started now could not finish).
    void recordSpan(int language, qint64 bookServerId);
    bool isSpanOpen() const { return m_open; }
    // Records the finished span and sends every stored span that is neither on its way already
    // nor given up (a fresh batch, and each span refused before alone).
    void UploadExperience(int language, qint64 bookServerId);

    QString startTime() const { return m_startTime; }
    QString endTime() const { return m_endTime; }
    int readingLong() const { return m_readingLong; }
    // The spans the last upload carried (in all its batches).
    QVariantList experiences() const { return m_experiences; }
    int uploadsRunning() const { return m_running; }

    // The spans under "experiences".
    static QVariantList storedSpans();
    // How often the reading record refused `span`.
    static int refusalsOf(const QVariant &span);
    // The stored spans refused kMaxRefusals times: kept, no longer sent.
    static QVariantList givenUpSpans();
    // Records the span an earlier run left open (killed while reading) as a finished span, at the
    // end of its last refresh.
    static void recoverOpenSpan();

signals:
    // An upload is over (every batch of it): `confirmed` when the reading record accepted all
    // its spans.
    void uploadEnded(bool confirmed);

private:
    QString now() const;
    QVariantMap spanRecord(int language, qint64 bookServerId) const;
    void measureToNow();
    bool closeSpan();
    struct Upload;
    void send(const QVariantList &spans, const std::shared_ptr<Upload> &upload);
    void confirm(const QStringList &keys);
    static void countRefusal(const QStringList &keys);

    std::function<QDateTime()> m_now;
    QString m_startTime;
    QString m_endTime;
    int m_readingLong = 0;
    bool m_open = false;
    int m_openLanguage = 0;
    qint64 m_openBook = 0;
    platform::Timer m_refresh;
    QVariantList m_experiences;
    QStringList m_onTheWay; // identity of each span an upload carries now (one per copy)
    int m_running = 0;      // uploads not over
};

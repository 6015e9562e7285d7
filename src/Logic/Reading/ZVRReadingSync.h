#pragma once

#include <QHash>
#include <QObject>

class ZVRNoteSync;
class ZVRReadingTime;

// What the reader hands to the web service: reading-time spans (ZVRReadingTime, one for the
// program: the spans not yet accepted are one list) and the note sync of each book read
// (ZVRNoteSync); a call of theirs refused because the session has expired goes through the
// silent re-login of the service layer (ZVRSilentLogin).
//
// It outlives the reading screens: a span or note upload started by a reader that has gone since
// ends on its own (accepted, refused or failed) and writes its outcome to the store, so an
// upload once sent is never cut off by leaving the book. The shared instance is made on first use
// and goes in the written shutdown order (ZVRShutdown), with the other jobs that outlive screens;
// its live calls are then cancelled and their notes and spans go again at the next run.
//
// The reading screen's spans (ZVRReadingSpans) call, for its book:
//  - StartTime when the screen shows the book, on "EnterForeground" and after a span cut by an
//    edition switch;
//  - StopTime on "Enterbackground", at an edition switch, a font change and when the screen is
//    left: the span goes up with the spans not yet accepted, and the notes not in step go up;
//  - startNoteSync when the book opens.
// Main thread only.
class ZVRReadingSync : public QObject {
    Q_OBJECT
public:
    // The program's instance (made on first use).
    static ZVRReadingSync &shared();
    // Whether the shared instance is there (it is not made again while the program goes down).
    static bool exists();
    // Takes the shared instance down: its calls are cancelled (shutdown, tests).
    static void reset();

    explicit ZVRReadingSync(QObject *parent = nullptr);
    ~ZVRReadingSync() override;

    void StartTime();
    // Writes the open span on disk as read in edition `language` of the book so far.
    void keepOpenSpan(int language, qint64 bookServerId);
    // Ends the span read in edition `language` (1 or 2); sends it and uploads the book's notes.
    // Nothing when no span is open.
    void StopTime(int language, qint64 bookServerId);
    // Ends the span and keeps it on disk for the next upload; nothing is sent (the program
    // quits).
    void recordSpan(int language, qint64 bookServerId);
    void startNoteSync(qint64 bookServerId);
    // Sends the book's notes not in step.
    void uploadNotes(qint64 bookServerId);

    ZVRReadingTime &readingTime() const { return *m_time; }
    // The note sync of a book (made on first use, kept while this lives).
    ZVRNoteSync &noteSync(qint64 bookServerId);

private:
    ZVRReadingTime *m_time;
    QHash<qint64, ZVRNoteSync *> m_notes;
};

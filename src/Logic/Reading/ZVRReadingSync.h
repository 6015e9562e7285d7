#pragma once

#include <QObject>

class ZVRNoteSync;
class ZVRReadingTime;

// What the reading session hands to the web service for the open book: reading-time spans
// (ZVRReadingTime) and the note sync (ZVRNoteSync); a call of theirs refused because the session
// has expired goes through the silent re-login of the service layer (ZVRSilentLogin). The
// reading session owns one while a book is open and calls:
//  - StartTime when the screen shows the book, on "EnterForeground" and after a span cut by an
//    edition switch;
//  - StopTime on "Enterbackground", at an edition switch and when the screen is left: the span
//    goes up with the spans not yet accepted, and the notes not in step go up;
//  - startNoteSync when the book opens.
class ZVRReadingSync : public QObject {
    Q_OBJECT
public:
    explicit ZVRReadingSync(qint64 bookServerId, QObject *parent = nullptr);
    ~ZVRReadingSync() override;

    void StartTime();
    // Writes the open span on disk as read in edition `language` so far (see ZVRReadingTime).
    void keepOpenSpan(int language);
    // Ends the span read in edition `language` (1 or 2); sends it and uploads the notes.
    void StopTime(int language);
    // Ends the span and keeps it on disk for the next upload; nothing is sent (the program
    // quits).
    void recordSpan(int language);
    void startNoteSync();

    qint64 bookServerId() const { return m_book; }
    ZVRReadingTime &readingTime() const { return *m_time; }
    ZVRNoteSync &noteSync() const { return *m_notes; }

private:
    qint64 m_book;
    ZVRReadingTime *m_time;
    ZVRNoteSync *m_notes;
};

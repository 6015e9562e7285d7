#include "Logic/Reading/ZVRReadingSync.h"

#include "Logic/Reading/ZVRNoteSync.h"
#include "Logic/Reading/ZVRReadingTime.h"

ZVRReadingSync::ZVRReadingSync(qint64 bookServerId, QObject *parent)
    : QObject(parent), m_book(bookServerId), m_time(new ZVRReadingTime(this)),
      m_notes(new ZVRNoteSync(bookServerId, this)) {}

ZVRReadingSync::~ZVRReadingSync() = default;

void ZVRReadingSync::StartTime() {
    m_time->StartTime();
}

void ZVRReadingSync::keepOpenSpan(int language) {
    m_time->keepOpenSpan(language, m_book);
}

void ZVRReadingSync::StopTime(int language) {
    m_time->StopTime(language, m_book);
    m_notes->uploadNote();
}

void ZVRReadingSync::recordSpan(int language) {
    m_time->recordSpan(language, m_book);
}

void ZVRReadingSync::startNoteSync() {
    m_notes->startNoteSync();
}

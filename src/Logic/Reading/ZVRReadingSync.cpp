/*
 * Keeps one program-wide instance in a function-local unique_ptr. shared() creates it on first
 * use, exists() checks for it without creating it, and reset() destroys it. Span calls are passed
 * to its single ZVRReadingTime. There is one ZVRNoteSync per book id, made on first use and
 * parented to this object, so they go when it goes.
 */
#include "Logic/Reading/ZVRReadingSync.h"

#include "Logic/Reading/ZVRNoteSync.h"
#include "Logic/Reading/ZVRReadingTime.h"

#include <memory>

namespace {

std::unique_ptr<ZVRReadingSync> &readingSyncInstance() {
    static std::unique_ptr<ZVRReadingSync> s;
    return s;
}

} // namespace

ZVRReadingSync &ZVRReadingSync::shared() {
    auto &s = readingSyncInstance();
    if (!s)
        s = std::make_unique<ZVRReadingSync>();
    return *s;
}

bool ZVRReadingSync::exists() {
    return readingSyncInstance() != nullptr;
}

void ZVRReadingSync::reset() {
    readingSyncInstance().reset();
}

ZVRReadingSync::ZVRReadingSync(QObject *parent)
    : QObject(parent), m_time(new ZVRReadingTime(this)) {}

ZVRReadingSync::~ZVRReadingSync() = default;

ZVRNoteSync &ZVRReadingSync::noteSync(qint64 bookServerId) {
    // A reference into the hash slot: operator[] inserts a null pointer for a new id, which is
    // filled in below.
    ZVRNoteSync *&notes = m_notes[bookServerId];
    if (!notes)
        notes = new ZVRNoteSync(bookServerId, this);
    return *notes;
}

void ZVRReadingSync::StartTime() {
    m_time->StartTime();
}

void ZVRReadingSync::keepOpenSpan(int language, qint64 bookServerId) {
    m_time->keepOpenSpan(language, bookServerId);
}

void ZVRReadingSync::StopTime(int language, qint64 bookServerId) {
    // The span is closed and sent before the book's notes are uploaded.
    m_time->StopTime(language, bookServerId);
    uploadNotes(bookServerId);
}

void ZVRReadingSync::recordSpan(int language, qint64 bookServerId) {
    m_time->recordSpan(language, bookServerId);
}

// The notes of a book without a server id (the sample book) stay on the device: the web service
// cannot know that book.
void ZVRReadingSync::startNoteSync(qint64 bookServerId) {
    if (bookServerId > 0)
        noteSync(bookServerId).startNoteSync();
}

void ZVRReadingSync::uploadNotes(qint64 bookServerId) {
    if (bookServerId > 0)
        noteSync(bookServerId).uploadNote();
}

#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class ZVRNote;

// The rules of notes that need neither a screen nor the store: when two notes touch, how a new
// note takes in the notes it touches, which typed texts are accepted, how note times are read
// and shown, and the arithmetic of the note popup. Offsets and lengths are UTF-16 code units.
namespace ZVRNoteRules {

using NoteList = QList<std::shared_ptr<ZVRNote>>;

// The time form notes are written with ("yyyy-MM-dd HH:mm:ss", local time).
QString timeText(const QDateTime &time);
// The present moment in that form.
QString nowText();

// Two notes touch when they start in the same paragraph and each one's end is not before the
// other's start (ranges that only meet at one offset touch).
bool touches(const ZVRNote &a, const ZVRNote &b);

// A passage of one paragraph: [start, end) and its text.
struct Range {
    int start = 0;
    int end = 0;
    QString passage;
    bool operator==(const Range &o) const = default;
};

// The range and passage of a note being created in paragraph `paragraphId`, after taking in
// every stored note that touches it, in store order (each test uses the range as grown so far):
// a stored note that the new range ends inside of adds its tail, one that the new range starts
// inside of puts its head in front, one that holds the new range gives its passage, and one
// that the new range covers changes nothing; the range then spans both. Every cut is clamped to
// its text and never splits a surrogate pair, so passages whose lengths do not match their
// offsets (passages from the server, selections whose blanks were collapsed) give a passage
// that is never garbled and never a crash.
Range mergeForCreate(const Range &created, qint64 paragraphId, const NoteList &stored);

// Whether a typed note text may be saved: not empty after trimming blanks and tabs at both
// ends (line breaks are kept and count as text).
bool isAcceptableText(const QString &text);

// Note times come as "yyyy/MM/dd HH:mm:ss", "yyyy-MM-dd HH:mm:ss" or "yyyyMMddHHmmss" (local
// time); anything else is not a time.
std::optional<QDateTime> parseTime(const QString &text);
// -1, 0 or 1 as `a` is before, equal to or after `b`; nothing when either is not a time.
std::optional<int> compareTimes(const QString &a, const QString &b);

// The time shown in the notes list: any of the three forms written as "yyyy-MM-dd HH:mm:ss";
// a text that is none of them is shown as it stands.
QString listTime(const QString &modifyTime);

// The chapter a note lies in, as the notes list names it ("第%1章"), counted from 1 as the
// contents drawer counts chapters: the note's server chapter id less the first chapter id of
// the open edition, plus one; empty for an id before the first chapter's.
QString chapterLabel(qint64 chapterID, qint64 firstChapterId);

// The popup's split: how far the upper half moves up (`up`, U) and the lower half down
// (`down`, D) for a split at `offset` (O) of a view `height` (H) high, with a gap `gap` (G)
// high. Normally 60 each; with less room below the tap than the gap the lower half moves
// B - G/2 (B = H - O); with less room above the tap than the gap (this wins) the upper half
// moves O - G/2; the other half makes up the gap, and neither moves a negative distance.
struct Moves {
    double up = 0;
    double down = 0;
    bool operator==(const Moves &o) const = default;
};
Moves splitMoves(double offset, double height, double gap);

// How far the open popup moves up so that the bottom of its gap (offset + down) meets the top
// of the keyboard; 0 when the keyboard begins below it.
double keyboardLift(double offset, double down, double keyboardTop);

// The notes the popup shows for a tapped note: those of `notes` that touch it in the same
// chapter, in the order given (the tapped note is among them).
NoteList notesTouching(const ZVRNote &tapped, const NoteList &notes);

} // namespace ZVRNoteRules

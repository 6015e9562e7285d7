#pragma once

#include <QString>

#include <memory>

class ZVRNote;

// What the note operations of the reader write to the store (the note editor, the popup, the
// page view's delete). Every note of a row the server knows keeps its server id, so the next
// sync sends the change or the deletion under that id.
class ZVRNoteActions {
public:
    // The account notes are kept under: the user default "accountID" as a 64-bit number, 0 when
    // nobody is signed in.
    static qint64 accountId();

    // Create mode of the editor: stores a new note made from `selection` (book, account,
    // chapter, paragraph, offsets and language of the selection) with `text` as typed, taking
    // in the stored notes of the same paragraph that it touches (ZVRNoteRules::mergeForCreate);
    // those stay as they are. Modification time `now`, sync state 0, no server id. False when
    // the store refused it.
    static bool createNote(const ZVRNote &selection, const QString &text, const QString &now);

    // Edit mode of the editor: the note's text and modification time; a note the server knows
    // becomes "changed" (2). The note is read again from the store by its local id first, so
    // its server id is known even when it was loaded without it. False when nothing was
    // written.
    static bool editNote(ZVRNote &note, const QString &text, const QString &now);

    // A note's text saved in the popup: as editNote, but only when the text differs from the
    // stored one. True when the note was written.
    static bool finishEdit(ZVRNote &note, const QString &text, const QString &now);

    // "删除" on a note: a note the server knows is recorded for the deletion upload (with its
    // server id, sync state 2), then the row goes. False when there was no such note.
    static bool deleteNote(int localId);
};

#pragma once

#include <QList>
#include <QString>

#include <memory>

class ZVRChapter;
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

    // "删除" on a note of the open book (server id `bookServerId`): a note the server knows is
    // recorded for the deletion upload (with its server id, sync state 2), then the row goes.
    // False when there was no such note or it belongs to another book.
    static bool deleteNote(int localId, qint64 bookServerId);

    // The chapter a note is in is the chapter whose server id (from its file name) is the note's
    // chapter id. Notes of the book's edition `language` whose chapter does not hold their
    // paragraph (stored with a wrong chapter) are found again by their paragraph in the edition's
    // chapter files, the chapter they were made in first, and moved there; a note whose paragraph
    // is nowhere or in several chapters stays as it is. Harmless when repeated. Returns how many
    // notes moved.
    static int findChaptersAgain(qint64 bookServerId, int language,
                                 const QList<std::shared_ptr<ZVRChapter>> &chapters);
    // The index in `chapters` of the chapter with server id `chapterId`, -1 when none.
    static int chapterIndexOf(const QList<std::shared_ptr<ZVRChapter>> &chapters, qint64 chapterId);
};

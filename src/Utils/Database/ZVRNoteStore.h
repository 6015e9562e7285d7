#pragma once

#include "Utils/Database/ZVRStoreSupport.h"

#include <QList>
#include <QString>

class ZVRNote;

// Notes (ZVRNote) and notes deleted on the device whose deletion the server has not
// received yet (ZVRDeleteNote).
// Stateless; every statement runs on ZVRDataBase's serialised connection with bound values.
class ZVRNoteStore {
public:
    using BookPtr = zvrstore::BookPtr;
    using BookList = zvrstore::BookList;
    using NotePtr = zvrstore::NotePtr;
    using NoteList = zvrstore::NoteList;
    using PurchaseList = zvrstore::PurchaseList;
    using BookMarkList = zvrstore::BookMarkList;

    // -1 as book, account or chapter means "any" (see the selection rules in the source).
    NoteList selectNotesByBookID(qint64 bookId, qint64 accountId, int chapterIndex, int language);
    // The same with the chapter given as a server chapter id: the index plus the first chapter
    // id of the open edition (ZVRSharedValues::noteFirstIndex).
    NoteList selectWebNotesByBookID(qint64 bookId, qint64 accountId, int chapterIndex,
                                    int language);
    NoteList selectNotesByBookIDNoteStatus(qint64 bookId, qint64 accountId, int chapterIndex,
                                           int noteStatus);
    NotePtr selectNoteById(int noteId);
    NotePtr selectHaveNoteServerIdNoteById(int noteId);
    NoteList selectHaveDeleteNoteWithBookId(qint64 bookId, qint64 accountId);
    bool insertNote(const ZVRNote &note);
    // Inserts many notes with one prepared statement (the notes a sync brings). Notes that
    // insertNote refuses are left out; false when a write failed.
    bool insertNotes(const QList<ZVRNote> &notes);
    bool insertDeleteNote(const ZVRNote &note);
    bool updateNote(const ZVRNote &note);
    // Writes one row, found by its local id: sync state, server id, text and modification time.
    // (updateNote finds rows by their place in the book, which two notes may share.)
    bool updateNoteRow(int noteId, int noteStatus, int noteServerId, const QString &noteContent,
                       const QString &modifyTime);
    // The same for many rows with one prepared statement (a sync's changes); false when a write
    // failed.
    struct RowUpdate {
        int noteId;
        int noteStatus;
        int noteServerId;
        QString noteContent;
        QString modifyTime;
    };
    bool updateNoteRows(const QList<RowUpdate> &rows);
    // Puts one row, found by its local id, in another chapter (server chapter id and index); a
    // note the server knows becomes changed (2) so that the correction goes up.
    bool updateNoteChapter(int noteId, qint64 chapterId, int chapterIndex);
    // Removes one pending deletion, found by its row id (NoteID of ZVRDeleteNote).
    bool deleteZVRDeleteNoteById(int noteId);
    bool deleteNoteById(int noteId);
    // Removes many notes by their local ids with one prepared statement.
    bool deleteNotesById(const QList<int> &noteIds);
    bool deleteNoteByServerId(int noteServerId);
    bool deleteZVRDeleteNoteWithBookId(qint64 bookId, qint64 accountId);
    bool deleteNotesWithBookID(qint64 bookId, qint64 accountId);
    bool deleteNote(const ZVRNote &note);
};

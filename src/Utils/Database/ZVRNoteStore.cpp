/*
 * Reads and writes notes in ZVRNote, and pending server deletions in ZVRDeleteNote; both tables
 * use the same fourteen columns of kNoteColumns, bound from noteValues. Lookups build their
 * conditions with Filter: bookAndAccountFilter adds the book and account conditions, and each
 * method then adds its chapter, language or status conditions. NoteStatus decides whether readNote
 * exposes the server id, and updateNoteChapter moves status 1 notes that have a server id to 2.
 * The many-row forms bind one value list per row to a single statement through updateDBRows.
 */
#include "Utils/Database/ZVRNoteStore.h"

#include "Models/ZVRNote.h"
#include "Utils/ZVRSharedValues.h"

using namespace zvrstore;

namespace {

// Note rows. The plain reader fills noteServerID only for rows changed since the last sync
// (NoteStatus 2); the other reader always fills it.
NotePtr readNote(const Row &r, bool alwaysServerId) {
    auto note = std::make_shared<ZVRNote>();
    note->noteID = int(r.integer("NoteID"));
    note->bookID = r.integer("BookID");
    note->accountID = r.integer("AccountID");
    note->chapterID = r.integer("ChapterID");
    note->chapterIndex = int(r.integer("ChapterIndex"));
    note->startParagraphId = r.integer("StartParagraphID");
    note->endParagraphId = r.integer("EndParagraphID");
    note->selectString = r.text("SelectString");
    note->noteContent = r.text("NoteContent");
    note->modifyTime = r.text("ModifyTime");
    note->startOffset = int(r.integer("StartOffset"));
    note->endOffset = int(r.integer("EndOffset"));
    note->language = int(r.integer("LanguageType"));
    note->noteStatus = int(r.integer("NoteStatus"));
    if (alwaysServerId || note->noteStatus == 2)
        note->noteServerID = int(r.integer("NoteServerId"));
    else
        note->noteServerID = 0;
    return note;
}

// The order here must match noteValues and the fourteen placeholders of the inserts. NoteID is not
// listed, so the inserts never set it.
const QString kNoteColumns = QStringLiteral(
    "BookID, AccountID, ChapterID, StartParagraphID, SelectString, NoteContent, ModifyTime, "
    "StartOffset, EndOffset, EndParagraphID, ChapterIndex, LanguageType, NoteStatus, "
    "NoteServerId");

// Positional with kNoteColumns: for example, the tenth value, endParagraphId, goes into
// EndParagraphID.
QVariantList noteValues(const ZVRNote &n) {
    return {n.bookID,       n.accountID,  n.chapterID,   n.startParagraphId, n.selectString,
            n.noteContent,  n.modifyTime, n.startOffset, n.endOffset,        n.endParagraphId,
            n.chapterIndex, n.language,   n.noteStatus,  n.noteServerID};
}

// Returns false without touching the database when the book, account, chapter or start paragraph
// is -1. The table name is placed in the text with arg, and it comes only from insertNote and
// insertDeleteNote.
bool insertNoteInto(const QString &table, const ZVRNote &n) {
    if (n.bookID == -1 || n.accountID == -1 || n.chapterID == -1 || n.startParagraphId == -1)
        return false;
    return db().updateDB(QStringLiteral("INSERT INTO %1 (%2) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
                             .arg(table, kNoteColumns),
                         noteValues(n));
}

// Each -1 drops its condition. With both set to -1 the filter holds no condition, so
// deleteNotesWithBookID(-1, -1) has no book or account limit.
Filter bookAndAccountFilter(qint64 bookId, qint64 accountId) {
    Filter f;
    if (bookId != -1)
        f.add(QStringLiteral("BookID = ?"), bookId);
    if (accountId != -1)
        f.add(QStringLiteral("AccountID = ?"), accountId);
    return f;
}

} // namespace

//
// Selection: a book id (not -1) filters by BookID, an account (not -1) by AccountID. Only when a
// book is given: the chapter condition (when the chapter is not -1) and, in the language forms,
// LanguageType equals the language (always, -1 included); in the status form, NoteStatus equals
// the status unless it is 3 or 4. Status 3 always adds "NoteStatus other than 1"; 4 adds nothing.

NoteList ZVRNoteStore::selectNotesByBookID(qint64 bookId, qint64 accountId, int chapterIndex,
                                           int language) {
    // Example: book 5, account -1, chapter 3, language 0 gives BookID = 5 AND ChapterIndex = 3 AND
    // LanguageType = 0. With book -1, the chapter and language are ignored.
    Filter f = bookAndAccountFilter(bookId, accountId);
    if (bookId != -1) {
        if (chapterIndex != -1)
            f.add(QStringLiteral("ChapterIndex = ?"), chapterIndex);
        f.add(QStringLiteral("LanguageType = ?"), language);
    }
    return queryList(QStringLiteral("SELECT * FROM ZVRNote") + f.where(), f.values,
                     [](const Row &r) { return readNote(r, false); });
}

NoteList ZVRNoteStore::selectWebNotesByBookID(qint64 bookId, qint64 accountId, int chapterIndex,
                                              int language) {
    Filter f = bookAndAccountFilter(bookId, accountId);
    if (bookId != -1) {
        // Matches on the server chapter id rather than the index: chapter 3 with noteFirstIndex
        // 100 looks for ChapterID = 103.
        if (chapterIndex != -1)
            f.add(QStringLiteral("ChapterID = ?"),
                  chapterIndex + ZVRSharedValues::shared().noteFirstIndex);
        f.add(QStringLiteral("LanguageType = ?"), language);
    }
    return queryList(QStringLiteral("SELECT * FROM ZVRNote") + f.where(), f.values,
                     [](const Row &r) { return readNote(r, false); });
}

NoteList ZVRNoteStore::selectNotesByBookIDNoteStatus(qint64 bookId, qint64 accountId,
                                                     int chapterIndex, int noteStatus) {
    Filter f = bookAndAccountFilter(bookId, accountId);
    if (bookId != -1) {
        if (chapterIndex != -1)
            f.add(QStringLiteral("ChapterIndex = ?"), chapterIndex);
        if (noteStatus != 3 && noteStatus != 4)
            f.add(QStringLiteral("NoteStatus = ?"), noteStatus);
    }
    // This condition is added even when no book is given. IFNULL makes a row with a NULL status
    // count as "not 1".
    if (noteStatus == 3)
        f.add(QStringLiteral("IFNULL(NoteStatus, 0) <> 1"));
    // Rows read with status 1 or 4 always carry their server id; under any other status a row
    // carries it only when its own status is 2.
    const bool withServerId = noteStatus == 1 || noteStatus == 4;
    return queryList(QStringLiteral("SELECT * FROM ZVRNote") + f.where(), f.values,
                     [withServerId](const Row &r) { return readNote(r, withServerId); });
}

NotePtr ZVRNoteStore::selectNoteById(int noteId) {
    return queryFirst(QStringLiteral("SELECT * FROM ZVRNote WHERE NoteID = ?"), {noteId},
                      [](const Row &r) { return readNote(r, false); });
}

// The same row as selectNoteById, but the server id is filled whatever the status.
NotePtr ZVRNoteStore::selectHaveNoteServerIdNoteById(int noteId) {
    return queryFirst(QStringLiteral("SELECT * FROM ZVRNote WHERE NoteID = ?"), {noteId},
                      [](const Row &r) { return readNote(r, true); });
}

// Pending deletions always carry their server id, so that the deletion can be sent for that id.
NoteList ZVRNoteStore::selectHaveDeleteNoteWithBookId(qint64 bookId, qint64 accountId) {
    return queryList(QStringLiteral("SELECT * FROM ZVRDeleteNote WHERE BookID = ? AND "
                                    "AccountID = ?"),
                     {bookId, accountId}, [](const Row &r) { return readNote(r, true); });
}

bool ZVRNoteStore::insertNote(const ZVRNote &note) {
    return insertNoteInto(QStringLiteral("ZVRNote"), note);
}

// Refused notes are dropped from the batch rather than failing it, so the result reflects only the
// writes actually attempted.
bool ZVRNoteStore::insertNotes(const QList<ZVRNote> &notes) {
    QList<QVariantList> rows;
    rows.reserve(notes.size());
    for (const ZVRNote &n : notes)
        if (!(n.bookID == -1 || n.accountID == -1 || n.chapterID == -1 || n.startParagraphId == -1))
            rows.append(noteValues(n));
    return db().updateDBRows(
        QStringLiteral("INSERT INTO ZVRNote (%1) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
            .arg(kNoteColumns),
        rows);
}

bool ZVRNoteStore::insertDeleteNote(const ZVRNote &note) {
    return insertNoteInto(QStringLiteral("ZVRDeleteNote"), note);
}

// Rows are matched by their place in the book and their language, so every note at the same place
// is updated. For statuses other than 2, the note's noteID is stored as NoteServerId.
bool ZVRNoteStore::updateNote(const ZVRNote &n) {
    const QString match = QStringLiteral(
        " WHERE BookID = ? AND AccountID = ? AND ChapterID = ? AND StartParagraphID = ? AND "
        "StartOffset = ? AND EndOffset = ? AND LanguageType = ?");
    const QVariantList matchValues{n.bookID,      n.accountID, n.chapterID, n.startParagraphId,
                                   n.startOffset, n.endOffset, n.language};
    // Status 2 leaves the stored NoteServerId as it is, changing only the status, text and time.
    if (n.noteStatus == 2) {
        return db().updateDB(
            QStringLiteral("UPDATE ZVRNote SET NoteStatus = ?, NoteContent = ?, "
                           "ModifyTime = ?") +
                match,
            QVariantList{n.noteStatus, orEmpty(n.noteContent), orEmpty(n.modifyTime)} +
                matchValues);
    }
    return db().updateDB(
        QStringLiteral("UPDATE ZVRNote SET NoteStatus = ?, NoteServerId = ?, "
                       "NoteContent = ?, ModifyTime = ?") +
            match,
        QVariantList{n.noteStatus, n.noteID, orEmpty(n.noteContent), orEmpty(n.modifyTime)} +
            matchValues);
}

bool ZVRNoteStore::updateNoteRow(int noteId, int noteStatus, int noteServerId,
                                 const QString &noteContent, const QString &modifyTime) {
    return updateNoteRows({{noteId, noteStatus, noteServerId, noteContent, modifyTime}});
}

// Each value list follows the SET columns and then the WHERE, so noteId comes last.
bool ZVRNoteStore::updateNoteRows(const QList<RowUpdate> &rows) {
    QList<QVariantList> values;
    values.reserve(rows.size());
    for (const RowUpdate &u : rows)
        values.append({u.noteStatus, u.noteServerId, orEmpty(u.noteContent), orEmpty(u.modifyTime),
                       u.noteId});
    return db().updateDBRows(QStringLiteral("UPDATE ZVRNote SET NoteStatus = ?, NoteServerId = ?, "
                                            "NoteContent = ?, ModifyTime = ? WHERE NoteID = ?"),
                             values);
}

// Only a row at status 1 with a non-zero server id changes status: for example, NoteServerId 57 at
// status 1 becomes 2. A row at status 1 without a server id stays at 1, and rows at other statuses
// keep theirs.
bool ZVRNoteStore::updateNoteChapter(int noteId, qint64 chapterId, int chapterIndex) {
    return db().updateDB(
        QStringLiteral("UPDATE ZVRNote SET ChapterID = ?, ChapterIndex = ?, NoteStatus = "
                       "CASE WHEN IFNULL(NoteServerId, 0) <> 0 AND NoteStatus = 1 THEN 2 "
                       "ELSE NoteStatus END WHERE NoteID = ?"),
        {chapterId, chapterIndex, noteId});
}

bool ZVRNoteStore::deleteZVRDeleteNoteById(int noteId) {
    return db().updateDB(QStringLiteral("DELETE FROM ZVRDeleteNote WHERE NoteID = ?"), {noteId});
}

bool ZVRNoteStore::deleteNoteById(int noteId) {
    return deleteNotesById({noteId});
}

// One single-value list per id; an id that matches nothing removes nothing.
bool ZVRNoteStore::deleteNotesById(const QList<int> &noteIds) {
    QList<QVariantList> values;
    values.reserve(noteIds.size());
    for (int id : noteIds)
        values.append(QVariantList{id});
    return db().updateDBRows(QStringLiteral("DELETE FROM ZVRNote WHERE NoteID = ?"), values);
}

// Removes every local row that carries this server id.
bool ZVRNoteStore::deleteNoteByServerId(int noteServerId) {
    return db().updateDB(QStringLiteral("DELETE FROM ZVRNote WHERE NoteServerId = ?"),
                         {noteServerId});
}

bool ZVRNoteStore::deleteZVRDeleteNoteWithBookId(qint64 bookId, qint64 accountId) {
    return db().updateDB(
        QStringLiteral("DELETE FROM ZVRDeleteNote WHERE BookID = ? AND AccountID = ?"),
        {bookId, accountId});
}

// Follows the -1 rules of bookAndAccountFilter, so book -1 deletes the account's notes in every
// book.
bool ZVRNoteStore::deleteNotesWithBookID(qint64 bookId, qint64 accountId) {
    const Filter f = bookAndAccountFilter(bookId, accountId);
    return db().updateDB(QStringLiteral("DELETE FROM ZVRNote") + f.where(), f.values);
}

// Only noteID is used, so the other fields of the note do not affect which row is removed.
bool ZVRNoteStore::deleteNote(const ZVRNote &note) {
    return deleteNoteById(note.noteID);
}

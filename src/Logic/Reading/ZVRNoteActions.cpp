/*
 * Writes the reader's note changes to the store through the shared ZVRDBAction. Creating merges
 * the selection with overlapping stored notes of its paragraph. Editing reads the stored row again
 * to carry its server id and sync state. Deleting records a server-known note for upload before
 * removing its row. findChaptersAgain moves notes whose chapter file does not hold their start
 * paragraph. Creating and deleting run inside ZVRDataBase::runAsUnit: the lambda's bool goes to
 * the unit, and the caller's result comes from a captured flag.
 */
#include "Logic/Reading/ZVRNoteActions.h"

#include "Logic/Reading/ZVRNoteRules.h"
#include "Models/Layout/ZVRChapter.h"
#include "Models/ZVRNote.h"
#include "Platform/UserDefaults.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRDataBase.h"

#include <QHash>
#include <QRegularExpression>

qint64 ZVRNoteActions::accountId() {
    return platform::UserDefaults::standard().integerForKey(QStringLiteral("accountID"));
}

bool ZVRNoteActions::createNote(const ZVRNote &selection, const QString &text, const QString &now) {
    ZVRDBAction &db = ZVRDBAction::sharedDBAction();
    bool stored = false;
    // The merge reads the paragraph's notes and writes the new one as one unit, so a sync that
    // lands meanwhile cannot slip in between.
    ZVRDataBase::share().runAsUnit([&] {
        // Only notes of the selection's chapter index and language are read; mergeForCreate then
        // keeps those with the same start paragraph whose range overlaps.
        const auto neighbours = db.selectNotesByBookID(selection.bookID, selection.accountID,
                                                       selection.chapterIndex, selection.language);
        // Example: selection 10..20 and stored note 15..30 give 10..30, with the selection's ten
        // characters plus the stored passage from its fifth character on. The stored note itself
        // is left unchanged.
        const ZVRNoteRules::Range merged = ZVRNoteRules::mergeForCreate(
            {selection.startOffset, selection.endOffset, selection.selectString},
            selection.startParagraphId, neighbours);
        ZVRNote note = selection;
        note.startOffset = merged.start;
        note.endOffset = merged.end;
        note.selectString = merged.passage;
        note.noteContent = text;
        note.modifyTime = now;
        note.noteStatus = 0;
        note.noteServerID = 0;
        note.status = 1;
        stored = db.insertNote(note);
        // The insert's outcome is both the unit's result and the function's.
        return stored;
    });
    return stored;
}

bool ZVRNoteActions::editNote(ZVRNote &note, const QString &text, const QString &now) {
    ZVRDBAction &db = ZVRDBAction::sharedDBAction();
    // Copying the stored server id and sync state lets a note loaded without them still be sent as
    // a change.
    if (const auto stored = db.selectHaveNoteServerIdNoteById(note.noteID)) {
        note.noteServerID = stored->noteServerID;
        note.noteStatus = stored->noteStatus;
    }
    note.noteContent = text;
    note.modifyTime = now;
    // Only a server-known note becomes 2; a note never synced keeps its state, so it is still
    // uploaded as new.
    if (note.noteServerID != 0)
        note.noteStatus = 2;
    // A positive local id updates that row directly.
    if (note.noteID > 0)
        return db.notes().updateNoteRow(note.noteID, note.noteStatus, note.noteServerID,
                                        note.noteContent, note.modifyTime);
    // A note without a row id: found by its place, keeping its server id.
    ZVRNote byPlace = note;
    // The copy carries the server id in noteID for updateNote; the caller's note keeps its own
    // noteID.
    byPlace.noteID = note.noteServerID;
    return db.updateNote(byPlace);
}

bool ZVRNoteActions::finishEdit(ZVRNote &note, const QString &text, const QString &now) {
    if (text == note.noteContent)
        return false;
    return editNote(note, text, now);
}

bool ZVRNoteActions::deleteNote(int localId, qint64 bookServerId) {
    // A negative local id is refused before the store is touched.
    if (localId < 0)
        return false;
    ZVRDBAction &db = ZVRDBAction::sharedDBAction();
    bool deleted = false;
    ZVRDataBase::share().runAsUnit([&] {
        const auto note = db.selectHaveNoteServerIdNoteById(localId);
        // A missing note or one of another book counts as nothing to do: the unit succeeds and the
        // result stays false.
        if (!note || note->bookID != bookServerId)
            return true;
        if (note->noteServerID != 0) {
            note->noteStatus = 2;
            note->status = 0;
            // The deletion record must be written first; if it fails, the row stays, so the server
            // copy is not left undeleted.
            if (!db.insertDeleteNote(*note))
                return false; // keep the note rather than lose its deletion
        }
        deleted = db.deleteNoteById(localId);
        return deleted;
    });
    return deleted;
}

int ZVRNoteActions::chapterIndexOf(const QList<std::shared_ptr<ZVRChapter>> &chapters,
                                   qint64 chapterId) {
    // Null entries are skipped, and the first match wins when ids repeat.
    for (int i = 0; i < chapters.size(); ++i)
        if (chapters.at(i) && chapters.at(i)->serverChapterId() == chapterId)
            return i;
    return -1;
}

int ZVRNoteActions::findChaptersAgain(qint64 bookServerId, int language,
                                      const QList<std::shared_ptr<ZVRChapter>> &chapters) {
    ZVRDBAction &db = ZVRDBAction::sharedDBAction();
    // -1 reads notes of every chapter for this account and language.
    const auto notes = db.selectNotesByBookID(bookServerId, accountId(), -1, language);
    if (notes.isEmpty() || chapters.isEmpty())
        return 0;
    // Each chapter file is read once, and only when a note needs it.
    QHash<int, QByteArray> pages;
    // Returns whether chapter `index`'s file has an id attribute equal to the paragraph. The file
    // is read on first use and cached by index; a null chapter gives false and is not cached. For
    // paragraph 12, `id = "12"` matches, but `id="123"` and `pid="12"` do not.
    auto holds = [&](int index, qint64 paragraph) {
        const auto &chapter = chapters.at(index);
        if (!chapter)
            return false;
        auto it = pages.find(index);
        if (it == pages.end())
            it = pages.insert(index, chapter->readPage());
        const QRegularExpression id(QStringLiteral("\\bid\\s*=\\s*[\"']%1[\"']").arg(paragraph));
        return id.match(QString::fromUtf8(*it)).hasMatch();
    };
    int moved = 0;
    for (const auto &note : notes) {
        const int at = chapterIndexOf(chapters, note->chapterID);
        // A note whose recorded chapter holds its paragraph is left alone.
        if (at >= 0 && holds(at, note->startParagraphId))
            continue;
        int found = -1;
        // The chapter index the note was made in is tried before a full scan.
        if (note->chapterIndex >= 0 && note->chapterIndex < chapters.size() &&
            holds(note->chapterIndex, note->startParagraphId)) {
            found = note->chapterIndex;
        } else {
            for (int i = 0; i < chapters.size(); ++i) {
                if (!holds(i, note->startParagraphId))
                    continue;
                if (found >= 0) {
                    found = -1; // in several chapters: not known which
                    break;
                }
                found = i;
            }
        }
        // Skipping a chapter that already has the note's chapter id keeps repeated runs from
        // writing again.
        if (found < 0 || chapters.at(found)->serverChapterId() == note->chapterID)
            continue;
        // The count only includes writes the store accepted.
        if (db.notes().updateNoteChapter(note->noteID, chapters.at(found)->serverChapterId(),
                                         found))
            ++moved;
    }
    return moved;
}

#include "Logic/Reading/ZVRNoteActions.h"

#include "Logic/Reading/ZVRNoteRules.h"
#include "Models/ZVRNote.h"
#include "Platform/UserDefaults.h"
#include "Utils/ZVRDBAction.h"
#include "Utils/ZVRDataBase.h"

qint64 ZVRNoteActions::accountId() {
    return platform::UserDefaults::standard().integerForKey(QStringLiteral("accountID"));
}

bool ZVRNoteActions::createNote(const ZVRNote &selection, const QString &text, const QString &now) {
    ZVRDBAction &db = ZVRDBAction::sharedDBAction();
    bool stored = false;
    // The merge reads the paragraph's notes and writes the new one as one unit, so a sync that
    // lands meanwhile cannot slip in between.
    ZVRDataBase::share().runAsUnit([&] {
        const auto neighbours = db.selectNotesByBookID(selection.bookID, selection.accountID,
                                                       selection.chapterIndex, selection.language);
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
        return stored;
    });
    return stored;
}

bool ZVRNoteActions::editNote(ZVRNote &note, const QString &text, const QString &now) {
    ZVRDBAction &db = ZVRDBAction::sharedDBAction();
    if (const auto stored = db.selectHaveNoteServerIdNoteById(note.noteID)) {
        note.noteServerID = stored->noteServerID;
        note.noteStatus = stored->noteStatus;
    }
    note.noteContent = text;
    note.modifyTime = now;
    if (note.noteServerID != 0)
        note.noteStatus = 2;
    if (note.noteID > 0)
        return db.notes().updateNoteRow(note.noteID, note.noteStatus, note.noteServerID,
                                        note.noteContent, note.modifyTime);
    // A note without a row id: found by its place, keeping its server id.
    ZVRNote byPlace = note;
    byPlace.noteID = note.noteServerID;
    return db.updateNote(byPlace);
}

bool ZVRNoteActions::finishEdit(ZVRNote &note, const QString &text, const QString &now) {
    if (text == note.noteContent)
        return false;
    return editNote(note, text, now);
}

bool ZVRNoteActions::deleteNote(int localId) {
    if (localId < 0)
        return false;
    ZVRDBAction &db = ZVRDBAction::sharedDBAction();
    bool deleted = false;
    ZVRDataBase::share().runAsUnit([&] {
        const auto note = db.selectHaveNoteServerIdNoteById(localId);
        if (!note)
            return true;
        if (note->noteServerID != 0) {
            note->noteStatus = 2;
            note->status = 0;
            if (!db.insertDeleteNote(*note))
                return false; // keep the note rather than lose its deletion
        }
        deleted = db.deleteNoteById(localId);
        return deleted;
    });
    return deleted;
}

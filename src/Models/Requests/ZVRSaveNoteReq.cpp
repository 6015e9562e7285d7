/*
 * Builds note-save bodies. noteItem turns one note into an item of the "minutes" array, and
 * getJSONDictionary wraps the account id and those items.
 */
#include "Models/Requests/ZVRSaveNoteReq.h"

#include "Models/ZVRNote.h"

QJsonObject ZVRSaveNoteReq::noteItem(const ZVRNote &note) {
    QJsonObject o;
    // JSON numbers here are doubles, so 64-bit ids are exact only up to 2^53.
    o.insert(QStringLiteral("bookId"), double(note.bookID));
    if (note.noteStatus == 2)
        o.insert(QStringLiteral("id"), note.noteServerID);
    o.insert(QStringLiteral("segmentId"), double(note.startParagraphId));
    o.insert(QStringLiteral("content"), note.selectString);
    o.insert(QStringLiteral("note"), note.noteContent);
    // "status" is always 1, whatever the note's own state.
    o.insert(QStringLiteral("status"), 1);
    o.insert(QStringLiteral("lastModified"), note.modifyTime);
    o.insert(QStringLiteral("languageType"), note.language);
    o.insert(QStringLiteral("startOffset"), note.startOffset);
    o.insert(QStringLiteral("endOffset"), note.endOffset);
    o.insert(QStringLiteral("chapterId"), double(note.chapterID));
    return o;
}

QJsonObject ZVRSaveNoteReq::getJSONDictionary() const {
    QJsonObject o;
    // Sent under the key "accountId"; absent when unset.
    if (acountId)
        o.insert(QStringLiteral("accountId"), double(*acountId));
    if (minutes)
        o.insert(QStringLiteral("minutes"), *minutes);
    return o;
}

/*
 * Builds a note from one server note record through a zvrjson::Reader. Any key whose number does
 * not fit its field is collected and handed to the caller's list when one is given. The
 * QVariantMap form converts the map to a JSON object and reads it the same way, but keeps no
 * report.
 */
#include "Models/ZVRNote.h"

#include "Models/ZVRJSONValue.h"

ZVRNote::ZVRNote() = default;

std::shared_ptr<ZVRNote> ZVRNote::initWithDic(const QJsonObject &json, QStringList *outOfRange) {
    zvrjson::Reader r(json);
    auto note = std::make_shared<ZVRNote>();
    // After this reset, a key missing from the record leaves 0 in the field, not -1.
    note->noteID = 0;
    note->bookID = 0;
    note->accountID = 0;
    note->chapterIndex = 0;
    note->chapterID = 0;
    note->startParagraphId = 0;
    note->endParagraphId = 0;

    note->bookID = r.integer<qint64>(QStringLiteral("bookId"));
    note->noteID = r.integer<int>(QStringLiteral("id"));
    note->chapterID = r.integer<qint64>(QStringLiteral("chapterId"));
    note->startParagraphId = r.integer<qint64>(QStringLiteral("segmentId"));
    // The record carries one segment id, so the note starts and ends in the same paragraph.
    note->endParagraphId = note->startParagraphId;
    note->noteContent = r.text(QStringLiteral("note"));
    note->selectString = r.text(QStringLiteral("content"));
    note->startOffset = r.integer<int>(QStringLiteral("startOffset"));
    note->endOffset = r.integer<int>(QStringLiteral("endOffset"));
    note->language = r.integer<int>(QStringLiteral("languageType"));
    note->modifyTime = r.text(QStringLiteral("lastModified"));
    note->accountID = r.integer<qint64>(QStringLiteral("accountId"));
    note->status = r.integer<int>(QStringLiteral("status"));
    if (outOfRange)
        *outOfRange << r.outOfRange();
    return note;
}

std::shared_ptr<ZVRNote> ZVRNote::initWithDic(const QVariantMap &json) {
    return initWithDic(QJsonObject::fromVariantMap(json));
}

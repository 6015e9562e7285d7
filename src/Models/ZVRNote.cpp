#include "Models/ZVRNote.h"

#include "Models/ZVRJSONValue.h"

ZVRNote::ZVRNote() = default;

std::shared_ptr<ZVRNote> ZVRNote::initWithDic(const QJsonObject &json) {
    using namespace zvrjson;
    auto note = std::make_shared<ZVRNote>();
    note->noteID = 0;
    note->bookID = 0;
    note->accountID = 0;
    note->chapterIndex = 0;
    note->chapterID = 0;
    note->startParagraphId = 0;
    note->endParagraphId = 0;

    note->bookID = integerValue(json, QStringLiteral("bookId"));
    note->noteID = static_cast<int>(integerValue(json, QStringLiteral("id")));
    note->chapterID = integerValue(json, QStringLiteral("chapterId"));
    note->startParagraphId = integerValue(json, QStringLiteral("segmentId"));
    note->endParagraphId = note->startParagraphId;
    note->noteContent = stringValue(json, QStringLiteral("note"));
    note->selectString = stringValue(json, QStringLiteral("content"));
    note->startOffset = static_cast<int>(integerValue(json, QStringLiteral("startOffset")));
    note->endOffset = static_cast<int>(integerValue(json, QStringLiteral("endOffset")));
    note->language = static_cast<int>(integerValue(json, QStringLiteral("languageType")));
    note->modifyTime = stringValue(json, QStringLiteral("lastModified"));
    note->accountID = integerValue(json, QStringLiteral("accountId"));
    note->status = static_cast<int>(integerValue(json, QStringLiteral("status")));
    return note;
}

std::shared_ptr<ZVRNote> ZVRNote::initWithDic(const QVariantMap &json) {
    return initWithDic(QJsonObject::fromVariantMap(json));
}

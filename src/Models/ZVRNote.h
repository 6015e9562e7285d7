#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

// A passage marked in one edition of a book, with an optional comment, kept per account and
// synced with the web service. -1 in an id field means "not set".
class ZVRNote {
public:
    // noteID, bookID, accountID, chapterID, both paragraph ids and chapterIndex start at -1.
    ZVRNote();
    static std::shared_ptr<ZVRNote> init() { return std::make_shared<ZVRNote>(); }

    // A note from one note record of the server; starts from an empty record (zeros), not -1.
    // Keys whose numbers do not fit their fields are added to `outOfRange` (when given).
    static std::shared_ptr<ZVRNote> initWithDic(const QJsonObject &json,
                                                QStringList *outOfRange = nullptr);
    static std::shared_ptr<ZVRNote> initWithDic(const QVariantMap &json);

    int noteID = -1;      // local id (table given); from the server: the server's note id
    int noteServerID = 0; // the note's id on the server, once known
    qint64 bookID = -1;   // the book's SERVER id
    qint64 accountID = -1;
    int chapterIndex = -1; // index of the chapter in the edition's spine
    qint64 chapterID = -1; // server chapter id
    qint64 startParagraphId = -1;
    qint64 endParagraphId = -1;
    int startOffset = 0;
    int endOffset = 0;
    QString selectString; // the selected text
    QString noteContent;  // the comment
    QString modifyTime;   // "yyyy-MM-dd HH:mm:ss"
    int status = 0;       // 1 kept, 0 deleted (set by the note screens)
    int noteStatus = 0;   // 0 new on the device, 1 in step with the server, 2 changed or deleted
    int language = 0;     // 1 Chinese, 2 English
};

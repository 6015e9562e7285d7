#pragma once

#include "Models/Requests/ZVRRequest.h"

#include <QJsonArray>

class ZVRNote;

// Upload of new and changed notes.
class ZVRSaveNoteReq : public ZVRRequest {
public:
    std::optional<qint64> acountId;
    std::optional<QJsonArray> minutes; // note items

    // The note item of a save: every key of the note, "status" 1, "lastModified" the note's
    // modification time, and its server id under "id" only for a note the server knows
    // (noteStatus 2).
    static QJsonObject noteItem(const ZVRNote &note);

    // "accountId", "minutes" (each when set).
    QJsonObject getJSONDictionary() const override;
};

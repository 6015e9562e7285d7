#pragma once

#include "Models/Requests/ZVRRequest.h"

#include <QJsonArray>

class ZVRNote;

// Upload of note deletions (the same call as a save; the items' "status" 0 asks for deletion).
class ZVRDeleteNoteReq : public ZVRRequest {
public:
    std::optional<qint64> acountId;
    std::optional<QJsonArray> minutes; // note items

    // The note item of a deletion: as a save's item, with "status" 0 and "lastModified" the
    // given time (now, "yyyy-MM-dd HH:mm:ss").
    static QJsonObject noteItem(const ZVRNote &note, const QString &now);

    // "accountId", "minutes" (each when set).
    QJsonObject getJSONDictionary() const override;
};

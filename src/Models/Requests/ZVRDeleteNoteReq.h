#pragma once

#include "Models/Requests/ZVRSaveNoteReq.h"

// Upload of note deletions: the same call and body as a save; the items' "status" 0 asks for
// deletion.
class ZVRDeleteNoteReq : public ZVRSaveNoteReq {
public:
    // The note item of a deletion: as a save's item, with "status" 0 and "lastModified" the
    // given time (now, "yyyy-MM-dd HH:mm:ss").
    static QJsonObject noteItem(const ZVRNote &note, const QString &now);
};

/*
 * Builds a deletion item from the note's save item by overriding its status and modification time.
 */
#include "Models/Requests/ZVRDeleteNoteReq.h"

QJsonObject ZVRDeleteNoteReq::noteItem(const ZVRNote &note, const QString &now) {
    QJsonObject o = ZVRSaveNoteReq::noteItem(note);
    o.insert(QStringLiteral("status"), 0);
    o.insert(QStringLiteral("lastModified"), now);
    return o;
}

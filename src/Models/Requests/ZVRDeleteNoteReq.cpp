#include "Models/Requests/ZVRDeleteNoteReq.h"

#include "Models/Requests/ZVRSaveNoteReq.h"

QJsonObject ZVRDeleteNoteReq::noteItem(const ZVRNote &note, const QString &now) {
    QJsonObject o = ZVRSaveNoteReq::noteItem(note);
    o.insert(QStringLiteral("status"), 0);
    o.insert(QStringLiteral("lastModified"), now);
    return o;
}

QJsonObject ZVRDeleteNoteReq::getJSONDictionary() const {
    QJsonObject o;
    if (acountId)
        o.insert(QStringLiteral("accountId"), double(*acountId));
    if (minutes)
        o.insert(QStringLiteral("minutes"), *minutes);
    return o;
}

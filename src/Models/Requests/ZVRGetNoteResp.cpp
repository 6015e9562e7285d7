/*
 * Reads the note reply whatever the error code, building one note per object of "minutes".
 */
#include "Models/Requests/ZVRGetNoteResp.h"

#include "Models/ZVRNote.h"

#include <QJsonArray>

void ZVRGetNoteResp::initWithJSONDictionary(const QJsonObject &json) {
    ZVRRequest::initWithJSONDictionary(json);
    const QJsonArray list = json.value(QStringLiteral("minutes")).toArray();
    QStringList outOfRange;
    for (const QJsonValue &entry : list)
        if (entry.isObject())
            minutes.append(ZVRNote::initWithDic(entry.toObject(), &outOfRange));
    if (!outOfRange.isEmpty()) {
        // Any out-of-range key drops every note and refuses the reply.
        minutes.clear();
        rejectOutOfRange(outOfRange);
    }
}

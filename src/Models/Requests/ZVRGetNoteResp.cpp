#include "Models/Requests/ZVRGetNoteResp.h"

#include "Models/ZVRNote.h"

#include <QJsonArray>

void ZVRGetNoteResp::initWithJSONDictionary(const QJsonObject &json) {
    ZVRRequest::initWithJSONDictionary(json);
    hasMinutes = json.value(QStringLiteral("minutes")).isArray();
    const QJsonArray list = json.value(QStringLiteral("minutes")).toArray();
    QStringList outOfRange;
    for (const QJsonValue &entry : list) {
        if (entry.isObject())
            minutes.append(ZVRNote::initWithDic(entry.toObject(), &outOfRange));
        else
            hasMinutes = false; // an array with holes does not tell which notes the server has
    }
    if (!outOfRange.isEmpty()) {
        minutes.clear();
        hasMinutes = false;
        rejectOutOfRange(outOfRange);
    }
}

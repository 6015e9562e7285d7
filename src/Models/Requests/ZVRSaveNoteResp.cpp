/*
 * Parses the save reply's "minutes" array into notes and skips entries that are not objects. If
 * any note had numbers out of range, the whole reply is refused.
 */
#include "Models/Requests/ZVRSaveNoteResp.h"

#include "Models/ZVRNote.h"

#include <QJsonArray>

void ZVRSaveNoteResp::initWithJSONDictionary(const QJsonObject &json) {
    ZVRRequest::initWithJSONDictionary(json);
    const QJsonArray list = json.value(QStringLiteral("minutes")).toArray();
    QStringList outOfRange;
    for (const QJsonValue &entry : list)
        if (entry.isObject())
            minuteList.append(ZVRNote::initWithDic(entry.toObject(), &outOfRange));
    // One bad note empties the list, so a caller never gets a partial set alongside code 10.
    if (!outOfRange.isEmpty()) {
        minuteList.clear();
        rejectOutOfRange(outOfRange);
    }
}

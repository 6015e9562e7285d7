/*
 * Reads the category tree reply and builds every entry of "catalogTree" before deciding whether to
 * keep any of them.
 */
#include "Models/Requests/ZVRCatalogRequest.h"

#include <QJsonArray>

void ZVRCatalogRequest::initWithJSONDictionary(const QJsonObject &json) {
    ZVRRequest::initWithJSONDictionary(json);
    if (!succeeded())
        return;
    QStringList outOfRange;
    // The tree is built aside, so `catalogs` stays unset when any key is out of range.
    QList<std::shared_ptr<ZVRCatalog>> tree;
    for (const QJsonValue &entry : json.value(QStringLiteral("catalogTree")).toArray())
        tree.append(ZVRCatalog::initWithJSONDictionary(entry.toObject(), &outOfRange));
    if (!outOfRange.isEmpty()) {
        rejectOutOfRange(outOfRange);
        return;
    }
    catalogs = tree;
}

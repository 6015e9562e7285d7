/*
 * Builds a category node and then, depth first, all of its children, passing the same out-of-range
 * list down so one list gathers the keys of the whole tree. A child's keys are added before its
 * parent's.
 */
#include "Models/ZVRCatalog.h"

#include "Models/ZVRJSONValue.h"

#include <QJsonArray>

std::shared_ptr<ZVRCatalog> ZVRCatalog::initWithJSONDictionary(const QJsonObject &json,
                                                               QStringList *outOfRange) {
    auto catalog = std::make_shared<ZVRCatalog>();
    zvrjson::Reader reader(json);
    catalog->catalogId = reader.integer<int>(QStringLiteral("id"));
    catalog->title = zvrjson::stringValue(json, QStringLiteral("name"));
    for (const QJsonValue &child : json.value(QStringLiteral("subcatalogs")).toArray())
        catalog->subCatalogs.append(initWithJSONDictionary(child.toObject(), outOfRange));
    if (outOfRange && !reader.ok())
        *outOfRange << reader.outOfRange();
    return catalog;
}

/*
 * Parses the restore reply's success count and writes the restore request body, which lists the
 * restored purchases and skips null entries.
 */
#include "Models/Requests/ZVRIosRestore.h"

#include "Models/ZVRJSONValue.h"

#include <QJsonArray>

void ZVRIosRestore::initWithJSONDictionary(const QJsonObject &json) {
    ZVRRequest::initWithJSONDictionary(json);
    bool ok = true;
    count = zvrjson::integerValue(json, QStringLiteral("successCount"), &ok);
    // When the reader reports the value unusable, count is reset to 0 and the reply is refused
    // through rejectOutOfRange, which sets code 10 over the code read just before.
    if (!ok) {
        count = 0;
        rejectOutOfRange({QStringLiteral("successCount")});
    }
}

QJsonObject ZVRIosRestore::getJSONDictionary() const {
    QJsonObject o;
    // With no list set, the body has no "list" key at all, not an empty array.
    if (list) {
        QJsonArray items;
        for (const auto &product : *list)
            if (product)
                items.append(product->getJSONDictinary());
        o.insert(QStringLiteral("list"), items);
    }
    return o;
}

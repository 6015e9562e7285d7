#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// One node of the store's category tree.
class ZVRCatalog {
public:
    int catalogId = 0;                              // "id"
    QString title;                                  // "name": shown as plain text
    QList<std::shared_ptr<ZVRCatalog>> subCatalogs; // "subcatalogs", in reply order
    std::weak_ptr<ZVRCatalog> parent;               // not filled

    // A node and its children, built recursively from a server record; a missing
    // "subcatalogs" gives no children. Keys whose numbers do not fit their fields are added to
    // `outOfRange` (when given).
    static std::shared_ptr<ZVRCatalog> initWithJSONDictionary(const QJsonObject &json,
                                                              QStringList *outOfRange = nullptr);
};

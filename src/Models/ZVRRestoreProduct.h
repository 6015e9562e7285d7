#pragma once

#include <QJsonObject>
#include <QString>

// One restored store purchase: its product identifier and its Base64 receipt.
class ZVRRestoreProduct {
public:
    QString productId;
    QString receiptData;

    // {"productId", "receiptData"}, both always present.
    QJsonObject getJSONDictinary() const {
        return QJsonObject{{QStringLiteral("productId"), productId},
                           {QStringLiteral("receiptData"), receiptData}};
    }
};

/*
 * Builds the download request body; zero and empty fields are left out, and the local book id and
 * the HTTP status are never sent.
 */
#include "Models/Requests/ZVRDownload.h"

QJsonObject ZVRDownload::getJSONDictionary() const {
    QJsonObject body;
    if (!sourceId.isNull())
        body.insert(QStringLiteral("sourceId"), sourceId);
    if (type != 0)
        body.insert(QStringLiteral("type"), type);
    if (!receiptData.isEmpty())
        body.insert(QStringLiteral("receiptData"), receiptData);
    if (trans_point != 0)
        body.insert(QStringLiteral("trans_point"), trans_point);
    return body;
}

/*
 * Writes the push-token body, sending "apnsToken" only when the token is non-null.
 */
#include "Models/Requests/ZVRUploadApnsRequest.h"

QJsonObject ZVRUploadApnsRequest::getJSONDictionary() const {
    QJsonObject o;
    if (!apnsToken.isNull())
        o.insert(QStringLiteral("apnsToken"), apnsToken);
    return o;
}

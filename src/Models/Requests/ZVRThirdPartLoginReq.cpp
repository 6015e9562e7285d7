/*
 * Writes the social-network login body (source, user id and name, each when non-null) and reads
 * the account fields of the reply.
 */
#include "Models/Requests/ZVRThirdPartLoginReq.h"

#include "Models/ZVRJSONValue.h"

void ZVRThirdPartLoginReq::initWithJSONDictionary(const QJsonObject &json) {
    ZVRRequest::initWithJSONDictionary(json);
    // Unlike ZVRUserInfo, which stops on a non-zero code, this reads the five strings whatever
    // errorCode holds.
    accountId = zvrjson::stringValue(json, QStringLiteral("accountId"));
    accountName = zvrjson::stringValue(json, QStringLiteral("accountName"));
    sessionId = zvrjson::stringValue(json, QStringLiteral("sessionId"));
    email = zvrjson::stringValue(json, QStringLiteral("email"));
    password = zvrjson::stringValue(json, QStringLiteral("password"));
}

QJsonObject ZVRThirdPartLoginReq::getJSONDictionary() const {
    QJsonObject o;
    // Null fields are omitted, while empty non-null texts are sent.
    if (!source.isNull())
        o.insert(QStringLiteral("source"), source);
    if (!userId.isNull())
        o.insert(QStringLiteral("userId"), userId);
    if (!userName.isNull())
        o.insert(QStringLiteral("userName"), userName);
    return o;
}

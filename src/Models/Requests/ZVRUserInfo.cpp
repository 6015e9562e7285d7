/*
 * Writes the e-mail login body and reads the session and account fields of a successful reply.
 */
#include "Models/Requests/ZVRUserInfo.h"

#include "Models/ZVRJSONValue.h"

void ZVRUserInfo::initWithJSONDictionary(const QJsonObject &json) {
    ZVRRequest::initWithJSONDictionary(json);
    if (!succeeded())
        return;
    sessionId = zvrjson::stringValue(json, QStringLiteral("sessionId"));
    // A missing or non-object "account" gives an empty object, so its three fields read as absent
    // instead of failing.
    const QJsonObject account = json.value(QStringLiteral("account")).toObject();
    accountId = zvrjson::stringValue(account, QStringLiteral("accountId"));
    accountName = zvrjson::stringValue(account, QStringLiteral("accountName"));
    email = zvrjson::stringValue(account, QStringLiteral("email"));
}

QJsonObject ZVRUserInfo::getJSONDictionary() const {
    QJsonObject o;
    if (!email.isNull())
        o.insert(QStringLiteral("email"), email);
    if (!password.isNull())
        o.insert(QStringLiteral("password"), password);
    return o;
}

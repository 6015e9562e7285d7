/*
 * Writes the registration body and takes the new account id from the reply.
 */
#include "Models/Requests/ZVRRegisterRequest.h"

#include "Models/ZVRJSONValue.h"

void ZVRRegisterRequest::initWithJSONDictionary(const QJsonObject &json) {
    ZVRRequest::initWithJSONDictionary(json);
    // accountId is read only on success; a failed reply leaves it as it was.
    if (succeeded())
        accountId = zvrjson::stringValue(json, QStringLiteral("accountId"));
}

QJsonObject ZVRRegisterRequest::getJSONDictionary() const {
    QJsonObject o;
    // Null fields are left out of the body, while an empty but non-null text is still sent.
    if (!email.isNull())
        o.insert(QStringLiteral("email"), email);
    if (!password.isNull())
        o.insert(QStringLiteral("password"), password);
    if (!nickname.isNull())
        o.insert(QStringLiteral("nickname"), nickname);
    return o;
}

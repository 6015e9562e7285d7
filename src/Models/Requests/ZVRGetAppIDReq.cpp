/*
 * Reads the social-network application id from the reply, whatever the error code.
 */
#include "Models/Requests/ZVRGetAppIDReq.h"

#include "Models/ZVRJSONValue.h"

void ZVRGetAppIDReq::initWithJSONDictionary(const QJsonObject &json) {
    ZVRRequest::initWithJSONDictionary(json);
    QqAppID = zvrjson::stringValue(json, QStringLiteral("QqAppID"));
}

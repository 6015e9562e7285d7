/*
 * Reads whether the account owns the book, whatever the error code of the reply.
 */
#include "Models/Requests/ZVRGetBookBuyResp.h"

#include "Models/ZVRJSONValue.h"

void ZVRGetBookBuyResp::initWithJSONDictionary(const QJsonObject &json) {
    ZVRRequest::initWithJSONDictionary(json);
    isBuy = zvrjson::boolValue(json, QStringLiteral("isBuy"));
}

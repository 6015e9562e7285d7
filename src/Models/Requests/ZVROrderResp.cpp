/*
 * Reads the order reply: the base error code, then "order_id" as a string.
 */
#include "Models/Requests/ZVROrderResp.h"

#include "Models/ZVRJSONValue.h"

void ZVROrderResp::initWithJSONDictionary(const QJsonObject &json) {
    ZVRRequest::initWithJSONDictionary(json);
    order_id = zvrjson::stringValue(json, QStringLiteral("order_id"));
}

/*
 * Reads the product query reply: the base error code first, then the "productId" string.
 */
#include "Models/Requests/ZVRIosProductResp.h"

#include "Models/ZVRJSONValue.h"

void ZVRIosProductResp::initWithJSONDictionary(const QJsonObject &json) {
    ZVRRequest::initWithJSONDictionary(json);
    productId = zvrjson::stringValue(json, QStringLiteral("productId"));
}

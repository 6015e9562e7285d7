/*
 * Builds one banner from a feed entry. Numbers go through a Reader that notes keys whose values do
 * not fit, and strings are read directly. Those keys are then handed back to the caller.
 */
#include "Models/ZVRBanner.h"

#include "Models/ZVRJSONValue.h"

ZVRBanner ZVRBanner::initWithJSONDictionary(const QJsonObject &json, QStringList *outOfRange) {
    using namespace zvrjson;
    Reader r(json);
    ZVRBanner b;
    b.bannerId = r.integer<int>(QStringLiteral("bannerId"));
    b.title = stringValue(json, QStringLiteral("title"));
    b.bannerUrl = stringValue(json, QStringLiteral("bannerUrl"));
    b.targetType = r.integer<int>(QStringLiteral("targetType"));
    b.targetSource = stringValue(json, QStringLiteral("targetSource"));
    if (outOfRange)
        *outOfRange << r.outOfRange();
    return b;
}

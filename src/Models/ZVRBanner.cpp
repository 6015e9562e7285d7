#include "Models/ZVRBanner.h"

#include "Models/ZVRJSONValue.h"

ZVRBanner ZVRBanner::initWithJSONDictionary(const QJsonObject &json) {
    using namespace zvrjson;
    ZVRBanner b;
    b.bannerId = int(integerValue(json, QStringLiteral("bannerId")));
    b.title = stringValue(json, QStringLiteral("title"));
    b.bannerUrl = stringValue(json, QStringLiteral("bannerUrl"));
    b.targetType = int(integerValue(json, QStringLiteral("targetType")));
    b.targetSource = stringValue(json, QStringLiteral("targetSource"));
    return b;
}

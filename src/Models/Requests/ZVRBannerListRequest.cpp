#include "Models/Requests/ZVRBannerListRequest.h"

#include <QJsonArray>

void ZVRBannerListRequest::initWithJSONDictionary(const QJsonObject &json) {
    ZVRRequest::initWithJSONDictionary(json);
    if (!succeeded())
        return;
    bannerList = QList<ZVRBanner>();
    for (const QJsonValue &entry : json.value(QStringLiteral("bannerList")).toArray())
        bannerList->append(ZVRBanner::initWithJSONDictionary(entry.toObject()));
}

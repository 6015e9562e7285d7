#include "Models/Requests/ZVRBannerListRequest.h"

#include <QJsonArray>

void ZVRBannerListRequest::initWithJSONDictionary(const QJsonObject &json) {
    ZVRRequest::initWithJSONDictionary(json);
    if (!succeeded())
        return;
    QList<ZVRBanner> banners;
    QStringList outOfRange;
    for (const QJsonValue &entry : json.value(QStringLiteral("bannerList")).toArray())
        banners.append(ZVRBanner::initWithJSONDictionary(entry.toObject(), &outOfRange));
    // A banner whose target type wraps to 1 would open a book: the whole reply is refused.
    if (!outOfRange.isEmpty()) {
        rejectOutOfRange(outOfRange);
        return;
    }
    bannerList = banners;
}

#include "Models/ZVRBannerList.h"

#include "Models/Requests/ZVRRequest.h"
#include "Models/ZVRJSONValue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

ZVRBannerList ZVRBannerList::initWithJonString(const QString &json) {
    ZVRBannerList list;
    const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    // A code that is not exactly an integer, or a banner whose numbers do not fit, makes the
    // feed unusable: code 10 and no banners.
    const std::optional<int> code =
        zvrjson::exactIntegerOf<int>(o.value(QStringLiteral("errorCode")));
    QStringList outOfRange;
    for (const QJsonValue &entry : o.value(QStringLiteral("advertisementList")).toArray())
        list.bannerList.append(ZVRBanner::initWithJSONDictionary(entry.toObject(), &outOfRange));
    if (!code || !outOfRange.isEmpty()) {
        list.bannerList.clear();
        list.errorCode = int(ZVRErrorCode::RequestFailed);
        return list;
    }
    list.errorCode = *code;
    return list;
}

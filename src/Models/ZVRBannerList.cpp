#include "Models/ZVRBannerList.h"

#include "Models/ZVRJSONValue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

ZVRBannerList ZVRBannerList::initWithJonString(const QString &json) {
    ZVRBannerList list;
    const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
    list.errorCode = int(zvrjson::integerValue(o, QStringLiteral("errorCode")));
    for (const QJsonValue &entry : o.value(QStringLiteral("advertisementList")).toArray())
        list.bannerList.append(ZVRBanner::initWithJSONDictionary(entry.toObject()));
    return list;
}

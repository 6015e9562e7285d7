/*
 * Reads one key from the info property list on every call and formats it as text. Missing or
 * invalid values become "(null)", booleans become "1" or "0", and anything else uses QVariant's
 * text conversion.
 */
#include "Utils/ZVRFileUtils.h"

#include "Utils/ZVRPlistUtil.h"

QString ZVRFileUtils::configValueText(const QString &key) {
    const QVariantMap info = ZVRPlistUtil::getInfoPlistData();
    const auto it = info.constFind(key);
    if (it == info.cend() || !it->isValid())
        return QStringLiteral("(null)");
    // Booleans are tested before toString, which would otherwise give "true" or "false".
    if (it->typeId() == QMetaType::Bool)
        return it->toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return it->toString();
}

QString ZVRFileUtils::getSinaOAuthConsumerKey() {
    return configValueText(QStringLiteral("SinaOAuthConsumerKey"));
}

QString ZVRFileUtils::getSinaOAuthConsumerSecret() {
    return configValueText(QStringLiteral("SinaOAuthConsumerSecret"));
}

QString ZVRFileUtils::getTecentOAuthConsumerKey() {
    return configValueText(QStringLiteral("QqOAuthConsumerKey"));
}

QString ZVRFileUtils::getTecentOAuthConsumerSecret() {
    return configValueText(QStringLiteral("QqOAuthConsumerSecret"));
}

QString ZVRFileUtils::getAppUrl() {
    return configValueText(QStringLiteral("App URL"));
}

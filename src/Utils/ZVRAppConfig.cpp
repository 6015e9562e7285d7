/*
 * Compares the version recorded in user defaults with the one in the configuration, and records
 * the latter.
 */
#include "Utils/ZVRAppConfig.h"

#include "Platform/UserDefaults.h"
#include "Utils/ZVRPlistUtil.h"

namespace {
const QString kAppVersionKey = QStringLiteral("APPVERSION");
}

QString ZVRAppConfig::getLastAppVersion() {
    return platform::UserDefaults::standard().stringForKey(kAppVersionKey);
}

QString ZVRAppConfig::getCurrentAppVersion() {
    // An absent key gives a null text rather than an empty one.
    const QVariant v = ZVRPlistUtil::getInfoPlistData().value(QStringLiteral("CFBundleVersion"));
    return v.isValid() ? v.toString() : QString();
}

void ZVRAppConfig::resetAppVersion() {
    platform::UserDefaults::standard().setObject(kAppVersionKey, getCurrentAppVersion());
}

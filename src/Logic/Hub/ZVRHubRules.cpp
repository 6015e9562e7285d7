/*
 * Holds the navigation hub's rules without widgets. swipeTarget maps a tab and a swipe direction
 * to a store tab. bookshelfRoute reads the "home" user-info value. writeFirstRunDefaults writes
 * the first start's settings into the given user defaults only while "isFirst" is absent.
 */
#include "Logic/Hub/ZVRHubRules.h"

#include "Platform/UserDefaults.h"

int ZVRHubRules::swipeTarget(int selected, int direction, bool signedIn, int networkStatus) {
    // The network check comes before the direction is read, so with status 0 every direction gives
    // tab 0.
    if (networkStatus == 0)
        return kHomeTab;
    if (direction == kSwipeLeft) {
        switch (selected) {
        case 0:
            return 1;
        case 1:
            return signedIn ? kAccountTab : kHomeTab;
        case 2:
            return kHomeTab;
        default:
            return selected + 1;
        }
    }
    if (direction == kSwipeRight) {
        switch (selected) {
        case 0:
            return signedIn ? kAccountTab : 1;
        case 1:
            return kHomeTab;
        case 2:
            return 1;
        default:
            return selected - 1;
        }
    }
    return kHomeTab;
}

ZVRHubRules::BookshelfRoute ZVRHubRules::bookshelfRoute(const QVariantMap &userInfo) {
    const QString home = userInfo.value(QStringLiteral("home")).toString();
    // The value is compared as a string; a missing key yields an empty string and therefore the
    // animated push.
    if (home == QLatin1String("10") || home == QLatin1String("20"))
        return BookshelfRoute::BackWithoutAnimation;
    return BookshelfRoute::PushAnimated;
}

bool ZVRHubRules::writeFirstRunDefaults(platform::UserDefaults &defaults) {
    // Only the key's presence counts, not its stored value.
    if (defaults.hasKey(QStringLiteral("isFirst")))
        return false;
    const QList<QPair<QString, QVariant>> firstValues = {
        {QStringLiteral("autoPush"), true},
        {QStringLiteral("autoSync"), true},
        {QStringLiteral("gestureType"), 0},
    };
    for (const auto &[key, value] : firstValues)
        if (!defaults.hasKey(key))
            defaults.setObject(key, value);
    defaults.setObject(QStringLiteral("isFirst"), QStringLiteral("Yes"));
    defaults.synchronize();
    return true;
}

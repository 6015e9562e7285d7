#include "Logic/Hub/ZVRHubRules.h"

int ZVRHubRules::swipeTarget(int selected, int direction, bool signedIn, int networkStatus) {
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
    if (home == QLatin1String("10") || home == QLatin1String("20"))
        return BookshelfRoute::BackWithoutAnimation;
    return BookshelfRoute::PushAnimated;
}

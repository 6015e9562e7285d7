#pragma once

#include <QVariantMap>

namespace platform {
class UserDefaults;
}

// The navigation hub's rules without widgets: which store tab a swipe selects, which index
// stands for the bookshelf, how a request for the bookshelf goes back to it, and the first
// start's defaults.
class ZVRHubRules {
public:
    // The store's home tab, the tab that needs a signed-in account, and the index that stands
    // for the bookshelf.
    static constexpr int kHomeTab = 0;
    static constexpr int kAccountTab = 2;
    static constexpr int kBookshelfIndex = 4;

    // Swipe directions as the gesture recognisers report them.
    static constexpr int kSwipeRight = 1;
    static constexpr int kSwipeLeft = 2;

    // The tab a swipe in `direction` selects from tab `selected`: left 0 → 1, 1 → 2 when signed
    // in else 0, 2 → 0, others + 1; right 0 → 2 when signed in else 1, 1 → 0, 2 → 1, others − 1
    // (so 3 → 2 whether signed in or not: only the neighbours of tab 0 and 1 ask for an
    // account); any other direction 0. Without a network (`networkStatus` 0) every swipe
    // selects 0.
    static int swipeTarget(int selected, int direction, bool signedIn, int networkStatus);

    static bool isBookshelfIndex(int index) { return index == kBookshelfIndex; }

    // How "goBookshelfView" reaches the bookshelf: back without animation for the user info
    // {"home": "10"} (the start menu) or {"home": "20"} (the book detail page), otherwise
    // pushed, animated, above the store.
    enum class BookshelfRoute { BackWithoutAnimation, PushAnimated };
    static BookshelfRoute bookshelfRoute(const QVariantMap &userInfo);

    // The first start's defaults: "isFirst" = "Yes", "autoPush" and "autoSync" on,
    // "gestureType" 0, written through, whatever the network does (the settings a reader finds
    // do not depend on whether the web service answered the first time). Written once: with
    // "isFirst" stored nothing changes; a value the reader has set already is kept. True when
    // it wrote.
    static bool writeFirstRunDefaults(platform::UserDefaults &defaults);
};

#pragma once

#include <QString>
#include <QVariantList>

#include <memory>

// Values that one part of the program leaves for another (kept for them by the application
// delegate, which forwards to this record). All start empty when the program starts, keep
// their last value until it ends and are never stored. Main thread only.
class ZVRSharedValues {
public:
    static ZVRSharedValues &shared();
    // Test hook: forget every value.
    static void reset();

    // Server chapter id of the first chapter of the edition parsed last.
    qint64 noteFirstIndex = 0;
    // The home page's topics that the recommendation screen does not show. Handed over as the
    // same list object: writers empty and refill it in place, readers may keep the pointer.
    std::shared_ptr<QVariantList> array = std::make_shared<QVariantList>();
    // Titles of home-page sections 0 and 2.
    QString name0;
    QString name1;
    // List-node ids of home-page sections 0 and 2.
    qint64 sid1 = 0;
    qint64 sid2 = 0;

    // The network state as last reported to the application delegate: 0 not reachable,
    // 1 mobile data, 2 Wi-Fi or any other path. 0 until the first report; only the delegate's
    // reachability handler writes it.
    int currentNetworkStatus = 0;
};

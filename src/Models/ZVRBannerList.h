#pragma once

#include "Models/ZVRBanner.h"

#include <QList>
#include <QString>
#include <QVariantList>

// Hands a banner list to the carousel: the banners and whether they advance by themselves. The
// other four fields belong to an advertisement feed the carousel does not read.
class ZVRBannerList {
public:
    QList<ZVRBanner> bannerList;
    bool isAutoShow = false;
    QVariantList adList;
    int errorCode = 0;
    QString updateDate;
    float separationTime = 0.0f;

    // The advertisement feed's form: "errorCode" and one banner per entry of
    // "advertisementList". Text that is not a JSON object gives an empty list; a code that is
    // not exactly an integer or a banner number that does not fit gives code 10 and no banners.
    static ZVRBannerList initWithJonString(const QString &json);
};

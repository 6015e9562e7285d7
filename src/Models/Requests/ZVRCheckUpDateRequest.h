#pragma once

#include "Models/Requests/ZVRRequest.h"

// Request and reply of the version check: the latest and the lowest accepted version and a
// text for the user.
class ZVRCheckUpDateRequest : public ZVRRequest {
public:
    QString theLastVersion;
    QString minimumVersion;
    QString descriptionInfo;
    QString downloadUrl;

    // What the reply asks of a program of a given version.
    enum class UpdateOffer {
        None,     // up to date (or newer)
        Optional, // behind the latest: may update
        Forced,   // below the minimum: must update
    };
    UpdateOffer updateOfferFor(const QString &currentVersion) const;

    // Orders two versions as numbers, component by component ("1.10" after "1.9"; a missing
    // component counts as 0, so "1.2" equals "1.2.0"). A component's leading digits are its
    // number. Returns <0, 0 or >0.
    static int compareVersions(const QString &a, const QString &b);

    void initWithJSONDictionary(const QJsonObject &json) override;
};

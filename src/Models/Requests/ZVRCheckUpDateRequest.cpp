/*
 * Reads the version-check reply and decides what it asks of a running program. Versions are
 * compared as dot-separated numbers, and the latest and minimum versions choose between no update,
 * an optional one and a forced one.
 */
#include "Models/Requests/ZVRCheckUpDateRequest.h"

#include "Models/ZVRJSONValue.h"

#include <QStringList>

namespace {
// Takes the leading digits after trimming: "12a" gives 12 and "a1" gives 0.
qulonglong componentValue(const QString &part) {
    qulonglong value = 0;
    for (QChar c : part.trimmed()) {
        if (!c.isDigit())
            break;
        value = value * 10 + qulonglong(c.digitValue());
        // Stops once the value is above 1000000000, so it stays below about 1e10 and cannot
        // overflow 64 bits.
        if (value > 1000000000ULL)
            break;
    }
    return value;
}
} // namespace

int ZVRCheckUpDateRequest::compareVersions(const QString &a, const QString &b) {
    const QStringList pa = a.trimmed().split(QLatin1Char('.'));
    const QStringList pb = b.trimmed().split(QLatin1Char('.'));
    const qsizetype n = std::max(pa.size(), pb.size());
    for (qsizetype i = 0; i < n; ++i) {
        const qulonglong x = i < pa.size() ? componentValue(pa.at(i)) : 0;
        const qulonglong y = i < pb.size() ? componentValue(pb.at(i)) : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

ZVRCheckUpDateRequest::UpdateOffer
ZVRCheckUpDateRequest::updateOfferFor(const QString &currentVersion) const {
    // No update when the latest version is blank or not above the current one; "1.2" against a
    // latest of "1.2.0" compares equal, so none.
    if (theLastVersion.trimmed().isEmpty() || compareVersions(currentVersion, theLastVersion) >= 0)
        return UpdateOffer::None;
    // A blank minimum never forces an update.
    if (!minimumVersion.trimmed().isEmpty() && compareVersions(currentVersion, minimumVersion) < 0)
        return UpdateOffer::Forced;
    return UpdateOffer::Optional;
}

void ZVRCheckUpDateRequest::initWithJSONDictionary(const QJsonObject &json) {
    ZVRRequest::initWithJSONDictionary(json);
    theLastVersion = zvrjson::stringValue(json, QStringLiteral("theLastVersion"));
    minimumVersion = zvrjson::stringValue(json, QStringLiteral("minimumVersion"));
    descriptionInfo = zvrjson::stringValue(json, QStringLiteral("descriptionInfo"));
    downloadUrl = zvrjson::stringValue(json, QStringLiteral("downloadUrl"));
}

#pragma once

#include "Models/Requests/ZVRRequest.h"

#include <QJsonArray>

// Request of both reading-record calls: the upload of reading sessions and the statistics
// query (which sends no sessions). Also the record of a failed call.
class ZVRExperienceReq : public ZVRRequest {
public:
    QString acountId;                      // the account id as "accountID" holds it
    std::optional<QJsonArray> experiences; // session objects (see ZVRExperienceReq::session)
    // Fields of a single session that no call sends.
    QString startTime;
    QString endTime;
    int language = 0;
    qint64 bookId = 0;
    double readingLong = 0;

    // One session object: "startTime", "endTime", "readingLong", "language", "bookId".
    static QJsonObject session(const QString &startTime, const QString &endTime, double readingLong,
                               int language, qint64 bookId);

    // "accountId", "experiences" (each when set).
    QJsonObject getJSONDictionary() const override;
};

#pragma once

#include "Models/Requests/ZVRRequest.h"

#include <QJsonObject>
#include <QString>

// The request of one book download ("/Download.svc/DownloadBook"). It also carries a failed
// download back to the download manager, with its error code, the book it was for, the receipt
// it went with and the HTTP status of the answer that ended it.
class ZVRDownload : public ZVRRequest {
public:
    QString sourceId; // "sourceId": the book's server id in decimal
    int type = 0;     // "type": 1 full copy, 2 trial (sent when not 0)
    QString
        receiptData; // "receiptData": Base64 store receipt, for a book bought without an account
    qint64 trans_point = 0; // "trans_point" (sent when not 0)
    qint64 bookId = -1;     // the local book id; kept on the device, never sent
    int httpStatus = 0;     // a failure's answer status, 0 when none came; never sent

    QJsonObject getJSONDictionary() const override;
};

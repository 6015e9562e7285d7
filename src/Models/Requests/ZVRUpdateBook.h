#pragma once

#include "Models/Requests/ZVRRequest.h"

#include <memory>

// One reading position: an entry of the reading-state upload, or the server's position of a
// book as the local store keeps it.
class ZVRUpdateBook : public ZVRRequest {
public:
    qint64 bookId = 0;      // SERVER id in uploads; LOCAL id when read from the store's copy
    int chapterNo = 0;      // server chapter id
    int paragraphNo = 0;    // paragraph id
    double readShedule = 0; // progress 0 to 1
    QString timestamp;      // "yyyy-MM-dd HH:mm:ss"
    int languageType = 0;   // 1 Chinese, 2 English
    QString accountId;

    static std::shared_ptr<ZVRUpdateBook> init() { return std::make_shared<ZVRUpdateBook>(); }

    // One entry of the upload's "bookList": "bookId", "chapterNo", "paragraphNo",
    // "readSchedule" ("%.4f" text), "timestamp" (when set), "languagetype".
    QJsonObject getJSONDictinary() const;
    // The single-entry form: "bookId", "chapterNo", "paragraphNo" (each when not 0),
    // "readShedule" ("%.4f" text, when not 0), "timestamp" (when set).
    QJsonObject getJSONDictionary() const override;
};

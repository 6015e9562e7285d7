#pragma once

#include "Models/Requests/ZVRRequest.h"
#include "Models/Requests/ZVRUpdateBook.h"

#include <QList>
#include <memory>

// The reading-state upload: the account and its positions. As a reply only "errorCode" is read.
class ZVRUpdateUserInfo : public ZVRRequest {
public:
    QString accountId;
    QList<std::shared_ptr<ZVRUpdateBook>> bookListArray;

    // "accountId" (when set) and "bookList" (always, an array, possibly empty).
    QJsonObject getJSONDictionary() const override;
};

#pragma once

#include "Models/Requests/ZVRBookState.h"
#include "Models/Requests/ZVRRequest.h"

#include <QList>

// Reply of the query for the account's books: the server's count and its entries in order.
class ZVRBookStateList : public ZVRRequest {
public:
    QJsonValue total; // as the server gives it
    QList<std::shared_ptr<ZVRBookState>> bookStateList;

    // With code 0: "total" and every object of "bookStateList".
    void initWithJSONDictionary(const QJsonObject &json) override;
};

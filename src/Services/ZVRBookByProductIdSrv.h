#pragma once

#include "Services/ZVRService.h"

#include <QStringList>

// The store records of the books behind store product identifiers
// ("/SearchService.svc/BookDetail"). Replies and failures: ZVRBookByProductId.
class ZVRBookByProductIdSrv : public ZVRService {
    Q_OBJECT
public:
    using ZVRService::ZVRService;
    void getBookDetailByProductIds(const QStringList &productIds);

protected:
    void requestFinished(const QJsonObject &json) override;
    void requestFailed(const platform::HttpResponse &response) override;
};

#pragma once

#include "Services/ZVRService.h"

#include <QList>

#include <memory>

class ZVRRestoreProduct;

// The restore of store purchases into the signed-in account ("/PayService.svc/IosRestore").
// Replies and failures: ZVRIosRestore.
class ZVRRestoreSrv : public ZVRService {
    Q_OBJECT
public:
    using ZVRService::ZVRService;
    void restoreProduct(const QList<std::shared_ptr<ZVRRestoreProduct>> &products);

protected:
    void requestFinished(const QJsonObject &json) override;
    void requestFailed(const platform::HttpResponse &response) override;
};

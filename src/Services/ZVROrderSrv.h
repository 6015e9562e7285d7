#pragma once

#include "Models/Requests/ZVROrderResp.h"
#include "Services/ZVRService.h"

// The order call ("/PayService.svc/order"). Replies and failures: ZVROrderResp carrying the
// book id of the call.
class ZVROrderSrv : public ZVRTypedService<ZVROrderResp> {
    Q_OBJECT
public:
    using ZVRTypedService::ZVRTypedService;
    // Orders one copy of the book at the price (USD), paid through the store.
    void submitOrderWithBookId(qint64 bookId, float price);

    qint64 bookId = 0; // the book of the call in flight

protected:
    void requestFinished(const QJsonObject &json) override;
    void requestFailed(const platform::HttpResponse &response) override;
};

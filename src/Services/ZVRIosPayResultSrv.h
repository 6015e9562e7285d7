#pragma once

#include "Models/Requests/ZVRIosPayResultReq.h"
#include "Services/ZVRService.h"

// The receipt verification ("/PayService.svc/IosPayResult"). Replies and failures:
// ZVRIosPayResultReq carrying the order id of the call, so that several verifications may be in
// flight at once (one service each).
class ZVRIosPayResultSrv : public ZVRTypedService<ZVRIosPayResultReq> {
    Q_OBJECT
public:
    using ZVRTypedService::ZVRTypedService;
    void getIosPayResultBy(const QString &orderId, const QString &receipt);

    QString _orderId; // the order of the call in flight

protected:
    // Its answer decides whether the receipt is kept: read the one way (ZVRAnswerReading).
    bool answerDecidesWhatIsKept() const override { return true; }
    void requestFinished(const QJsonObject &json) override;
    void requestFailed(const platform::HttpResponse &response) override;
};

#pragma once

#include "Services/ZVRService.h"

// The query for the account's books and positions ("/Congradient.svc/CongradientUserInfo").
// Replies: ZVRBookStateList; a failure: a plain ZVRRequest with code 10.
class ZVRCongradientUserInfoService : public ZVRService {
    Q_OBJECT
public:
    using ZVRService::ZVRService;
    // The account is the stored "accountID", or "0" when none is stored.
    void getCongradientByStartNumber(qint64 start, qint64 maxiMumSize);

protected:
    void requestFinished(const QJsonObject &json) override;
    void requestFailed(const platform::HttpResponse &response) override;
};

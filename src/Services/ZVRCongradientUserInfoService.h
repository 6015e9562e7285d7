#pragma once

#include "Models/Requests/ZVRBookStateList.h"
#include "Services/ZVRService.h"

// The query for the account's books and positions ("/Congradient.svc/CongradientUserInfo").
// Replies and failures: ZVRBookStateList.
class ZVRCongradientUserInfoService : public ZVRTypedService<ZVRBookStateList> {
    Q_OBJECT
public:
    using ZVRTypedService::ZVRTypedService;
    // The account is the stored "accountID", or "0" when none is stored.
    void getCongradientByStartNumber(qint64 start, qint64 maxiMumSize);
};

#pragma once

#include "Models/Requests/ZVRGetBookBuyResp.h"
#include "Services/ZVRService.h"

// The ownership query ("/Congradient.svc/GetBookBuy"): does the signed-in account own the
// book? Replies and failures: ZVRGetBookBuyResp (a failure: code 10, not owned).
class ZVRGetBookBuySrv : public ZVRTypedService<ZVRGetBookBuyResp> {
    Q_OBJECT
public:
    using ZVRTypedService::ZVRTypedService;
    // Asks for the book (server id) with the account of the "accountID" user default (no
    // "accountId" when that is missing or not a number).
    void authenticatBookById(qint64 bookId);
};

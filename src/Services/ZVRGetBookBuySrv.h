#pragma once

#include "Services/ZVRService.h"

// The ownership query ("/Congradient.svc/GetBookBuy"): does the signed-in account own the
// book? Replies: ZVRGetBookBuyResp; a transport failure: a plain ZVRRequest.
class ZVRGetBookBuySrv : public ZVRService {
    Q_OBJECT
public:
    using ZVRService::ZVRService;
    // Asks for the book (server id) with the account of the "accountID" user default (no
    // "accountId" when that is missing or not a number).
    void authenticatBookById(qint64 bookId);

protected:
    void requestFinished(const QJsonObject &json) override;
    void requestFailed(const platform::HttpResponse &response) override;
};

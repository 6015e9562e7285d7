#pragma once

#include "Services/ZVRService.h"

// The product query ("/PayService.svc/IosProduct"): the store product identifier of a book.
// Replies and failures: ZVRIosProductResp.
class ZVRIosProductSrv : public ZVRService {
    Q_OBJECT
public:
    using ZVRService::ZVRService;
    void getIOSProductByBookId(qint64 bookId);

protected:
    void requestFinished(const QJsonObject &json) override;
    void requestFailed(const platform::HttpResponse &response) override;
};

#pragma once

#include "Models/Requests/ZVRIosProductResp.h"
#include "Services/ZVRService.h"

// The product query ("/PayService.svc/IosProduct"): the store product identifier of a book.
// Replies and failures: ZVRIosProductResp.
class ZVRIosProductSrv : public ZVRTypedService<ZVRIosProductResp> {
    Q_OBJECT
public:
    using ZVRTypedService::ZVRTypedService;
    void getIOSProductByBookId(qint64 bookId);
};

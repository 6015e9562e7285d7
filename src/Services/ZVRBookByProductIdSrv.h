#pragma once

#include "Models/Requests/ZVRBookByProductId.h"
#include "Services/ZVRService.h"

#include <QStringList>

// The store records of the books behind store product identifiers
// ("/SearchService.svc/BookDetail"). Replies and failures: ZVRBookByProductId.
class ZVRBookByProductIdSrv : public ZVRTypedService<ZVRBookByProductId> {
    Q_OBJECT
public:
    using ZVRTypedService::ZVRTypedService;
    void getBookDetailByProductIds(const QStringList &productIds);
};

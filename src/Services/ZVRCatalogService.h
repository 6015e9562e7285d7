#pragma once

#include "Models/Requests/ZVRCatalogRequest.h"
#include "Services/ZVRService.h"

// The store's category tree ("/SearchService.svc/GetCatalog"), asked with the session cookie.
// Replies and failures: ZVRCatalogRequest (a transport failure: code 10).
class ZVRCatalogService : public ZVRTypedService<ZVRCatalogRequest> {
    Q_OBJECT
public:
    using ZVRTypedService::ZVRTypedService;
    void getCatalogList();
};

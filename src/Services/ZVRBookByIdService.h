#pragma once

#include "Models/Requests/ZVRBookByIdRequest.h"
#include "Services/ZVRService.h"

#include <memory>

// The single-book query ("/SearchService.svc/GetBookById"), sent without the session cookie.
// Replies and failures: ZVRBookByIdRequest.
class ZVRBookByIdService : public ZVRTypedService<ZVRBookByIdRequest> {
    Q_OBJECT
public:
    using ZVRTypedService::ZVRTypedService;
    void getBookById(const std::shared_ptr<ZVRBookByIdRequest> &record);
};

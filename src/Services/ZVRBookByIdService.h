#pragma once

#include "Services/ZVRService.h"

#include <memory>

class ZVRBookByIdRequest;

// The single-book query ("/SearchService.svc/GetBookById"), sent without the session cookie.
// Replies and failures: ZVRBookByIdRequest.
class ZVRBookByIdService : public ZVRService {
    Q_OBJECT
public:
    using ZVRService::ZVRService;
    void getBookById(const std::shared_ptr<ZVRBookByIdRequest> &record);

protected:
    void requestFinished(const QJsonObject &json) override;
    void requestFailed(const platform::HttpResponse &response) override;
};

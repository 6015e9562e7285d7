#pragma once

#include "Services/ZVRService.h"

#include <memory>

class ZVRRegisterRequest;

// Registration of a new account ("/AccountService.svc/Register"). Replies: ZVRRegisterRequest.
class ZVRRegistrationService : public ZVRService {
    Q_OBJECT
public:
    using ZVRService::ZVRService;
    // Replaces the record's password by its MD5 hex (in the caller's record), sends it with
    // the session cookie.
    void getRegisterByRequest(const std::shared_ptr<ZVRRegisterRequest> &record);

protected:
    void requestFinished(const QJsonObject &json) override;
    void requestFailed(const platform::HttpResponse &response) override;
};

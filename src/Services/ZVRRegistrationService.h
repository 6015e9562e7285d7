#pragma once

#include "Models/Requests/ZVRRegisterRequest.h"
#include "Services/ZVRService.h"

#include <memory>

// Registration of a new account ("/AccountService.svc/Register"). Replies and failures:
// ZVRRegisterRequest.
class ZVRRegistrationService : public ZVRTypedService<ZVRRegisterRequest> {
    Q_OBJECT
public:
    using ZVRTypedService::ZVRTypedService;
    // Replaces the record's password by its MD5 hex (in the caller's record), sends it with
    // the session cookie.
    void getRegisterByRequest(const std::shared_ptr<ZVRRegisterRequest> &record);

protected:
    // A sign-in answers for itself: a refused session is not renewed through another sign-in.
    bool renewsRefusedSession() const override { return false; }
};

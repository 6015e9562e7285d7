#pragma once

#include <QString>

class ZVRThirdPartLogin;

// The login screen hears how a social-network login ended. Both operations are optional.
class ZVRThirdPartLoginDelegate {
public:
    virtual ~ZVRThirdPartLoginDelegate() = default;
    // Signed in: the login screen closes.
    virtual void thirdPartLoginDidSucess(ZVRThirdPartLogin *login) { Q_UNUSED(login); }
    // The web service refused the login (the failure alert is already shown).
    virtual void thirdPartLoginDidFailedWithError(ZVRThirdPartLogin *login) { Q_UNUSED(login); }
};

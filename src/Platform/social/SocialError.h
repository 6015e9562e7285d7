#pragma once

#include <QMetaType>
#include <QString>

namespace platform {

// Why a sign-in or a request of a social-network client failed.
struct SocialError {
    enum class Kind {
        NotConfigured, // a configuration key is missing, or no sign-in page can be shown
        Cancelled,     // the user denied access or closed the sign-in page
        Transport,     // no answer, time-out, TLS failure
        Refused,       // the network answered with an error
        BadAnswer,     // an answer that is not what the network promises (not JSON, keys missing)
        State,         // a redirect without the state that was sent, or to another address
        InvalidToken,  // the network refused the token (invalid or expired)
        NotAuthorized, // no valid authorisation is held
    };
    Kind kind = Kind::Refused;
    int code = 0;        // the network's error code, or the HTTP status, when known
    QString description; // readable (screens may show it); never a token, code or secret
};

} // namespace platform

Q_DECLARE_METATYPE(platform::SocialError)

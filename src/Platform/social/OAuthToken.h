#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QMetaType>
#include <QString>

namespace platform {

// An authorisation a network granted: what its token answer said.
struct OAuthToken {
    QString accessToken;
    QString refreshToken;
    QDateTime expirationDate; // invalid: the answer named no lifetime
    QString userId;           // the network's id of the signed-in user, when the answer names it
    QJsonObject answer;       // the whole token answer (network-specific keys)

    // A token is held and its expiry date (when the network named one) lies ahead.
    bool isValid(const QDateTime &now = QDateTime::currentDateTime()) const {
        return !accessToken.isEmpty() && (!expirationDate.isValid() || expirationDate > now);
    }
};

} // namespace platform

Q_DECLARE_METATYPE(platform::OAuthToken)

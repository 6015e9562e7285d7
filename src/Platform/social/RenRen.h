#pragma once

#include "Platform/social/OAuthClient.h"

namespace platform {

// The RenRen client the sharing kit uses: sign-in by OAuth 2 in an embedded page (the token
// answer names its user under "user": "id", "name"), the signed-in user's information
// ("user/login/get"), a photo with its description ("photo/upload") and a status text
// ("status/put"). An answer that carries "error" is a failure.
class RenRen : public OAuthClient {
    Q_OBJECT
public:
    RenRen(const QString &appId, const OAuthConfig &config, QObject *parent = nullptr);

    QString appId() const { return m_appId; }

    // The answer's "response" holds "id" and "name".
    void getLoggedInUser(QObject *context, Result onSuccess, Failure onFailure);
    void uploadPhoto(const QString &description, const QByteArray &jpeg, QObject *context,
                     Result onSuccess, Failure onFailure);
    void putStatus(const QString &content, QObject *context, Result onSuccess, Failure onFailure);

protected:
    std::optional<SocialError> completeToken(OAuthToken &token) const override;
    std::optional<SocialError> networkError(const QJsonObject &body,
                                            const HttpResponse &response) const override;

private:
    QString m_appId;
};

} // namespace platform

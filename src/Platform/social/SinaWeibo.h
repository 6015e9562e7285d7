#pragma once

#include "Platform/WeakDelegate.h"
#include "Platform/social/OAuthClient.h"
#include "Platform/social/SinaWeiboDelegate.h"

#include <QDateTime>
#include <QVariantMap>

namespace platform {

class SinaWeiboRequest;

// The Sina Weibo client: one authorisation in memory (its owner stores it, unless a keychain
// key is set), the sign-in in an embedded page, and calls of the API with the token. The token
// answer must name the user ("uid"); the API's own errors carry "error_code".
//
// Main thread only. The client owns its requests; destroying it cancels them silently.
class SinaWeibo : public OAuthClient {
    Q_OBJECT
public:
    // `config`: the application key and secret, the redirect address, the authorisation and
    // token addresses and the API base, all from the program's configuration.
    SinaWeibo(const OAuthConfig &config, SinaWeiboDelegate *delegate, QObject *parent = nullptr);
    ~SinaWeibo() override;

    void setDelegate(SinaWeiboDelegate *delegate) { m_delegate = delegate; }

    // ---- the authorisation ----
    QString accessToken() const { return token().accessToken; }
    QDateTime expirationDate() const { return token().expirationDate; }
    QString userID() const { return token().userId; }
    QString refreshToken() const { return token().refreshToken; }
    // Restores a stored authorisation.
    void setAuthorization(const QString &accessToken, const QDateTime &expirationDate,
                          const QString &userID, const QString &refreshToken = QString());
    // The validity test: a token, a user id and an expiry date that lies ahead.
    bool isAuthValid() const;

    // Shows the network's sign-in page over `host` (null: over the window). The delegate then
    // hears sinaweiboDidLogIn, sinaweiboLogInDidCancel or sinaweiboLogInDidFailWithError
    // (not configured, no page, a refused or broken token answer, a foreign redirect).
    void logIn(QObject *host = nullptr);
    bool isLoggingIn() const { return isAuthorizing(); }
    // Forgets the authorisation (and any sign-in under way); the delegate hears
    // sinaweiboDidLogOut.
    void logOut();

    // Calls the API: `path` relative to the API base ("users/show.json"), `httpMethod` "GET" or
    // "POST". The request's delegate hears the answer's JSON object, or an error: no valid
    // authorisation, no answer, a status other than 2xx, a body that is not a JSON object or
    // one that carries "error_code". When the network refuses the token, the client forgets
    // it and tells its own delegate first (sinaweiboAccessTokenInvalidOrExpired).
    SinaWeiboRequest *requestWithURL(const QString &path, const QVariantMap &params,
                                     const QByteArray &httpMethod,
                                     SinaWeiboRequestDelegate *delegate);
    // The same as a multipart POST carrying a file (a picture).
    SinaWeiboRequest *requestWithURL(const QString &path, const QVariantMap &params,
                                     const SocialApi::Upload &upload,
                                     SinaWeiboRequestDelegate *delegate);

    // The network's error codes that mean the token is no longer accepted.
    static bool isTokenErrorCode(int code);

protected:
    std::optional<SocialError> completeToken(OAuthToken &token) const override;
    std::optional<SocialError> networkError(const QJsonObject &body,
                                            const HttpResponse &response) const override;
    bool isTokenRefusal(const SocialError &error, const QJsonObject &body,
                        const HttpResponse &response) const override;

private:
    SinaWeiboRequest *send(const QString &path, const QVariantMap &params,
                           const QByteArray &httpMethod,
                           const std::optional<SocialApi::Upload> &upload,
                           SinaWeiboRequestDelegate *delegate);

    WeakDelegate<SinaWeiboDelegate> m_delegate;
};

} // namespace platform

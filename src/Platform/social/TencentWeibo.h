#pragma once

#include "Platform/social/OAuthClient.h"

#include <QPointer>

namespace platform {

// The Tencent Weibo client. It keeps its authorisation itself, in the platform keychain under
// "TencentWeiboAuthData" (read back when it is made: `isRestored` and `authorizationChanged`
// tell when), signs in by OAuth 2 in an embedded page, and calls the API ("user/info",
// "t/add") with the token. The token answer must name the user ("openid"); an API answer
// whose "ret" is not 0 is a failure.
class TencentWeibo : public OAuthClient {
    Q_OBJECT
public:
    static inline const QString KeychainKey = QStringLiteral("TencentWeiboAuthData");

    // `rootViewController`: the view the sign-in page covers unless `logIn` names another.
    TencentWeibo(const OAuthConfig &config, QObject *rootViewController = nullptr,
                 QObject *parent = nullptr);

    void setRootViewController(QObject *view) { m_root = view; }
    // The user of the held authorisation.
    QString openId() const { return token().userId; }
    QString name() const;

    // Signs in over `view` (null: the root view controller's). Exactly one of the two runs,
    // unless `context` is gone; a cancelled sign-in is a failure of kind Cancelled.
    void logIn(QObject *context, Done onSuccess, Failure onFailure, QObject *view = nullptr);
    // The signed-in user's information; the answer's "data" holds "name".
    void getUserInfo(const QString &format, QObject *context, Result onSuccess, Failure onFailure);
    // Posts a text. No position is sent.
    void postTextTweet(const QString &format, const QString &content, const QString &clientIP,
                       QObject *context, Result onSuccess, Failure onFailure);
    // Forgets the authorisation and deletes its stored copy.
    void deleteAuthorizeDataInKeychain() { forgetAuthorization(); }

protected:
    std::optional<SocialError> completeToken(OAuthToken &token) const override;
    std::optional<SocialError> networkError(const QJsonObject &body,
                                            const HttpResponse &response) const override;
    bool isTokenRefusal(const SocialError &error, const QJsonObject &body,
                        const HttpResponse &response) const override;

private:
    QPointer<QObject> m_root;
};

} // namespace platform

/*
 * Adapts the shared OAuthClient to a delegate-and-request-object interface for Sina Weibo.
 * Sign-in, sign-out and refused tokens are reported to the delegate when one is set. Requests
 * become SinaWeiboRequest objects that report to their own delegate and delete themselves after
 * the answer. The overrides hold the network's own rules: uid in the token answer, error_code
 * bodies, and the codes that mean the token is unusable.
 */
#include "Platform/social/SinaWeibo.h"

#include "Platform/social/OAuthSignIn.h"
#include "Platform/social/SinaWeiboRequest.h"

namespace platform {

SinaWeibo::SinaWeibo(const OAuthConfig &config, SinaWeiboDelegate *delegate, QObject *parent)
    : OAuthClient(config, parent), m_delegate(delegate) {
    setDisplayName(QStringLiteral("新浪微博"));
    // Each tokenRefused the base class emits reaches the delegate, whichever call caused it.
    connect(this, &OAuthClient::tokenRefused, this, [this](const SocialError &error) {
        if (SinaWeiboDelegate *d = m_delegate.get())
            d->sinaweiboAccessTokenInvalidOrExpired(this, error);
    });
}

SinaWeibo::~SinaWeibo() = default;

// Installs a token supplied from outside, with an empty answer; an invalid expirationDate makes
// isAuthValid false.
void SinaWeibo::setAuthorization(const QString &accessToken, const QDateTime &expirationDate,
                                 const QString &userID, const QString &refreshToken) {
    OAuthToken t;
    t.accessToken = accessToken;
    t.expirationDate = expirationDate;
    t.userId = userID;
    t.refreshToken = refreshToken;
    setToken(t);
}

bool SinaWeibo::isAuthValid() const {
    // Stricter than OAuthToken::isValid: a token with no expiration date or no user id counts as
    // not authorised here.
    return isLoggedIn() && !userID().isEmpty() && expirationDate().isValid() &&
           !isAuthorizeExpired();
}

void SinaWeibo::logIn(QObject *host) {
    // A second logIn while one is running is ignored instead of starting another sign-in.
    if (isLoggingIn())
        return;
    authorize(
        host, this,
        [this] {
            if (SinaWeiboDelegate *d = m_delegate.get())
                d->sinaweiboDidLogIn(this);
        },
        [this](const SocialError &error) {
            SinaWeiboDelegate *d = m_delegate.get();
            if (!d)
                return;
            // A user closing the sign-in goes to the cancel callback; every other error goes to
            // the failure callback.
            if (error.kind == SocialError::Kind::Cancelled)
                d->sinaweiboLogInDidCancel(this);
            else
                d->sinaweiboLogInDidFailWithError(this, error);
        });
}

void SinaWeibo::logOut() {
    // The delegate hears of the log-out even when no authorisation was held.
    forgetAuthorization();
    if (SinaWeiboDelegate *d = m_delegate.get())
        d->sinaweiboDidLogOut(this);
}

// The listed codes make isTokenRefusal treat a refusal as a token refusal.
bool SinaWeibo::isTokenErrorCode(int code) {
    switch (code) {
    case 21314: // token used
    case 21315: // token expired
    case 21316: // token revoked
    case 21317: // token rejected
    case 21327: // expired_token
    case 21332: // invalid_access_token
        return true;
    default:
        return false;
    }
}

std::optional<SocialError> SinaWeibo::completeToken(OAuthToken &token) const {
    // Sina Weibo names the user at the top level as uid, not nested the way RenRen does.
    token.userId = OAuthSignIn::idText(token.answer.value(QStringLiteral("uid")));
    if (token.userId.isEmpty())
        return SocialError{SocialError::Kind::BadAnswer, 0,
                           QStringLiteral("服务器的授权回答没有用户。")};
    return std::nullopt;
}

std::optional<SocialError> SinaWeibo::networkError(const QJsonObject &body,
                                                   const HttpResponse &response) const {
    // Only bodies with error_code count as failures. For example, {error_code: 21315} with no
    // error text gives Refused with code 21315, plus the fallback message carrying
    // response.status.
    if (!body.contains(QStringLiteral("error_code")))
        return std::nullopt;
    const QString text = body.value(QStringLiteral("error")).toString();
    return SocialError{SocialError::Kind::Refused, body.value(QStringLiteral("error_code")).toInt(),
                       text.isEmpty()
                           ? QStringLiteral("服务器拒绝了请求（HTTP %1）。").arg(response.status)
                           : text};
}

bool SinaWeibo::isTokenRefusal(const SocialError &error, const QJsonObject &body,
                               const HttpResponse &response) const {
    // A listed code is enough on its own; otherwise the base class's test decides.
    return isTokenErrorCode(error.code) || OAuthClient::isTokenRefusal(error, body, response);
}

SinaWeiboRequest *SinaWeibo::requestWithURL(const QString &path, const QVariantMap &params,
                                            const QByteArray &httpMethod,
                                            SinaWeiboRequestDelegate *delegate) {
    return send(path, params, httpMethod, std::nullopt, delegate);
}

SinaWeiboRequest *SinaWeibo::requestWithURL(const QString &path, const QVariantMap &params,
                                            const SocialApi::Upload &upload,
                                            SinaWeiboRequestDelegate *delegate) {
    return send(path, params, QByteArrayLiteral("POST"), upload, delegate);
}

SinaWeiboRequest *SinaWeibo::send(const QString &path, const QVariantMap &params,
                                  const QByteArray &httpMethod,
                                  const std::optional<SocialApi::Upload> &upload,
                                  SinaWeiboRequestDelegate *delegate) {
    // The method is upper-cased, so get and GET behave alike; the request's QObject parent is the
    // client.
    auto *request = new SinaWeiboRequest(config().apiUrl(path), path, params, httpMethod.toUpper(),
                                         delegate, this);
    // The request is the call's context, and both callbacks deleteLater it after reporting, so the
    // returned pointer must not be used once its delegate has heard back.
    call(
        path, request->httpMethod(), params, upload, request,
        [request](const QJsonObject &result) {
            if (SinaWeiboRequestDelegate *d = request->delegate())
                d->requestDidFinishLoadingWithResult(request, result);
            request->deleteLater();
        },
        [request](const SocialError &error) {
            if (SinaWeiboRequestDelegate *d = request->delegate())
                d->requestDidFailWithError(request, error);
            request->deleteLater();
        });
    return request;
}

} // namespace platform

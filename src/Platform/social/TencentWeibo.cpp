/*
 * Specialises the OAuth client for Tencent Weibo. The constructor names the client and its
 * keychain key for the base class. Sign-in and the two API calls hand their callbacks straight to
 * the base class's authorize and call. The three overrides tell the base class how to find the
 * user in a token answer, when an API body is a failure and when that failure means the token was
 * refused.
 */
#include "Platform/social/TencentWeibo.h"

#include "Platform/social/OAuthSignIn.h"

namespace platform {

TencentWeibo::TencentWeibo(const OAuthConfig &config, QObject *rootViewController, QObject *parent)
    : OAuthClient(config, parent), m_root(rootViewController) {
    setDisplayName(QStringLiteral("腾讯微博"));
    setKeychainKey(KeychainKey);
}

QString TencentWeibo::name() const {
    // Read from the stored token answer, so it is empty when that answer had no "name".
    return token().answer.value(QStringLiteral("name")).toString();
}

void TencentWeibo::logIn(QObject *context, Done onSuccess, Failure onFailure, QObject *view) {
    // An explicit view wins; otherwise the root view controller, which is null if none was set or
    // it has been destroyed.
    authorize(view ? view : m_root.data(), context, std::move(onSuccess), std::move(onFailure));
}

void TencentWeibo::getUserInfo(const QString &format, QObject *context, Result onSuccess,
                               Failure onFailure) {
    call(QStringLiteral("user/info"), QByteArrayLiteral("GET"),
         {{QStringLiteral("format"), format}}, std::nullopt, context, std::move(onSuccess),
         std::move(onFailure));
}

void TencentWeibo::postTextTweet(const QString &format, const QString &content,
                                 const QString &clientIP, QObject *context, Result onSuccess,
                                 Failure onFailure) {
    call(QStringLiteral("t/add"), QByteArrayLiteral("POST"),
         {{QStringLiteral("format"), format},
          {QStringLiteral("content"), content},
          {QStringLiteral("clientip"), clientIP}},
         std::nullopt, context, std::move(onSuccess), std::move(onFailure));
}

std::optional<SocialError> TencentWeibo::completeToken(OAuthToken &token) const {
    // The user id comes from "openid"; an empty or missing one fails the sign-in as BadAnswer with
    // code 0.
    token.userId = OAuthSignIn::idText(token.answer.value(QStringLiteral("openid")));
    if (token.userId.isEmpty())
        return SocialError{SocialError::Kind::BadAnswer, 0,
                           QStringLiteral("服务器的授权回答没有用户。")};
    return std::nullopt;
}

std::optional<SocialError> TencentWeibo::networkError(const QJsonObject &body,
                                                      const HttpResponse &response) const {
    Q_UNUSED(response);
    // A body without "ret", or with "ret" 0, counts as success whatever else it holds.
    if (!body.contains(QStringLiteral("ret")) || body.value(QStringLiteral("ret")).toInt() == 0)
        return std::nullopt;
    const QString msg = body.value(QStringLiteral("msg")).toString();
    // The code prefers "errcode" and falls back to "ret"; for example
    // {"ret":1,"errcode":36,"msg":""} gives code 36 and the built-in message because "msg" is
    // empty.
    const int code = body.contains(QStringLiteral("errcode"))
                         ? body.value(QStringLiteral("errcode")).toInt()
                         : body.value(QStringLiteral("ret")).toInt();
    return SocialError{SocialError::Kind::Refused, code,
                       msg.isEmpty() ? QStringLiteral("腾讯微博拒绝了请求。") : msg};
}

bool TencentWeibo::isTokenRefusal(const SocialError &error, const QJsonObject &body,
                                  const HttpResponse &response) const {
    // "ret" 3: the authorisation was not accepted.
    return body.value(QStringLiteral("ret")).toInt() == 3 ||
           OAuthClient::isTokenRefusal(error, body, response);
}

} // namespace platform

/*
 * Binds RenRen's REST paths to OAuthClient::call and supplies two RenRen rules to the shared OAuth
 * flow: where the token answer names its user, and which answer bodies are failures. Each request
 * method passes its context and callbacks straight through to call; only the photo request carries
 * an upload.
 */
#include "Platform/social/RenRen.h"

#include "Platform/social/OAuthSignIn.h"

namespace platform {

RenRen::RenRen(const QString &appId, const OAuthConfig &config, QObject *parent)
    : OAuthClient(config, parent), m_appId(appId) {
    setDisplayName(QStringLiteral("人人网"));
}

void RenRen::getLoggedInUser(QObject *context, Result onSuccess, Failure onFailure) {
    call(QStringLiteral("user/login/get"), QByteArrayLiteral("GET"), {}, std::nullopt, context,
         std::move(onSuccess), std::move(onFailure));
}

void RenRen::uploadPhoto(const QString &description, const QByteArray &jpeg, QObject *context,
                         Result onSuccess, Failure onFailure) {
    // The JPEG goes out as the multipart part named file, and the description travels as an
    // ordinary parameter.
    SocialApi::Upload upload{QStringLiteral("file"), QStringLiteral("share.jpg"),
                             QByteArrayLiteral("image/jpeg"), jpeg};
    call(QStringLiteral("photo/upload"), QByteArrayLiteral("POST"),
         {{QStringLiteral("description"), description}}, upload, context, std::move(onSuccess),
         std::move(onFailure));
}

void RenRen::putStatus(const QString &content, QObject *context, Result onSuccess,
                       Failure onFailure) {
    call(QStringLiteral("status/put"), QByteArrayLiteral("POST"),
         {{QStringLiteral("content"), content}}, std::nullopt, context, std::move(onSuccess),
         std::move(onFailure));
}

// RenRen nests the user as answer.user.id; when that id is missing the token is reported as a
// BadAnswer failure instead of being kept without a user.
std::optional<SocialError> RenRen::completeToken(OAuthToken &token) const {
    const QJsonObject user = token.answer.value(QStringLiteral("user")).toObject();
    token.userId = OAuthSignIn::idText(user.value(QStringLiteral("id")));
    if (token.userId.isEmpty())
        return SocialError{SocialError::Kind::BadAnswer, 0,
                           QStringLiteral("服务器的授权回答没有用户。")};
    return std::nullopt;
}

std::optional<SocialError> RenRen::networkError(const QJsonObject &body,
                                                const HttpResponse &response) const {
    Q_UNUSED(response);
    // Any body with an error key is a refusal whatever the HTTP status, which is never consulted;
    // the code is always 0, and an empty message falls back to a fixed text.
    if (!body.contains(QStringLiteral("error")))
        return std::nullopt;
    const QJsonObject e = body.value(QStringLiteral("error")).toObject();
    const QString message = e.value(QStringLiteral("message")).toString();
    return SocialError{SocialError::Kind::Refused, 0,
                       message.isEmpty() ? QStringLiteral("人人网拒绝了请求。") : message};
}

} // namespace platform

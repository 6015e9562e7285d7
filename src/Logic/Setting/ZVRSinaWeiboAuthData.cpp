/*
 * Turns a Sina Weibo authorization (access token, expiry, user id, refresh token) into compact
 * JSON text and back, and keeps that text in the platform keychain under `KeychainKey`. `read` is
 * asynchronous and gives the parsed value or nothing. `restore` applies the stored authorization
 * to a client only if it is complete and the client has not signed in meanwhile.
 */
#include "Logic/Setting/ZVRSinaWeiboAuthData.h"

#include "Platform/Keychain.h"
#include "Platform/social/SinaWeibo.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

QString ZVRSinaWeiboAuthData::toText() const {
    // An invalid expiry is stored as an empty string, and `fromText` turns that back into an
    // invalid `QDateTime`.
    const QJsonObject o{
        {QStringLiteral("AccessTokenKey"), accessToken},
        {QStringLiteral("ExpirationDateKey"),
         expirationDate.isValid() ? expirationDate.toString(Qt::ISODateWithMs) : QString()},
        {QStringLiteral("UserIDKey"), userId},
        {QStringLiteral("refresh_token"), refreshToken}};
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Only text that is not a JSON object is rejected; missing or non-string keys become empty strings
// or an invalid date.
std::optional<ZVRSinaWeiboAuthData> ZVRSinaWeiboAuthData::fromText(const QString &text) {
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    ZVRSinaWeiboAuthData d;
    d.accessToken = o.value(QStringLiteral("AccessTokenKey")).toString();
    d.expirationDate = QDateTime::fromString(
        o.value(QStringLiteral("ExpirationDateKey")).toString(), Qt::ISODateWithMs);
    d.userId = o.value(QStringLiteral("UserIDKey")).toString();
    d.refreshToken = o.value(QStringLiteral("refresh_token")).toString();
    return d;
}

ZVRSinaWeiboAuthData ZVRSinaWeiboAuthData::of(const platform::SinaWeibo &client) {
    return {client.accessToken(), client.expirationDate(), client.userID(), client.refreshToken()};
}

void ZVRSinaWeiboAuthData::read(QObject *context,
                                std::function<void(std::optional<ZVRSinaWeiboAuthData>)> done) {
    platform::Keychain::shared().readText(KeychainKey, context,
                                          [done](std::optional<QString> text) {
                                              // Absent keychain text and unparsable text both
                                              // reach `done` as `std::nullopt`.
                                              if (done)
                                                  done(text ? fromText(*text) : std::nullopt);
                                          });
}

void ZVRSinaWeiboAuthData::write(const ZVRSinaWeiboAuthData &data) {
    platform::Keychain::shared().writeText(KeychainKey, data.toText());
}

void ZVRSinaWeiboAuthData::remove() {
    platform::Keychain::shared().remove(KeychainKey);
}

void ZVRSinaWeiboAuthData::restore(platform::SinaWeibo *client, QObject *context,
                                   std::function<void()> done) {
    // The guard lets a client deleted before the keychain answers be skipped instead of used.
    QPointer<platform::SinaWeibo> guard(client);
    read(context, [guard, done](std::optional<ZVRSinaWeiboAuthData> data) {
        // A sign-in that ended meanwhile wins over what was stored before it.
        if (guard && data && data->isComplete() && !guard->isLoggedIn())
            guard->setAuthorization(data->accessToken, data->expirationDate, data->userId,
                                    data->refreshToken);
        // `done` runs whether or not the authorization was applied.
        if (done)
            done();
    });
}

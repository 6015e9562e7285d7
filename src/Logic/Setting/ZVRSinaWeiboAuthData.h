#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace platform {
class SinaWeibo;
}

// The Sina Weibo authorisation the program keeps: the keychain entry "SinaWeiboAuthData", a JSON
// object {"AccessTokenKey", "ExpirationDateKey" (ISO 8601), "UserIDKey", "refresh_token"}. The
// Sina Weibo login and the binding screen write it; the screens that post read it.
struct ZVRSinaWeiboAuthData {
    static inline const QString KeychainKey = QStringLiteral("SinaWeiboAuthData");

    QString accessToken;
    QDateTime expirationDate;
    QString userId;
    QString refreshToken;

    // Token, expiry date and user id are all there.
    bool isComplete() const {
        return !accessToken.isEmpty() && expirationDate.isValid() && !userId.isEmpty();
    }
    QString toText() const;
    static std::optional<ZVRSinaWeiboAuthData> fromText(const QString &text);
    // The authorisation a client holds now.
    static ZVRSinaWeiboAuthData of(const platform::SinaWeibo &client);

    // The stored record (nullopt when none), later, unless `context` is gone.
    static void read(QObject *context,
                     std::function<void(std::optional<ZVRSinaWeiboAuthData>)> done);
    static void write(const ZVRSinaWeiboAuthData &data);
    static void remove();
    // Gives the client the stored authorisation when the record is complete; `done` follows.
    static void restore(platform::SinaWeibo *client, QObject *context, std::function<void()> done);
};

/*
 * Builds each network's OAuth settings from the program's info plist through ZVRPlistUtil, reading
 * it again at every call. A value is trimmed, and it is empty when the key is missing. Address
 * keys go through urlOf, so an empty value gives an empty QUrl instead of a parsed one. Douban's
 * authorisation and token addresses are derived from a single server value. connectSharingKit
 * hands the same Sina Weibo and RenRen settings to the shared sharing kit.
 */
#include "Logic/Setting/ZVRSocialConfig.h"

#include "Platform/social/SharingKit.h"
#include "Utils/ZVRPlistUtil.h"

namespace {
QUrl urlOf(const QString &key) {
    const QString text = ZVRSocialConfig::value(key);
    // Strict mode keeps malformed text from being quietly repaired into a URL; empty text never
    // gets parsed at all.
    return text.isEmpty() ? QUrl() : QUrl(text, QUrl::StrictMode);
}
} // namespace

QString ZVRSocialConfig::value(const QString &key) {
    const QVariant v = ZVRPlistUtil::getInfoPlistData().value(key);
    // A missing key gives an invalid QVariant and so an empty string; a present value such as "
    // abc " comes back as "abc".
    return v.isValid() ? v.toString().trimmed() : QString();
}

platform::OAuthConfig ZVRSocialConfig::sinaWeibo() {
    platform::OAuthConfig c;
    c.clientId = value(QStringLiteral("SinaOAuthConsumerKey"));
    c.clientSecret = value(QStringLiteral("SinaOAuthConsumerSecret"));
    c.redirectUri = urlOf(QStringLiteral("SinaOAuthRedirectURI"));
    c.authorizeUrl = urlOf(QStringLiteral("SinaOAuthAuthorizeURL"));
    c.tokenUrl = urlOf(QStringLiteral("SinaOAuthTokenURL"));
    c.apiBase = urlOf(QStringLiteral("SinaAPIURL"));
    return c;
}

platform::OAuthConfig ZVRSocialConfig::tencentWeibo() {
    platform::OAuthConfig c;
    c.clientId = value(QStringLiteral("QqOAuthConsumerKey"));
    c.clientSecret = value(QStringLiteral("QqOAuthConsumerSecret"));
    c.redirectUri = urlOf(QStringLiteral("App URL"));
    c.authorizeUrl = urlOf(QStringLiteral("QqOAuthAuthorizeURL"));
    c.tokenUrl = urlOf(QStringLiteral("QqOAuthTokenURL"));
    c.apiBase = urlOf(QStringLiteral("QqAPIURL"));
    return c;
}

platform::OAuthConfig ZVRSocialConfig::renRen() {
    platform::OAuthConfig c;
    c.clientId = value(QStringLiteral("RenRenAppKey"));
    c.clientSecret = value(QStringLiteral("RenRenSecretKey"));
    c.redirectUri = urlOf(QStringLiteral("RenRenOAuthRedirectURI"));
    c.authorizeUrl = urlOf(QStringLiteral("RenRenOAuthAuthorizeURL"));
    c.tokenUrl = urlOf(QStringLiteral("RenRenOAuthTokenURL"));
    c.apiBase = urlOf(QStringLiteral("RenRenAPIURL"));
    return c;
}

QString ZVRSocialConfig::renRenAppId() {
    return value(QStringLiteral("RenRenAppID"));
}

platform::OAuthConfig ZVRSocialConfig::douban() {
    platform::OAuthConfig c;
    c.clientId = value(QStringLiteral("DoubanOAuthConsumerKey"));
    c.clientSecret = value(QStringLiteral("DoubanOAuthConsumerSecret"));
    c.redirectUri = urlOf(QStringLiteral("DoubanOAuthRedirectURI"));
    QString server = value(QStringLiteral("DoubanOAuthServer"));
    // Every trailing slash is removed, so a server ending in "//" still joins to a path without a
    // double slash.
    while (server.endsWith(u'/'))
        server.chop(1);
    // An empty server leaves the authorisation, token and API addresses empty, rather than
    // building them from a bare path.
    if (!server.isEmpty()) {
        c.authorizeUrl = QUrl(server + QStringLiteral("/service/auth2/auth"), QUrl::StrictMode);
        c.tokenUrl = QUrl(server + QStringLiteral("/service/auth2/token"), QUrl::StrictMode);
        c.apiBase = QUrl(server, QUrl::StrictMode); // the sign-in calls no API
    }
    return c;
}

QString ZVRSocialConfig::tencentClientIP() {
    const QString ip = value(QStringLiteral("QqClientIP"));
    // When the key is missing, the loopback address is sent instead.
    return ip.isEmpty() ? QStringLiteral("127.0.0.1") : ip;
}

QString ZVRSocialConfig::sharingKitAppKey() {
    return value(QStringLiteral("SharingKitAppKey"));
}

void ZVRSocialConfig::connectSharingKit() {
    platform::SharingKit &kit = platform::SharingKit::shared();
    // The app key is registered first; then the kit gets the same Sina Weibo and RenRen settings
    // the clients use.
    kit.registerApp(sharingKitAppKey());
    kit.connectSinaWeibo(sinaWeibo());
    kit.connectRenRen(renRenAppId(), renRen());
}

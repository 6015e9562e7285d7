#pragma once

#include "Platform/social/OAuthConfig.h"

#include <QString>

// The social networks' settings, read afresh from the program's configuration at every call.
// Every address, key and secret is a configuration key with an empty default; a network with a
// missing value is "not configured" (its buttons say so) and is never asked anything.
//
//   Sina Weibo:    "SinaOAuthConsumerKey", "SinaOAuthConsumerSecret", "SinaOAuthRedirectURI",
//                  "SinaOAuthAuthorizeURL", "SinaOAuthTokenURL", "SinaAPIURL"
//   Tencent Weibo: "QqOAuthConsumerKey", "QqOAuthConsumerSecret", "App URL" (the redirect
//                  address), "QqOAuthAuthorizeURL", "QqOAuthTokenURL", "QqAPIURL"; "QqClientIP"
//                  is the client address sent with a post
//   RenRen:        "RenRenAppID", "RenRenAppKey", "RenRenSecretKey", "RenRenOAuthRedirectURI",
//                  "RenRenOAuthAuthorizeURL", "RenRenOAuthTokenURL", "RenRenAPIURL"
//   Douban:        "DoubanOAuthConsumerKey", "DoubanOAuthConsumerSecret",
//                  "DoubanOAuthRedirectURI", "DoubanOAuthServer" (its authorisation page is
//                  "/service/auth2/auth" and its token address "/service/auth2/token" there)
//   sharing kit:   "SharingKitAppKey"
class ZVRSocialConfig {
public:
    static platform::OAuthConfig sinaWeibo();
    static platform::OAuthConfig tencentWeibo();
    static platform::OAuthConfig renRen();
    static QString renRenAppId();
    static platform::OAuthConfig douban();
    static QString tencentClientIP();
    static QString sharingKitAppKey();

    // The text of a configuration key, trimmed; empty when it is missing.
    static QString value(const QString &key);
    // Registers the program with the sharing kit and connects Sina Weibo and RenRen.
    static void connectSharingKit();
};

#pragma once

// The social networks played on loopback for tests: Sina Weibo, Tencent Weibo, RenRen and
// Douban, each with its authorisation page, its token address and the API calls the program
// makes, over real HTTP (cpp-httplib in its own thread on 127.0.0.1).
//
//   LoopbackSocialProvider provider;
//   QVERIFY(provider.start());
//   writeConfig(provider.configuration());         // the program's configuration keys
//   provider.setUser(Network::Sina, "1001", "读者甲");
//   provider.inject(provider.path(Network::Sina, Endpoint::Token), Fault::status(500));
//   QCOMPARE(provider.posts(Network::Sina), QStringList{"#书#..."});
//   QVERIFY(provider.redirectRequests().isEmpty());  // the redirect host was never asked
//
// The redirect addresses live on another host (127.0.0.2, a listener of its own that records
// every request it gets and answers 404): a sign-in that loads its redirect shows up there.
//
// Authorisation page: GET <authorize>?response_type=code&client_id&redirect_uri&state. The
// client id and the redirect address must be the registered ones (else 400). Without
// "decision" it answers an HTML page with the buttons "授权" (id "approve") and "拒绝" (id
// "deny"); with decision=approve it redirects (302) to the redirect address with a fresh
// single-use code and the state, with decision=deny to it with error=access_denied and the
// state. `setRedirectFault` changes the redirect: a foreign state, no state, or another path on
// the redirect host.
//
// Token address: a form POST (application/x-www-form-urlencoded) of client_id, client_secret,
// redirect_uri, grant_type=authorization_code and the code. Wrong values answer 400
// {"error": "invalid_grant"}. The answer: "access_token", "expires_in" (setTokenLifetime),
// "refresh_token" and the network's user keys (Sina "uid"; Tencent "openid", "name"; RenRen
// "user" {"id", "name"}; Douban "douban_user_id", "douban_user_name").
//
// API (token in "Authorization: Bearer"): Sina "users/show.json" (GET uid),
// "statuses/update.json" (POST status), "statuses/upload.json" (multipart status, pic); Tencent
// "user/info" (GET), "t/add" (POST content); RenRen "user/login/get" (GET), "photo/upload"
// (multipart file, description), "status/put" (POST content). An unknown token is refused, an
// expired one (expireTokens) too, each in the network's own way (Sina 401 with error_code
// 21332/21327; Tencent "ret" 3; RenRen 401 with "error").
//
// Faults (zvrtest::Fault of LoopbackServer): HttpStatus, NonJson, Reply (a JSON answer), ErrorCode
// (a Sina-style {"error_code"}) and delays (a time-out), per path, queued like the web service's.

#include "support/LoopbackServer.h"

#include "Platform/social/OAuthConfig.h"

#include <QMap>
#include <QUrl>
#include <QVariantMap>

namespace zvrtest {

class LoopbackSocialProvider {
public:
    enum class Network { Sina, Tencent, RenRen, Douban };
    enum class Endpoint { Authorize, Token, UserInfo, Post, Upload };
    enum class RedirectFault { None, ForeignState, NoState, OtherPath };

    LoopbackSocialProvider();
    ~LoopbackSocialProvider();
    LoopbackSocialProvider(const LoopbackSocialProvider &) = delete;
    LoopbackSocialProvider &operator=(const LoopbackSocialProvider &) = delete;

    bool start();
    void stop();
    QString baseUrl() const;         // "http://127.0.0.1:<port>"
    QString redirectBaseUrl() const; // "http://127.0.0.2:<port>"

    // ---- what the program is configured with ----
    static QString networkName(Network network); // "sina", "tencent", "renren", "douban"
    QString clientId(Network network) const;
    QString clientSecret(Network network) const;
    QUrl redirectUri(Network network) const;
    QString path(Network network, Endpoint endpoint) const;
    QUrl url(Network network, Endpoint endpoint) const;
    QUrl apiBase(Network network) const;
    platform::OAuthConfig config(Network network) const;
    // Every configuration key of the four networks and the sharing kit, for the user's
    // configuration file.
    QVariantMap configuration() const;

    // ---- the networks' state ----
    void setUser(Network network, const QString &id, const QString &name);
    void setTokenLifetime(Network network, int seconds);
    void setRedirectFault(Network network, RedirectFault fault);
    // The authorisation page shows a picture from the redirect host (a page must never load it).
    void setPageEmbedsRedirectPicture(bool embeds);
    // Every token of the network issued so far is refused as expired.
    void expireTokens(Network network);
    // Texts posted (Sina status, Tencent content, RenRen status or photo description), in order.
    QStringList posts(Network network) const;
    QList<QByteArray> pictures(Network network) const;
    int issuedTokenCount(Network network) const;

    // ---- requests and faults ----
    void inject(const QString &path, const Fault &fault, int times = 1);
    void clearFaults();
    QList<RecordedRequest> requests(const QString &path = {}) const;
    RecordedRequest lastRequest(const QString &path) const;
    int requestCount(const QString &path) const;
    // What the redirect host received (a sign-in must never send anything there).
    QList<RecordedRequest> redirectRequests() const;

private:
    void answer(const httplib::Request &req, httplib::Response &res);
    void answerAuthorize(Network network, const httplib::Request &req, httplib::Response &res);
    void answerToken(Network network, const httplib::Request &req, httplib::Response &res);
    void answerApi(Network network, const QString &call, const httplib::Request &req,
                   httplib::Response &res);
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace zvrtest

// The social-network clients and the sharing kit against the loopback provider, with a sign-in
// page that walks the sign-in over real HTTP (no web engine).
#include "Platform/Keychain.h"
#include "Platform/net/HttpClient.h"
#include "Platform/social/OAuthSignIn.h"
#include "Platform/social/RenRen.h"
#include "Platform/social/SharingKit.h"
#include "Platform/social/SinaWeibo.h"
#include "Platform/social/SinaWeiboRequest.h"
#include "Platform/social/TencentWeibo.h"
#include "SocialTestUtil.h"
#include "support/HeadlessSignInPage.h"
#include "support/LoopbackSocialProvider.h"
#include "support/TestEnvironment.h"

#include <QJsonDocument>
#include <QTest>
#include <QTimer>

using namespace platform;
using namespace zvrtest;
using Network = LoopbackSocialProvider::Network;
using Endpoint = LoopbackSocialProvider::Endpoint;
using Action = HeadlessSignInPage::Action;

// Declaring Action and RedirectFault as metatypes lets them be QTest columns.
Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(LoopbackSocialProvider::RedirectFault)

namespace {

// Records what a Sina Weibo client and its requests report.
class SinaRecorder : public QObject, public SinaWeiboDelegate, public SinaWeiboRequestDelegate {
public:
    // One word per callback, in arrival order. Tests compare the whole list, so an extra or a
    // missing callback fails.
    QStringList events;
    QJsonObject lastResult;
    // Only the latest error is kept; a later failure overwrites an earlier one.
    SocialError lastError;
    QString lastPath;

    void sinaweiboDidLogIn(SinaWeibo *) override { events << "login"; }
    void sinaweiboDidLogOut(SinaWeibo *) override { events << "logout"; }
    void sinaweiboLogInDidCancel(SinaWeibo *) override { events << "cancel"; }
    void sinaweiboLogInDidFailWithError(SinaWeibo *, const SocialError &e) override {
        lastError = e;
        events << "fail";
    }
    void sinaweiboAccessTokenInvalidOrExpired(SinaWeibo *, const SocialError &e) override {
        lastError = e;
        events << "token";
    }
    void requestDidFinishLoadingWithResult(SinaWeiboRequest *r, const QJsonObject &o) override {
        lastResult = o;
        // The path of the request's own URL, compared with the provider's endpoint path.
        lastPath = r->url().path();
        events << "result";
    }
    void requestDidFailWithError(SinaWeiboRequest *r, const SocialError &e) override {
        lastError = e;
        lastPath = r->url().path();
        events << "error";
    }
};

// A share sheet that picks the title it is told to (or cancels).
class PickingSheet : public ShareSheetPresenter {
public:
    // If pick is not among the titles, indexOf gives -1. The cancelled rows rely on that.
    QString pick;
    QStringList shown;
    QStringList tips;
    void presentShareSheet(const QStringList &titles, std::function<void(int)> done) override {
        shown = titles;
        const int index = int(titles.indexOf(pick));
        // The choice is answered from the event loop, after presentShareSheet returns, not inside
        // the call.
        QTimer::singleShot(0, [done, index] { done(index); });
    }
    void showStatusTip(const QString &text) override { tips << text; }
};

} // namespace

// Every case gets a new environment and provider from init and loses both in cleanup, so no token,
// fault or post carries over.
class TestSocialClients : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<LoopbackSocialProvider> m_provider;

    // Valid only between init and cleanup.
    LoopbackSocialProvider &provider() { return *m_provider; }

    // A Sina Weibo client signed in through the provider.
    void signIn(SinaWeibo &sina, SinaRecorder &rec) {
        // logIn answers later. The helper waits for the first callback, requires it to be exactly
        // "login", then clears the list so the caller starts empty.
        sina.logIn();
        QTRY_VERIFY(!rec.events.isEmpty());
        QCOMPARE(rec.events, QStringList{"login"});
        rec.events.clear();
    }

private slots:
    void init() {
        m_env = std::make_unique<TestEnvironment>();
        m_provider = std::make_unique<LoopbackSocialProvider>();
        QVERIFY(m_provider->start());
        // The headless page approves by default; cases change that with setAction. The kit is
        // reset so an earlier case's connections are gone.
        HeadlessSignInPage::install(Action::Approve);
        SharingKit::reset();
    }
    void cleanup() {
        // No sign-in of any case ever sent anything to the redirect address.
        QVERIFY(m_provider->redirectRequests().isEmpty());
        // Teardown runs in the reverse order of init.
        SharingKit::reset();
        m_provider.reset();
        m_env.reset();
    }

    // ---- the OAuth helpers ----

    void parameterValue_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("found");
        // The percent escape is decoded: "ab%20c" reads as "ab c".
        QTest::newRow("escape decoded") << "http://cb/x?code=ab%20c&state=1"
                                        << "code"
                                        << "ab c" << true;
        // A string without "?" is read as a bare query.
        QTest::newRow("bare query") << "code=ab%20c&state=1"
                                    << "code"
                                    << "ab c" << true;
        // The name must start a parameter: "xcode=1" is skipped, and the later "code=2" gives 2.
        QTest::newRow("not after a letter") << "xcode=1&code=2"
                                            << "code"
                                            << "2" << true;
        // With a repeated name, the first value wins.
        QTest::newRow("first of two") << "http://cb/?code=1&code=2"
                                      << "code"
                                      << "1" << true;
        // Not found is a null string, told apart from an empty value by isNull below.
        QTest::newRow("only inside a name") << "http://cb/?xcode=1"
                                            << "code"
                                            << "" << false;
        // The fragment is searched too, and a value in the query ends where the fragment begins.
        QTest::newRow("in the fragment") << "http://cb/#code=5"
                                         << "code"
                                         << "5" << true;
        QTest::newRow("ends at the fragment") << "http://cb/?code=x#y=1"
                                              << "code"
                                              << "x" << true;
        QTest::newRow("empty value") << "http://cb/?code=&state=s"
                                     << "code"
                                     << "" << true;
        // A trailing "=" on the name is dropped, so "code=" finds code.
        QTest::newRow("name with =") << "http://cb/?code=z"
                                     << "code="
                                     << "z" << true;
        QTest::newRow("utf-8") << "http://cb/?name=%E4%B8%AD%E6%96%87"
                               << "name"
                               << "中文" << true;
        // "+" stays a plus and does not become a space.
        QTest::newRow("plus kept") << "http://cb/?code=a+b"
                                   << "code"
                                   << "a+b" << true;
    }
    void parameterValue() {
        QFETCH(QString, url);
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(bool, found);
        const QString got = OAuthSignIn::parameterValue(url, name);
        // Found is judged by null, so the empty value of "code=" still counts as found.
        QCOMPARE(!got.isNull(), found);
        if (found)
            QCOMPARE(got, value);
    }

    void matchesRedirect_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("matches");
        QTest::addColumn<bool>("sameOrigin");
        // matchesRedirect needs the same scheme, host in any case, effective port and exact path,
        // with the query ignored. sameOrigin looks only at scheme, host and port, so the
        // other-path and trailing-slash rows are the same origin and still do not match.
        QTest::newRow("exact, with query")
            << "https://zevrin.example/oauth/cb?code=1" << true << true;
        QTest::newRow("host in capitals") << "https://ZEVRIN.example/oauth/cb" << true << true;
        QTest::newRow("default port named")
            << "https://zevrin.example:443/oauth/cb" << true << true;
        QTest::newRow("other path") << "https://zevrin.example/oauth/other" << false << true;
        QTest::newRow("trailing slash") << "https://zevrin.example/oauth/cb/" << false << true;
        // A different port, a plain http scheme, a sub-domain, or the host moved into the path
        // each fail both checks.
        QTest::newRow("other port") << "https://zevrin.example:8443/oauth/cb" << false << false;
        QTest::newRow("plain http") << "http://zevrin.example/oauth/cb" << false << false;
        QTest::newRow("sub-domain") << "https://a.zevrin.example/oauth/cb" << false << false;
        QTest::newRow("host in the path")
            << "https://evil.example/zevrin.example/oauth/cb" << false << false;
    }
    void matchesRedirect() {
        QFETCH(QString, url);
        QFETCH(bool, matches);
        QFETCH(bool, sameOrigin);
        const QUrl redirect(QStringLiteral("https://zevrin.example/oauth/cb"));
        QCOMPARE(OAuthSignIn::matchesRedirect(QUrl(url), redirect), matches);
        QCOMPARE(OAuthSignIn::sameOrigin(QUrl(url), redirect), sameOrigin);
    }

    void authorisationAddressCarriesEverythingEscaped() {
        OAuthConfig c = provider().config(Network::Douban);
        // A client id holding "&" and "=" must come back whole, not split into a parameter x, so
        // the value is escaped in the address.
        c.clientId = QStringLiteral("id&x=1");
        OAuthSignIn signIn(c);
        QVERIFY(signIn.start());
        const QUrl url = signIn.authorizationUrl();
        const QString text = url.toString(QUrl::FullyEncoded);
        QCOMPARE(OAuthSignIn::parameterValue(text, "client_id"), QStringLiteral("id&x=1"));
        QCOMPARE(OAuthSignIn::parameterValue(text, "response_type"), QStringLiteral("code"));
        QCOMPARE(OAuthSignIn::parameterValue(text, "redirect_uri"),
                 c.redirectUri.toString(QUrl::FullyEncoded));
        QCOMPARE(OAuthSignIn::parameterValue(text, "state"), signIn.state());
        // The state is at least 40 characters, and two sign-ins with the same configuration get
        // different ones.
        QVERIFY(signIn.state().size() >= 40);
        // A new sign-in, a new state.
        OAuthSignIn other(c);
        QVERIFY(other.start());
        QVERIFY(other.state() != signIn.state());
        // Both sign-ins are cancelled so that neither is left open.
        signIn.cancel();
        other.cancel();
    }

    // ---- signing in ----

    void signInWithSina() {
        SinaRecorder rec;
        SinaWeibo sina(provider().config(Network::Sina), &rec);
        QVERIFY(!sina.isAuthValid());
        signIn(sina, rec);
        QVERIFY(sina.isAuthValid());
        QCOMPARE(sina.userID(), QStringLiteral("1904178193"));
        QVERIFY(!sina.accessToken().isEmpty());
        QVERIFY(!sina.refreshToken().isEmpty());
        // The expiry lies more than 7000 seconds ahead.
        QVERIFY(sina.expirationDate() > QDateTime::currentDateTime().addSecs(7000));
        // The code went to the token address as a form, every value escaped.
        const RecordedRequest token =
            provider().lastRequest(provider().path(Network::Sina, Endpoint::Token));
        QVERIFY(token.header("Content-Type").startsWith("application/x-www-form-urlencoded"));
        const QString body = QString::fromUtf8(token.body);
        // Decoded from the form, the secret matches. The raw body must not hold it verbatim, which
        // shows it holds characters that escaping changes.
        QCOMPARE(OAuthSignIn::parameterValue(body, "client_secret"),
                 provider().clientSecret(Network::Sina));
        QVERIFY(!body.contains(provider().clientSecret(Network::Sina)));
        QCOMPARE(OAuthSignIn::parameterValue(body, "grant_type"),
                 QStringLiteral("authorization_code"));
        QCOMPARE(HeadlessSignInPage::openCount(), 0); // the page went
        // The page asked for the authorisation page and the decision, never the redirect.
        for (const QUrl &u : HeadlessSignInPage::loadedUrls())
            QCOMPARE(u.host(), QStringLiteral("127.0.0.1"));
    }

    void signInEndsWithoutToken_data() {
        QTest::addColumn<Action>("action");
        QTest::addColumn<LoopbackSocialProvider::RedirectFault>("redirectFault");
        QTest::addColumn<QString>("event");
        QTest::addColumn<int>("kind");
        using RF = LoopbackSocialProvider::RedirectFault;
        // Denying and closing the page both report cancel, not fail.
        QTest::newRow("denied") << Action::Deny << RF::None << "cancel"
                                << int(SocialError::Kind::Cancelled);
        QTest::newRow("page closed")
            << Action::Close << RF::None << "cancel" << int(SocialError::Kind::Cancelled);
        // A foreign state, a missing state or a redirect on another path each fail with a State
        // error.
        QTest::newRow("foreign state")
            << Action::Approve << RF::ForeignState << "fail" << int(SocialError::Kind::State);
        QTest::newRow("no state") << Action::Approve << RF::NoState << "fail"
                                  << int(SocialError::Kind::State);
        QTest::newRow("redirect on another path")
            << Action::Approve << RF::OtherPath << "fail" << int(SocialError::Kind::State);
    }
    void signInEndsWithoutToken() {
        QFETCH(Action, action);
        QFETCH(LoopbackSocialProvider::RedirectFault, redirectFault);
        QFETCH(QString, event);
        QFETCH(int, kind);
        HeadlessSignInPage::setAction(action);
        provider().setRedirectFault(Network::Sina, redirectFault);
        SinaRecorder rec;
        SinaWeibo sina(provider().config(Network::Sina), &rec);
        sina.logIn();
        QTRY_VERIFY(!rec.events.isEmpty());
        QCOMPARE(rec.events, QStringList{event});
        // The kind is checked only for fail, since the recorder keeps no error for cancel.
        if (event == "fail")
            QCOMPARE(int(rec.lastError.kind), kind);
        QVERIFY(!sina.isAuthValid());
        // No code was taken to the token address.
        QCOMPARE(provider().requestCount(provider().path(Network::Sina, Endpoint::Token)), 0);
        // QTRY because the page may close only after the callback.
        QTRY_COMPARE(HeadlessSignInPage::openCount(), 0);
    }

    void tokenExchangeFails_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<int>("kind");
        // An HTTP 400 or 500 from the token address is Refused. A non-JSON answer, or one lacking
        // the token or the user, is BadAnswer.
        QTest::newRow("refused") << Fault::status(400, R"({"error":"invalid_grant"})",
                                                  "application/json")
                                 << int(SocialError::Kind::Refused);
        QTest::newRow("server error") << Fault::status(500) << int(SocialError::Kind::Refused);
        QTest::newRow("not JSON") << Fault::nonJson() << int(SocialError::Kind::BadAnswer);
        QTest::newRow("no token") << Fault::replyWith({{"uid", "1"}})
                                  << int(SocialError::Kind::BadAnswer);
        QTest::newRow("no user") << Fault::replyWith({{"access_token", "t"}, {"expires_in", 60}})
                                 << int(SocialError::Kind::BadAnswer);
        // The injected delay of 3000 outlasts the timeout override of 400, so the time-out row
        // ends as Transport.
        QTest::newRow("time-out") << Fault::delay(3000) << int(SocialError::Kind::Transport);
    }
    void tokenExchangeFails() {
        QFETCH(Fault, fault);
        QFETCH(int, kind);
        // The short timeout lets the time-out row fail before the wait of 5000 runs out.
        HttpClient::shared().setTimeoutOverride(400);
        provider().inject(provider().path(Network::Sina, Endpoint::Token), fault);
        SinaRecorder rec;
        SinaWeibo sina(provider().config(Network::Sina), &rec);
        sina.logIn();
        QTRY_VERIFY_WITH_TIMEOUT(!rec.events.isEmpty(), 5000);
        QCOMPARE(rec.events, QStringList{"fail"});
        QCOMPARE(int(rec.lastError.kind), kind);
        QVERIFY(!sina.isAuthValid());
    }

    // A wrong secret is sent to the network, which refuses it; its status 400 becomes the error
    // code.
    void wrongSecretIsRefusedByTheNetwork() {
        OAuthConfig c = provider().config(Network::Sina);
        c.clientSecret = QStringLiteral("wrong");
        SinaRecorder rec;
        SinaWeibo sina(c, &rec);
        sina.logIn();
        QTRY_COMPARE(rec.events, QStringList{"fail"});
        QCOMPARE(rec.lastError.code, 400);
    }

    void unconfiguredClientShowsNoPage_data() {
        QTest::addColumn<QString>("missing");
        QTest::newRow("key") << "key";
        QTest::newRow("secret") << "secret";
        QTest::newRow("redirect") << "redirect";
        QTest::newRow("token address") << "token";
        QTest::newRow("plain http elsewhere") << "http";
    }
    void unconfiguredClientShowsNoPage() {
        QFETCH(QString, missing);
        OAuthConfig c = provider().config(Network::Sina);
        // One value is removed per row. The last row instead moves the authorisation address to
        // plain http on another host, which also counts as not configured.
        if (missing == "key")
            c.clientId.clear();
        else if (missing == "secret")
            c.clientSecret.clear();
        else if (missing == "redirect")
            c.redirectUri = QUrl();
        else if (missing == "token")
            c.tokenUrl = QUrl();
        else
            c.authorizeUrl = QUrl(QStringLiteral("http://example.com/oauth2/authorize"));
        SinaRecorder rec;
        SinaWeibo sina(c, &rec);
        QVERIFY(!sina.isConfigured());
        sina.logIn();
        QTRY_COMPARE(rec.events, QStringList{"fail"});
        QCOMPARE(rec.lastError.kind, SocialError::Kind::NotConfigured);
        // No page was ever opened, not just none left open.
        QCOMPARE(HeadlessSignInPage::openedCount(), 0);
    }

    // ---- the Sina Weibo API ----

    void sinaCalls() {
        provider().setUser(Network::Sina, "77", "读者乙");
        SinaRecorder rec;
        SinaWeibo sina(provider().config(Network::Sina), &rec);
        signIn(sina, rec);
        SinaWeiboRequest *lookup =
            sina.requestWithURL("users/show.json", {{"uid", sina.userID()}}, "GET", &rec);
        QVERIFY(lookup->url().toString().endsWith("users/show.json"));
        QTRY_COMPARE(rec.events, QStringList{"result"});
        QCOMPARE(rec.lastResult.value("screen_name").toString(), QStringLiteral("读者乙"));
        const RecordedRequest get =
            provider().lastRequest(provider().path(Network::Sina, Endpoint::UserInfo));
        // The GET carries the access token as a Bearer Authorization header.
        QCOMPARE(get.header("Authorization"), "Bearer " + sina.accessToken().toUtf8());

        rec.events.clear();
        // A text holding "#", quotes, "&" and Chinese characters must arrive unchanged as the
        // post.
        sina.requestWithURL("statuses/update.json", {{"status", "#书#“一段 & 话”"}}, "POST", &rec);
        QTRY_COMPARE(rec.events, QStringList{"result"});
        QCOMPARE(rec.lastPath, provider().path(Network::Sina, Endpoint::Post));
        QCOMPARE(provider().posts(Network::Sina), QStringList{"#书#“一段 & 话”"});
    }

    void sinaCallFails_data() {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<int>("kind");
        QTest::newRow("server error") << Fault::status(500) << int(SocialError::Kind::Refused);
        QTest::newRow("not JSON") << Fault::nonJson() << int(SocialError::Kind::BadAnswer);
        QTest::newRow("network error code")
            << Fault::errorCode(20019) << int(SocialError::Kind::Refused);
        QTest::newRow("time-out") << Fault::delay(3000) << int(SocialError::Kind::Transport);
    }
    void sinaCallFails() {
        QFETCH(Fault, fault);
        QFETCH(int, kind);
        SinaRecorder rec;
        SinaWeibo sina(provider().config(Network::Sina), &rec);
        signIn(sina, rec);
        // The override is set after sign-in, so only the post meets the short timeout.
        HttpClient::shared().setTimeoutOverride(400);
        provider().inject(provider().path(Network::Sina, Endpoint::Post), fault);
        sina.requestWithURL("statuses/update.json", {{"status", "x"}}, "POST", &rec);
        QTRY_VERIFY_WITH_TIMEOUT(!rec.events.isEmpty(), 5000);
        QCOMPARE(rec.events, QStringList{"error"});
        QCOMPARE(int(rec.lastError.kind), kind);
        QVERIFY(sina.isAuthValid()); // a failed post is no reason to forget the account
        // A failed post leaves no post recorded.
        QVERIFY(provider().posts(Network::Sina).isEmpty());
    }

    void refusedTokenIsForgotten() {
        SinaRecorder rec;
        SinaWeibo sina(provider().config(Network::Sina), &rec);
        signIn(sina, rec);
        // After expireTokens the provider rejects the current token. The client reports "token"
        // and then "error" for that request, and drops its token.
        provider().expireTokens(Network::Sina);
        sina.requestWithURL("statuses/update.json", {{"status", "x"}}, "POST", &rec);
        QTRY_COMPARE(rec.events, (QStringList{"token", "error"}));
        QCOMPARE(rec.lastError.kind, SocialError::Kind::InvalidToken);
        QCOMPARE(rec.lastError.code, 21327);
        QVERIFY(!sina.isAuthValid());
        QVERIFY(sina.accessToken().isEmpty());
        // Without a token nothing more goes out.
        rec.events.clear();
        // The count is taken first, to show the second post never reaches the provider; it fails
        // at once as NotAuthorized.
        const int before = provider().requestCount(provider().path(Network::Sina, Endpoint::Post));
        sina.requestWithURL("statuses/update.json", {{"status", "y"}}, "POST", &rec);
        QTRY_COMPARE(rec.events, QStringList{"error"});
        QCOMPARE(rec.lastError.kind, SocialError::Kind::NotAuthorized);
        QCOMPARE(provider().requestCount(provider().path(Network::Sina, Endpoint::Post)), before);
    }

    void restoredAuthorisationAndExpiry() {
        SinaRecorder rec;
        SinaWeibo sina(provider().config(Network::Sina), &rec);
        // setAuthorization takes token, expiry and user id. It is valid only with a future expiry
        // and a non-empty user id; a past expiry is also reported as expired.
        sina.setAuthorization("t", QDateTime::currentDateTime().addSecs(60), "1");
        QVERIFY(sina.isAuthValid());
        sina.setAuthorization("t", QDateTime::currentDateTime().addSecs(-1), "1");
        QVERIFY(!sina.isAuthValid());
        QVERIFY(sina.isAuthorizeExpired());
        sina.setAuthorization("t", QDateTime(), "1");
        QVERIFY(!sina.isAuthValid());
        sina.setAuthorization("t", QDateTime::currentDateTime().addSecs(60), "");
        QVERIFY(!sina.isAuthValid());
        // logOut reports "logout" and clears the token.
        sina.logOut();
        QCOMPARE(rec.events, QStringList{"logout"});
        QVERIFY(sina.accessToken().isEmpty());
    }

    // ---- Tencent Weibo ----

    void tencentSignInIsKeptInTheKeychain() {
        provider().setUser(Network::Tencent, "OPENID1", "qq_name");
        TencentWeibo tencent(provider().config(Network::Tencent));
        // The client restores from the keychain in the background, so isRestored is awaited before
        // isLoggedIn is asked.
        QTRY_VERIFY(tencent.isRestored());
        QVERIFY(!tencent.isLoggedIn());
        bool ok = false;
        tencent.logIn(
            this, [&] { ok = true; }, [](const SocialError &) { QFAIL("failed"); });
        QTRY_VERIFY(ok);
        QVERIFY(tencent.isLoggedIn());
        QVERIFY(!tencent.isAuthorizeExpired());
        QCOMPARE(tencent.openId(), QStringLiteral("OPENID1"));
        // The keychain write may finish later, hence QTRY. The cast relies on the test
        // environment's memory backend.
        QTRY_VERIFY(static_cast<MemoryKeychainBackend *>(Keychain::shared().backend())
                        ->contents()
                        .contains(TencentWeibo::KeychainKey));

        // Another client reads it back.
        TencentWeibo again(provider().config(Network::Tencent));
        QTRY_VERIFY(again.isRestored());
        QVERIFY(again.isLoggedIn());
        QCOMPARE(again.name(), QStringLiteral("qq_name"));

        QJsonObject info;
        again.getUserInfo("json", this, [&](const QJsonObject &o) { info = o; }, {});
        QTRY_VERIFY(!info.isEmpty());
        QCOMPARE(info.value("data").toObject().value("name").toString(), QStringLiteral("qq_name"));
        QJsonObject posted;
        again.postTextTweet("json", "腾讯 text", "127.0.0.1", this,
                            [&](const QJsonObject &o) { posted = o; }, {});
        QTRY_VERIFY(!posted.isEmpty());
        QCOMPARE(provider().posts(Network::Tencent), QStringList{"腾讯 text"});
        // The post body carries the client IP as given.
        QCOMPARE(provider()
                     .lastRequest(provider().path(Network::Tencent, Endpoint::Post))
                     .body.contains("clientip=127.0.0.1"),
                 true);

        // The client forgets at once, while the keychain removal is awaited.
        again.deleteAuthorizeDataInKeychain();
        QVERIFY(!again.isLoggedIn());
        QTRY_VERIFY(!static_cast<MemoryKeychainBackend *>(Keychain::shared().backend())
                         ->contents()
                         .contains(TencentWeibo::KeychainKey));
    }

    void tencentFailures() {
        TencentWeibo tencent(provider().config(Network::Tencent));
        QTRY_VERIFY(tencent.isRestored());
        bool ok = false;
        tencent.logIn(this, [&] { ok = true; }, {});
        QTRY_VERIFY(ok);
        // An answer whose "ret" is not 0 fails; the account stays.
        provider().inject(provider().path(Network::Tencent, Endpoint::Post),
                          Fault::replyWith({{"ret", 4}, {"errcode", 13}, {"msg", "重复发表"}}));
        SocialError error;
        tencent.postTextTweet("json", "x", "127.0.0.1", this, {},
                              [&](const SocialError &e) { error = e; });
        QTRY_COMPARE(error.description, QStringLiteral("重复发表"));
        QVERIFY(tencent.isLoggedIn());
        // A refused token is forgotten.
        provider().expireTokens(Network::Tencent);
        error = SocialError();
        tencent.getUserInfo("json", this, {}, [&](const SocialError &e) { error = e; });
        QTRY_COMPARE(error.kind, SocialError::Kind::InvalidToken);
        QVERIFY(!tencent.isLoggedIn());
        // A cancelled sign-in is a failure of its own kind.
        HeadlessSignInPage::setAction(Action::Close);
        error = SocialError();
        tencent.logIn(this, {}, [&](const SocialError &e) { error = e; });
        QTRY_COMPARE(error.kind, SocialError::Kind::Cancelled);
    }

    // ---- the sharing kit ----

    void kitUserInformationAndCancel() {
        SharingKit &kit = SharingKit::shared();
        // The RenRen connection gets an app id as well as its OAuth configuration.
        kit.connectRenRen("168802", provider().config(Network::RenRen));
        kit.connectSinaWeibo(provider().config(Network::Sina));
        provider().setUser(Network::RenRen, "4242", "人人 名");
        bool done = false;
        ShareUserInfo user;
        // Default options allow signing in on demand, so exactly one page opens.
        kit.getUserInfo(ShareType::RenRen, AuthOptions{}, this,
                        [&](bool result, const ShareUserInfo &u, const SocialError &) {
                            QVERIFY(result);
                            user = u;
                            done = true;
                        });
        QTRY_VERIFY(done);
        QCOMPARE(user.uid, QStringLiteral("4242"));
        QCOMPARE(user.nickname, QStringLiteral("人人 名"));
        QVERIFY(kit.hasAuthorized(ShareType::RenRen));
        QCOMPARE(HeadlessSignInPage::openedCount(), 1);

        // A second time needs no sign-in.
        done = false;
        // The second call reuses the authorisation, and the opened count stays 1.
        kit.getUserInfo(
            ShareType::RenRen, AuthOptions{}, this,
            [&](bool result, const ShareUserInfo &, const SocialError &) { done = result; });
        QTRY_VERIFY(done);
        QCOMPARE(HeadlessSignInPage::openedCount(), 1);

        kit.cancelAuthWithType(ShareType::RenRen);
        QVERIFY(!kit.hasAuthorized(ShareType::RenRen));
        // Without automatic sign-in there is nothing to ask.
        SocialError error;
        // AuthOptions{false} forbids signing in, so a forgotten account gives NotAuthorized.
        kit.getUserInfo(ShareType::RenRen, AuthOptions{false}, this,
                        [&](bool result, const ShareUserInfo &, const SocialError &e) {
                            QVERIFY(!result);
                            error = e;
                        });
        QTRY_COMPARE(error.kind, SocialError::Kind::NotAuthorized);
        // A network that is not connected.
        error = SocialError();
        // Tencent was never connected in this case, so the kit answers NotConfigured.
        kit.getUserInfo(ShareType::TencentWeibo, AuthOptions{}, this,
                        [&](bool, const ShareUserInfo &, const SocialError &e) { error = e; });
        QTRY_COMPARE(error.kind, SocialError::Kind::NotConfigured);
    }

    void kitShareSheet_data() {
        QTest::addColumn<QString>("pick");
        QTest::addColumn<int>("network");
        QTest::addColumn<QString>("expected");
        QTest::newRow("sina") << "新浪微博" << int(Network::Sina) << "success";
        QTest::newRow("renren") << "人人网" << int(Network::RenRen) << "success";
        // An empty pick is not among the titles, so the sheet answers -1 and the share is
        // cancelled.
        QTest::newRow("cancelled") << "" << -1 << "cancel";
    }
    void kitShareSheet() {
        QFETCH(QString, pick);
        QFETCH(int, network);
        QFETCH(QString, expected);
        SharingKit &kit = SharingKit::shared();
        kit.connectSinaWeibo(provider().config(Network::Sina));
        kit.connectRenRen("168802", provider().config(Network::RenRen));
        auto sheet = std::make_shared<PickingSheet>();
        sheet->pick = pick;
        kit.setSheetPresenter(sheet);
        ShareContent content;
        content.content = "#我的阅历#(分享自@Zevrin网)";
        content.imageJpeg = QByteArray("\xff\xd8\xff\xe0picture", 11);
        content.title = "Zevrin阅读";
        content.mediaType = 2;
        QStringList states;
        kit.showShareActionSheet(content, ShareOptions{true}, this,
                                 [&](ShareType, ShareState state, const SocialError &) {
                                     states << QString::number(int(state));
                                 });
        // Waits for any of the states 1, 2 or 3. In the success rows, 0 comes first.
        QTRY_VERIFY(states.contains("1") || states.contains("2") || states.contains("3"));
        // The sheet lists the connected networks, here Sina then RenRen.
        QCOMPARE(sheet->shown, (QStringList{"新浪微博", "人人网"}));
        if (expected == "cancel") {
            QCOMPARE(states, QStringList{"3"});
            return;
        }
        // A success records 0 then 1, delivers the text and the picture to the picked network, and
        // shows one status tip.
        QCOMPARE(states, (QStringList{"0", "1"}));
        const auto n = Network(network);
        QCOMPARE(provider().posts(n), QStringList{content.content});
        QCOMPARE(provider().pictures(n), QList<QByteArray>{content.imageJpeg});
        QCOMPARE(sheet->tips.size(), 1);
    }

    void kitShareFailsAndCancelledSignIn() {
        SharingKit &kit = SharingKit::shared();
        kit.connectSinaWeibo(provider().config(Network::Sina));
        auto sheet = std::make_shared<PickingSheet>();
        sheet->pick = "新浪微博";
        kit.setSheetPresenter(sheet);
        ShareContent content;
        content.content = "text";
        QStringList states;
        auto record = [&](ShareType, ShareState s, const SocialError &) {
            states << QString::number(int(s));
        };
        HeadlessSignInPage::setAction(Action::Close);
        // Closing the sign-in page during a share records only 3.
        kit.showShareActionSheet(content, ShareOptions{}, this, record);
        QTRY_COMPARE(states, QStringList{"3"});
        HeadlessSignInPage::setAction(Action::Approve);
        states.clear();
        // A 500 from the post address records 0 then 2.
        provider().inject(provider().path(Network::Sina, Endpoint::Post), Fault::status(500));
        kit.showShareActionSheet(content, ShareOptions{}, this, record);
        QTRY_COMPARE(states, (QStringList{"0", "2"}));
        // Nothing connected: a failure at once.
        SharingKit::reset();
        states.clear();
        SharingKit::shared().showShareActionSheet(content, ShareOptions{}, this, record);
        QTRY_COMPARE(states, QStringList{"2"});
    }

    // ---- the log ----

    void logHoldsNoSecret() {
        QStringList secrets;
        {
            LogCapture log;
            SinaRecorder rec;
            SinaWeibo sina(provider().config(Network::Sina), &rec);
            signIn(sina, rec);
            // The tokens are taken while signed in, before expiry drops them from the client.
            secrets << sina.accessToken() << sina.refreshToken();
            // A refused post, an expired token, a failing token address.
            provider().inject(provider().path(Network::Sina, Endpoint::Post), Fault::status(500));
            sina.requestWithURL("statuses/update.json", {{"status", "x"}}, "POST", &rec);
            QTRY_VERIFY(rec.events.contains("error"));
            provider().expireTokens(Network::Sina);
            sina.requestWithURL("users/show.json", {{"uid", "1"}}, "GET", &rec);
            QTRY_VERIFY(rec.events.contains("token"));
            provider().inject(provider().path(Network::Sina, Endpoint::Token), Fault::nonJson());
            rec.events.clear();
            sina.logIn();
            QTRY_COMPARE(rec.events, QStringList{"fail"});
            provider().setRedirectFault(Network::Sina,
                                        LoopbackSocialProvider::RedirectFault::ForeignState);
            rec.events.clear();
            sina.logIn();
            QTRY_COMPARE(rec.events, QStringList{"fail"});
            // text() ends the capture, so only what was logged inside the block is searched.
            const QString text = log.text();
            QVERIFY2(!text.isEmpty(), "the failures were logged");
            // Neither the query of any loaded sign-in page nor its state may appear in the log.
            for (const QUrl &u : HeadlessSignInPage::loadedUrls()) {
                QVERIFY(!text.contains(u.query(QUrl::FullyEncoded)));
                const QString state = OAuthSignIn::parameterValue(u.toString(), "state");
                if (!state.isEmpty())
                    QVERIFY(!text.contains(state));
            }
            for (const RecordedRequest &r :
                 provider().requests(provider().path(Network::Sina, Endpoint::Token))) {
                // Every token request carried a code, and no code appears in the log.
                const QString code = OAuthSignIn::parameterValue(QString::fromUtf8(r.body), "code");
                QVERIFY(!code.isEmpty());
                QVERIFY2(!text.contains(code), "no code in the log");
            }
            for (const QString &s : std::as_const(secrets))
                QVERIFY2(!text.contains(s), "no token in the log");
            // The client secret may appear neither raw nor percent-encoded.
            QVERIFY(!text.contains(provider().clientSecret(Network::Sina)));
            QVERIFY(!text.contains(QString::fromLatin1(
                QUrl::toPercentEncoding(provider().clientSecret(Network::Sina)))));
        }
    }
};

QTEST_MAIN(TestSocialClients)
#include "tst_socialclients.moc"

#pragma once

#include "Platform/net/HttpResponse.h"
#include "Platform/social/OAuthConfig.h"
#include "Platform/social/OAuthToken.h"
#include "Platform/social/SignInPage.h"
#include "Platform/social/SocialError.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>

#include <memory>
#include <optional>

namespace platform {

class HttpCall;

// One sign-in to a social network by OAuth 2 with an authorisation code, in an embedded page.
//
//  1. `start` makes a fresh random "state" and opens the network's authorisation page with
//     "response_type=code", the client id, the redirect address and that state.
//  2. Every request of the page comes to `shouldLoad`. The redirect address (same scheme, host,
//     port and path as configured) is never loaded: its "code" is taken when its "state" is the
//     one sent. Any other address on the redirect's host is refused and ends the sign-in as a
//     failure. Anything else loads when the HTTP client's rules allow it (https, plain http only
//     to loopback).
//  3. The code is exchanged at the token address by a form POST (every value percent-encoded)
//     through the platform HTTP client. Only a 2xx answer whose body is a JSON object with a
//     non-empty "access_token" is a token.
//
// Exactly one of `succeeded`, `cancelled` (the user denied access or closed the page) and
// `failed` follows a successful `start`. The page closes when the sign-in ends, except once a
// code has arrived when `setKeepsPageAfterCode(true)` asked to keep it (the owner closes it).
// Nothing of a code, token, secret or an authorisation address's query is ever logged.
class OAuthSignIn : public QObject, public SignInPageClient {
    Q_OBJECT
public:
    explicit OAuthSignIn(const OAuthConfig &config, QObject *parent = nullptr);
    ~OAuthSignIn() override;

    const OAuthConfig &config() const { return m_config; }

    // Opens the page over `host` (see SignInPage). False, and nothing reported, when the
    // configuration is incomplete, no page can be made or a sign-in is already running.
    bool start(QObject *host = nullptr);
    // Ends the sign-in without a report and closes the page.
    void cancel();
    bool isRunning() const { return m_running; }

    // After the code arrived the page stays (busy) until `closePage`.
    void setKeepsPageAfterCode(bool keep) { m_keepPage = keep; }
    void setPageBusy(bool busy);
    void closePage();
    bool isPageOpen() const { return bool(m_page); }

    // The state of the running (or last) sign-in and the address its page opened with.
    QString state() const { return m_state; }
    QUrl authorizationUrl() const;

    bool shouldLoad(const QUrl &url, bool isMainFrame) override;
    void pageClosedByUser() override;

    // ---- helpers ----
    // The value of parameter `name` in a URL text: its first occurrence that stands at the start
    // or right after "?", "&" or "#", up to the next "&" or "#", percent escapes decoded as UTF-8.
    // A null string when there is none.
    static QString parameterValue(const QString &url, const QString &name);
    // Same scheme, host (any case), port (defaults by scheme) and path.
    static bool matchesRedirect(const QUrl &url, const QUrl &redirect);
    static bool sameOrigin(const QUrl &a, const QUrl &b);
    // "application/x-www-form-urlencoded" text, every name and value percent-encoded.
    static QByteArray formEncode(const QList<QPair<QString, QString>> &fields);
    // 32 random bytes from the system's generator, Base64url.
    static QString newState();
    // A token from an answer of a token address, or the reason it is none.
    static std::optional<OAuthToken> readTokenAnswer(const HttpResponse &response,
                                                     SocialError *error);
    // An id that may come as text or as a number, as text.
    static QString idText(const QJsonValue &value);
    // The address without query, fragment or user info: what may be logged of it.
    static QString loggable(const QUrl &url);

signals:
    // The redirect brought a code with the right state; the exchange starts.
    void codeReceived(const QString &code);
    void succeeded(const platform::OAuthToken &token);
    void cancelled();
    void failed(const platform::SocialError &error);

private:
    void handleRedirect(const QUrl &url);
    void exchange(const QString &code);
    void finishCancelled();
    void finishFailed(const SocialError &error, bool closesPage = true);

    OAuthConfig m_config;
    QString m_state;
    bool m_running = false;
    bool m_codeTaken = false;
    bool m_keepPage = false;
    std::unique_ptr<SignInPage> m_page;
    std::unique_ptr<HttpCall> m_call;
};

} // namespace platform

#pragma once

#include "Platform/net/HttpResponse.h"
#include "Platform/social/OAuthConfig.h"
#include "Platform/social/OAuthToken.h"
#include "Platform/social/SocialApi.h"
#include "Platform/social/SocialError.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace platform {

class OAuthSignIn;

// What every social-network client shares: one authorisation held in memory (and, when a
// keychain key is set, kept in the platform keychain and read back from it), the OAuth 2
// sign-in in an embedded page, and calls of the network's API with the token.
//
// Callbacks run on the main thread, later than the call, and not at all once their `context`
// object is gone. Subclasses say how their network names its user and its errors.
class OAuthClient : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void()>;
    using Failure = std::function<void(const SocialError &)>;
    using Result = std::function<void(const QJsonObject &)>;

    explicit OAuthClient(const OAuthConfig &config, QObject *parent = nullptr);
    ~OAuthClient() override;

    const OAuthConfig &config() const { return m_config; }
    bool isConfigured() const { return m_config.isComplete(); }

    // Keeps the authorisation in the keychain under `key` and reads it back now; until the
    // keychain answers, `isRestored` is false and the client holds nothing.
    void setKeychainKey(const QString &key);
    QString keychainKey() const { return m_keychainKey; }
    bool isRestored() const { return m_restored; }

    const OAuthToken &token() const { return m_token; }
    // Sets the authorisation (and stores it when a keychain key is set).
    void setToken(const OAuthToken &token);
    bool isLoggedIn() const { return !m_token.accessToken.isEmpty(); }
    bool isAuthorizeExpired() const;
    bool isAuthValid() const { return isLoggedIn() && !isAuthorizeExpired(); }
    // Drops the authorisation (and its stored copy); cancels a sign-in under way.
    void forgetAuthorization();

    // Signs in over `host`; failure with Kind::Cancelled when the user denies or closes.
    void authorize(QObject *host, QObject *context, Done done, Failure failure);
    bool isAuthorizing() const;

    // An API call with the held token (see SocialApi). A refused token is forgotten
    // (`tokenRefused` first) before the failure is reported.
    void call(const QString &path, const QByteArray &method, const QVariantMap &params,
              const std::optional<SocialApi::Upload> &upload, QObject *context, Result result,
              Failure failure);

    // Reads a stored authorisation's text; nullopt when it is not one.
    static std::optional<OAuthToken> tokenFromText(const QString &text);
    static QString tokenToText(const OAuthToken &token);

signals:
    // Restored from the keychain, signed in, or forgotten.
    void authorizationChanged();
    // The network refused the token; the client has forgotten it.
    void tokenRefused(const platform::SocialError &error);

protected:
    // Fills in the user of a fresh token from its answer; an error when the answer lacks what
    // the network promises. The default reads "uid" and needs nothing.
    virtual std::optional<SocialError> completeToken(OAuthToken &token) const;
    // The network's own error in an answer whose body is a JSON object (any status).
    virtual std::optional<SocialError> networkError(const QJsonObject &body,
                                                    const HttpResponse &response) const;
    // Whether a failed answer means the token is no longer accepted. Default: HTTP 401.
    virtual bool isTokenRefusal(const SocialError &error, const QJsonObject &body,
                                const HttpResponse &response) const;
    QString displayName() const { return m_name; }
    void setDisplayName(const QString &name) { m_name = name; }

private:
    void store();

    OAuthConfig m_config;
    QString m_name;
    QString m_keychainKey;
    bool m_restored = true;
    quint64 m_generation = 0; // bumped by every change, so a late keychain read changes nothing
    OAuthToken m_token;
    std::unique_ptr<OAuthSignIn> m_signIn;
};

} // namespace platform

/*
 * Keeps one OAuth authorisation for a social network and uses it. setToken, forgetAuthorization
 * and a keychain read each change m_token, and each bumps m_generation so that an older keychain
 * answer arriving later is ignored. authorize runs an OAuthSignIn, lets the subclass finish the
 * token through completeToken, then stores it. call builds an HttpCall with the token and turns
 * its answer into a result or a SocialError, with networkError and isTokenRefusal as the
 * subclass's hooks. A refused token is forgotten before the failure is reported, and caller
 * callbacks are skipped once their context object is gone.
 */
#include "Platform/social/OAuthClient.h"

#include "Platform/Keychain.h"
#include "Platform/Log.h"
#include "Platform/net/HttpCall.h"
#include "Platform/net/HttpClient.h"
#include "Platform/social/OAuthSignIn.h"
#include "Platform/social/RunLater.h"

#include <QJsonDocument>

namespace platform {

OAuthClient::OAuthClient(const OAuthConfig &config, QObject *parent)
    : QObject(parent), m_config(config), m_name(config.apiBase.host()) {}

OAuthClient::~OAuthClient() = default;

void OAuthClient::setKeychainKey(const QString &key) {
    m_keychainKey = key;
    m_restored = false;
    const quint64 generation = ++m_generation;
    // The generation taken here is compared when the keychain answers. For example, setKeychainKey
    // makes it 1 and a setToken before the answer makes it 2, so the late text is dropped and the
    // token from setToken stays; m_restored still turns true either way.
    Keychain::shared().readText(key, this, [this, generation](std::optional<QString> text) {
        m_restored = true;
        if (generation != m_generation)
            return; // changed meanwhile: what the program did since wins
        // Text that is missing or is not a stored token leaves m_token as it was, yet
        // authorizationChanged is still emitted so watchers learn that restoring has ended.
        if (text) {
            if (std::optional<OAuthToken> token = tokenFromText(*text))
                m_token = *token;
        }
        emit authorizationChanged();
    });
}

bool OAuthClient::isAuthorizeExpired() const {
    // An invalid expiration date, meaning none was given, counts as never expiring.
    return m_token.expirationDate.isValid() &&
           m_token.expirationDate <= QDateTime::currentDateTime();
}

void OAuthClient::setToken(const OAuthToken &token) {
    // Bumping the generation first makes a keychain read still under way from setKeychainKey lose
    // to this token.
    ++m_generation;
    m_restored = true;
    m_token = token;
    store();
    emit authorizationChanged();
}

void OAuthClient::forgetAuthorization() {
    // cancel reports nothing, so a pending authorize then gets neither done nor failure.
    if (m_signIn)
        m_signIn->cancel();
    ++m_generation;
    m_restored = true;
    m_token = OAuthToken();
    if (!m_keychainKey.isEmpty())
        Keychain::shared().remove(m_keychainKey);
    emit authorizationChanged();
}

void OAuthClient::store() {
    if (m_keychainKey.isEmpty())
        return;
    // An empty access token removes the stored copy instead of writing text that tokenFromText
    // would reject anyway.
    if (m_token.accessToken.isEmpty())
        Keychain::shared().remove(m_keychainKey);
    else
        Keychain::shared().writeText(m_keychainKey, tokenToText(m_token));
}

bool OAuthClient::isAuthorizing() const {
    return m_signIn && m_signIn->isRunning();
}

void OAuthClient::authorize(QObject *host, QObject *context, Done done, Failure failure) {
    // Failures found before any sign-in starts are posted through runLater with this client and
    // the context, so they reach the caller after authorize has returned.
    auto fail = [this, context, failure](SocialError error) {
        runLater(this, context, [failure, error] {
            if (failure)
                failure(error);
        });
    };
    if (isAuthorizing()) {
        fail({SocialError::Kind::Cancelled, 0, QStringLiteral("已有一个登录正在进行。")});
        return;
    }
    if (!isConfigured()) {
        fail({SocialError::Kind::NotConfigured, 0, QStringLiteral("%1未配置。").arg(m_name)});
        return;
    }
    // Reached only when no sign-in is running, since isAuthorizing was checked above; destroying
    // an older, finished sign-in also drops its connections.
    m_signIn = std::make_unique<OAuthSignIn>(m_config);
    OAuthSignIn *signIn = m_signIn.get();
    QPointer<QObject> guard(context);
    const bool hadContext = context != nullptr;
    // A null context means the callbacks always run; a non-null one means they run only while that
    // object still exists.
    auto alive = [guard, hadContext] { return !hadContext || guard; };
    connect(signIn, &OAuthSignIn::succeeded, this, [=, this](const OAuthToken &answer) {
        OAuthToken token = answer;
        // The token is copied so the subclass may fill it in; when completeToken fails, nothing is
        // stored and the client's authorisation stays unchanged.
        if (std::optional<SocialError> error = completeToken(token)) {
            ZVRLOG(QStringLiteral("%1 sign-in: %2").arg(m_name, error->description));
            if (alive() && failure)
                failure(*error);
            return;
        }
        setToken(token);
        if (alive() && done)
            done();
    });
    connect(signIn, &OAuthSignIn::cancelled, this, [=] {
        if (alive() && failure)
            failure({SocialError::Kind::Cancelled, 0, QStringLiteral("登录已取消。")});
    });
    connect(signIn, &OAuthSignIn::failed, this, [=](const SocialError &error) {
        if (alive() && failure)
            failure(error);
    });
    // start reports nothing itself when it returns false, so the failure is posted here; the fresh
    // m_signIn stays but is not running.
    if (!signIn->start(host))
        fail({SocialError::Kind::NotConfigured, 0, QStringLiteral("无法显示登录页面。")});
}

void OAuthClient::call(const QString &path, const QByteArray &method, const QVariantMap &params,
                       const std::optional<SocialApi::Upload> &upload, QObject *context,
                       Result result, Failure failure) {
    const QUrl url = m_config.apiUrl(path);
    if (!isAuthValid() || !HttpClient::isAllowedUrl(url)) {
        // An address the HTTP client refuses takes precedence over a missing login: with neither a
        // token nor an allowed address, the error is NotConfigured.
        const SocialError error = !HttpClient::isAllowedUrl(url)
                                      ? SocialError{SocialError::Kind::NotConfigured, 0,
                                                    QStringLiteral("%1未配置。").arg(m_name)}
                                      : SocialError{SocialError::Kind::NotAuthorized, 0,
                                                    QStringLiteral("尚未关联%1账号。").arg(m_name)};
        runLater(this, context, [failure, error] {
            if (failure)
                failure(error);
        });
        return;
    }
    // A child of the client: destroying the client cancels it silently.
    HttpCall *raw = SocialApi::makeCall(url, method, params, m_token.accessToken, upload).release();
    raw->setParent(this);
    QPointer<QObject> guard(context);
    const bool hadContext = context != nullptr;
    // The token sent is kept so that a refusal forgets the authorisation only while it is still
    // this token; a refusal of an older token after a new sign-in leaves the new one alone.
    const QString token = m_token.accessToken;
    connect(raw, &HttpCall::finished, this, [=, this](const HttpResponse &response) {
        // Deferred, because the call is the sender of the signal being handled.
        raw->deleteLater();
        SocialError error;
        QJsonObject body;
        std::optional<QJsonObject> answer = SocialApi::readAnswer(response, &error, &body);
        // The subclass's reading of the body overrides readAnswer, so even a 2xx answer can become
        // a failure.
        if (std::optional<SocialError> own = networkError(body, response)) {
            answer.reset();
            error = *own;
        }
        if (!answer) {
            ZVRLOG(QStringLiteral("%1 %2 failed: %3").arg(m_name, path, error.description));
            // The refusal is handled before the context check, so the token is forgotten and
            // tokenRefused emitted even when the caller is gone.
            if (isTokenRefusal(error, body, response) && m_token.accessToken == token) {
                error.kind = SocialError::Kind::InvalidToken;
                forgetAuthorization();
                emit tokenRefused(error);
            }
        }
        if (hadContext && !guard)
            return;
        if (answer) {
            if (result)
                result(*answer);
        } else if (failure) {
            failure(error);
        }
    });
    raw->start();
}

std::optional<SocialError> OAuthClient::completeToken(OAuthToken &token) const {
    // By default the sign-in's token is taken as it is.
    Q_UNUSED(token);
    return std::nullopt;
}

std::optional<SocialError> OAuthClient::networkError(const QJsonObject &body,
                                                     const HttpResponse &response) const {
    Q_UNUSED(body);
    Q_UNUSED(response);
    return std::nullopt;
}

bool OAuthClient::isTokenRefusal(const SocialError &error, const QJsonObject &body,
                                 const HttpResponse &response) const {
    Q_UNUSED(error);
    Q_UNUSED(body);
    // Only an actual 401 answer counts; transport errors leave the token alone.
    return response.answered() && response.status == 401;
}

std::optional<OAuthToken> OAuthClient::tokenFromText(const QString &text) {
    // Text that is not JSON gives an empty object and so no access token, which makes the result
    // nullopt.
    const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
    OAuthToken token;
    token.accessToken = o.value(QStringLiteral("access_token")).toString();
    if (token.accessToken.isEmpty())
        return std::nullopt;
    token.refreshToken = o.value(QStringLiteral("refresh_token")).toString();
    token.userId = o.value(QStringLiteral("user_id")).toString();
    const QString expiry = o.value(QStringLiteral("expiration_date")).toString();
    // An empty or unparsable date leaves expirationDate invalid, which isAuthorizeExpired treats
    // as never expiring.
    if (!expiry.isEmpty())
        token.expirationDate = QDateTime::fromString(expiry, Qt::ISODateWithMs);
    token.answer = o.value(QStringLiteral("answer")).toObject();
    return token;
}

QString OAuthClient::tokenToText(const OAuthToken &token) {
    QJsonObject o{{QStringLiteral("access_token"), token.accessToken},
                  {QStringLiteral("refresh_token"), token.refreshToken},
                  {QStringLiteral("user_id"), token.userId},
                  {QStringLiteral("expiration_date"),
                   token.expirationDate.isValid() ? token.expirationDate.toString(Qt::ISODateWithMs)
                                                  : QString()}};
    // The answer's other keys (the user's name and the like), without its tokens.
    QJsonObject answer = token.answer;
    // tokenFromText reads the tokens only from the top-level keys, so removing them here keeps a
    // single stored copy of each.
    answer.remove(QStringLiteral("access_token"));
    answer.remove(QStringLiteral("refresh_token"));
    o.insert(QStringLiteral("answer"), answer);
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

} // namespace platform

/*
 * Drives one authorisation-code sign-in. start opens a SignInPage with a fresh state, shouldLoad
 * watches each request of the page for the redirect, handleRedirect checks its state and code on
 * the next event-loop turn, and exchange posts the code to the token address through an HttpCall.
 * m_running gates each step, so after cancel or an ended sign-in, late page requests, redirects
 * and answers do nothing. m_codeTaken lets only the first request to the redirect's host go on to
 * handling. Each ending path clears m_running before emitting its signal, so handlers see
 * isRunning false and may start again.
 */
#include "Platform/social/OAuthSignIn.h"

#include "Platform/Log.h"
#include "Platform/net/HttpCall.h"
#include "Platform/net/HttpClient.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrlQuery>

#include <array>

namespace platform {

namespace {
// An address without an explicit port gets its scheme's default, so an https address with and
// without :443 compares equal; any other scheme without a port gives -1.
int effectivePort(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return url.port(scheme == QLatin1String("https")  ? 443
                    : scheme == QLatin1String("http") ? 80
                                                      : -1);
}

// An empty path counts as "/", so a redirect address with no path matches one ending in a bare
// slash.
QString pathOf(const QUrl &url) {
    const QString p = url.path(QUrl::FullyEncoded);
    return p.isEmpty() ? QStringLiteral("/") : p;
}
} // namespace

OAuthSignIn::OAuthSignIn(const OAuthConfig &config, QObject *parent)
    : QObject(parent), m_config(config) {
    // Registering the types lets signals that carry them be queued.
    qRegisterMetaType<platform::OAuthToken>();
    qRegisterMetaType<platform::SocialError>();
}

OAuthSignIn::~OAuthSignIn() = default;

QUrl OAuthSignIn::authorizationUrl() const {
    QUrl url = m_config.authorizeUrl;
    // A query already present on the configured page is kept, and the sign-in's fields are
    // appended after an ampersand; StrictMode is used because the text is already percent-encoded.
    QString query = url.query(QUrl::FullyEncoded);
    const QByteArray extra = formEncode(
        {{QStringLiteral("response_type"), QStringLiteral("code")},
         {QStringLiteral("client_id"), m_config.clientId},
         {QStringLiteral("redirect_uri"), m_config.redirectUri.toString(QUrl::FullyEncoded)},
         {QStringLiteral("state"), m_state}});
    query =
        query.isEmpty() ? QString::fromLatin1(extra) : query + u'&' + QString::fromLatin1(extra);
    url.setQuery(query, QUrl::StrictMode);
    return url;
}

bool OAuthSignIn::start(QObject *host) {
    if (m_running)
        return false;
    if (!m_config.isComplete()) {
        ZVRLOG(
            QStringLiteral("sign-in at %1 is not configured").arg(loggable(m_config.authorizeUrl)));
        return false;
    }
    // m_running is set before the page opens so that requests made while it opens pass shouldLoad;
    // a failed open clears it again.
    m_state = newState();
    m_codeTaken = false;
    m_running = true;
    m_page = SignInPage::open(authorizationUrl(), this, host);
    if (!m_page) {
        m_running = false;
        ZVRLOG(QStringLiteral("no sign-in page can be shown"));
        return false;
    }
    return true;
}

void OAuthSignIn::cancel() {
    m_running = false;
    // Destroying the HttpCall drops its finished connection, so no exchange answer arrives after a
    // cancel.
    m_call.reset();
    closePage();
}

void OAuthSignIn::setPageBusy(bool busy) {
    if (m_page)
        m_page->setBusy(busy);
}

void OAuthSignIn::closePage() {
    // The page may be the caller (its close button): let it go on the next turn.
    if (std::unique_ptr<SignInPage> page = std::move(m_page)) {
        page->detachClient();
        // The page is handed to a timer with no context object, so it is deleted even if this
        // sign-in is gone by then.
        QTimer::singleShot(0, [p = page.release()] { delete p; });
    }
}

bool OAuthSignIn::shouldLoad(const QUrl &url, bool isMainFrame) {
    // Once the redirect has been taken, each further request is refused, so a second redirect or
    // page load cannot start another exchange.
    if (!m_running || m_codeTaken)
        return false;
    if (matchesRedirect(url, m_config.redirectUri)) {
        // Decided here, handled on the next turn: the page is waiting for the answer.
        m_codeTaken = true;
        QTimer::singleShot(0, this, [this, url] { handleRedirect(url); });
        return false;
    }
    // Another path with the redirect's scheme, host and port also sets m_codeTaken, and ends the
    // sign-in as a State failure on the next turn.
    if (sameOrigin(url, m_config.redirectUri)) {
        m_codeTaken = true;
        QTimer::singleShot(0, this, [this, url] {
            ZVRLOG(QStringLiteral("sign-in refused a redirect to %1").arg(loggable(url)));
            finishFailed({SocialError::Kind::State, 0, QStringLiteral("授权被转到了其他地址。")});
        });
        return false;
    }
    const QString scheme = url.scheme().toLower();
    // data and blob addresses load only inside frames, never as the main page; about always loads;
    // everything else follows HttpClient::isAllowedUrl.
    if (!isMainFrame && (scheme == QLatin1String("data") || scheme == QLatin1String("blob")))
        return true;
    if (scheme == QLatin1String("about"))
        return true;
    return HttpClient::isAllowedUrl(url);
}

void OAuthSignIn::pageClosedByUser() {
    // Not running here means a page kept after the sign-in ended, so closing it is all that is
    // left.
    if (!m_running) {
        closePage();
        return;
    }
    // The exchange may be under way; dropping it keeps its answer from arriving after the
    // cancellation.
    m_call.reset();
    finishCancelled();
}

void OAuthSignIn::handleRedirect(const QUrl &url) {
    // The sign-in may have been cancelled between shouldLoad posting this and now.
    if (!m_running)
        return;
    const QString text = url.toString(QUrl::FullyEncoded);
    const QString state = parameterValue(text, QStringLiteral("state"));
    // m_state comes from newState and is never empty, so an empty state in the redirect never
    // matches it.
    if (state.isEmpty() || state != m_state) {
        ZVRLOG(QStringLiteral("sign-in at %1: the redirect did not carry the state sent")
                   .arg(loggable(m_config.authorizeUrl)));
        finishFailed({SocialError::Kind::State, 0, QStringLiteral("授权回答与本次登录不符。")});
        return;
    }
    const QString code = parameterValue(text, QStringLiteral("code"));
    // A redirect with the right state but no code means the user denied access, reported as
    // cancelled rather than failed.
    if (code.isEmpty()) {
        ZVRLOG(QStringLiteral("sign-in at %1: no code (access denied)")
                   .arg(loggable(m_config.authorizeUrl)));
        finishCancelled();
        return;
    }
    // With a kept page, the page shows busy during the exchange; otherwise it closes before the
    // owner hears of the code.
    if (m_keepPage)
        setPageBusy(true);
    else
        closePage();
    emit codeReceived(code);
    if (!m_running)
        return; // cancelled by the owner meanwhile
    exchange(code);
}

void OAuthSignIn::exchange(const QString &code) {
    // formEncode percent-encodes each value, the client secret included, into this POST body.
    const QByteArray body = formEncode(
        {{QStringLiteral("client_id"), m_config.clientId},
         {QStringLiteral("client_secret"), m_config.clientSecret},
         {QStringLiteral("redirect_uri"), m_config.redirectUri.toString(QUrl::FullyEncoded)},
         {QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
         {QStringLiteral("code"), code}});
    m_call = std::make_unique<HttpCall>(m_config.tokenUrl, body);
    m_call->setContentType(QByteArrayLiteral("application/x-www-form-urlencoded"));
    m_call->setHeader("Accept", "application/json");
    connect(m_call.get(), &HttpCall::finished, this, [this](const HttpResponse &response) {
        // A cancel after the call finished but before this slot ran leaves nothing to report.
        if (!m_running)
            return;
        SocialError error;
        const std::optional<OAuthToken> token = readTokenAnswer(response, &error);
        // The call may not be destroyed inside its own signal.
        if (HttpCall *call = m_call.release())
            call->deleteLater();
        if (!token) {
            ZVRLOG(QStringLiteral("token exchange at %1 failed: %2")
                       .arg(loggable(m_config.tokenUrl), error.description));
            setPageBusy(false);
            // On failure a kept page stays open and no longer busy, for its owner to close;
            // otherwise it closes with the failure.
            finishFailed(error, !m_keepPage);
            return;
        }
        // Cleared before closing and emitting, so handlers of succeeded see isRunning false.
        m_running = false;
        if (!m_keepPage)
            closePage();
        emit succeeded(*token);
    });
    m_call->start();
}

void OAuthSignIn::finishCancelled() {
    m_running = false;
    closePage();
    emit cancelled();
}

void OAuthSignIn::finishFailed(const SocialError &error, bool closesPage) {
    m_running = false;
    if (closesPage)
        closePage();
    emit failed(error);
}

// ---- helpers

QString OAuthSignIn::parameterValue(const QString &url, const QString &name) {
    if (name.isEmpty())
        return QString();
    // A name given with its trailing "=" is used as it is. For example, in "?xstate=1&state=abc#f"
    // with the name state, the first hit follows x and is skipped, and the second follows & and
    // yields abc.
    const QString key = name.endsWith(u'=') ? name : name + u'=';
    qsizetype from = 0;
    while (true) {
        const qsizetype at = url.indexOf(key, from);
        if (at < 0)
            return QString();
        const bool standsAlone =
            at == 0 || url.at(at - 1) == u'?' || url.at(at - 1) == u'&' || url.at(at - 1) == u'#';
        if (standsAlone) {
            const qsizetype start = at + key.size();
            qsizetype end = start;
            while (end < url.size() && url.at(end) != u'&' && url.at(end) != u'#')
                ++end;
            // QUrl::fromPercentEncoding leaves "+" as it is rather than turning it into a space.
            return QUrl::fromPercentEncoding(url.mid(start, end - start).toUtf8());
        }
        from = at + 1;
    }
}

bool OAuthSignIn::matchesRedirect(const QUrl &url, const QUrl &redirect) {
    return sameOrigin(url, redirect) && pathOf(url) == pathOf(redirect);
}

bool OAuthSignIn::sameOrigin(const QUrl &a, const QUrl &b) {
    // An invalid address, or a second address without a host, matches nothing.
    if (!a.isValid() || !b.isValid() || b.host().isEmpty())
        return false;
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           effectivePort(a) == effectivePort(b);
}

QByteArray OAuthSignIn::formEncode(const QList<QPair<QString, QString>> &fields) {
    QByteArray out;
    for (const auto &f : fields) {
        if (!out.isEmpty())
            out += '&';
        // For example, the value "a b&c" becomes a%20b%26c, so no value can add fields of its own.
        out += QUrl::toPercentEncoding(f.first) + '=' + QUrl::toPercentEncoding(f.second);
    }
    return out;
}

QString OAuthSignIn::newState() {
    std::array<quint32, 8> words{};
    // Eight 32-bit words give 32 bytes, which Base64url without padding writes as 43 characters.
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    const QByteArray bytes(reinterpret_cast<const char *>(words.data()), sizeof words);
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString OAuthSignIn::idText(const QJsonValue &value) {
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double d = value.toDouble();
        const auto n = static_cast<qint64>(d);
        // A number with no fractional part prints as a plain integer, so 1234567890123 stays as
        // written rather than in exponent form; other numbers keep 17 significant digits.
        return double(n) == d ? QString::number(n) : QString::number(d, 'g', 17);
    }
    return QString();
}

QString OAuthSignIn::loggable(const QUrl &url) {
    return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

std::optional<OAuthToken> OAuthSignIn::readTokenAnswer(const HttpResponse &response,
                                                       SocialError *error) {
    SocialError e;
    // The checks run in order: transport error, non-2xx status (with the body's text when "error"
    // is a string), a body that is not a JSON object, then a missing access token.
    if (!response.answered()) {
        e = {SocialError::Kind::Transport, 0,
             QStringLiteral("无法连接到网络（%1）。").arg(httpErrorName(response.error))};
    } else {
        const QJsonDocument doc = QJsonDocument::fromJson(response.body);
        const QJsonObject o = doc.object();
        if (!response.isSuccessStatus()) {
            e = {SocialError::Kind::Refused, response.status,
                 QStringLiteral("服务器拒绝了登录（HTTP %1%2）。")
                     .arg(response.status)
                     .arg(o.value(QStringLiteral("error")).isString()
                              ? QStringLiteral(", ") + o.value(QStringLiteral("error")).toString()
                              : QString())};
        } else if (!doc.isObject()) {
            e = {SocialError::Kind::BadAnswer, response.status,
                 QStringLiteral("服务器的授权回答无法识别。")};
        } else if (o.value(QStringLiteral("access_token")).toString().isEmpty()) {
            e = {SocialError::Kind::BadAnswer, response.status,
                 QStringLiteral("服务器的授权回答没有令牌。")};
        } else {
            OAuthToken token;
            // The whole answer is kept, tokens included; tokenToText strips the tokens before
            // storing.
            token.answer = o;
            token.accessToken = o.value(QStringLiteral("access_token")).toString();
            token.refreshToken = o.value(QStringLiteral("refresh_token")).toString();
            const QJsonValue expires = o.value(QStringLiteral("expires_in"));
            // expires_in is accepted as a JSON number (fraction dropped) or as a numeric string,
            // so "3600" sets the expiry one hour from now; a missing or non-numeric value leaves
            // no expiry.
            bool ok = expires.isDouble();
            qint64 seconds = ok ? qint64(expires.toDouble()) : 0;
            if (expires.isString())
                seconds = expires.toString().toLongLong(&ok);
            if (ok)
                token.expirationDate = QDateTime::currentDateTime().addSecs(seconds);
            token.userId = idText(o.value(QStringLiteral("uid")));
            return token;
        }
    }
    if (error)
        *error = e;
    return std::nullopt;
}

} // namespace platform

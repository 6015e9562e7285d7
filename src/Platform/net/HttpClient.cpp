/*
 * Holds the process-wide HTTP client and the parsing helpers that requests use to read answers.
 * `shared()` lazily builds one HttpClient whose manager carries every request, `prepare()` stamps
 * each QNetworkRequest with the client's fixed rules, and `reset()` destroys the instance so the
 * next `shared()` starts with default settings. The header parsers turn Content-Length and
 * Content-Range into sizes that HttpDownload uses to decide whether to append, restart or finish.
 * `reportOutcome()` filters request results before they reach the reachability observer.
 */
#include "Platform/net/HttpClient.h"

#include <QRegularExpression>
#include <QtNumeric>

#include "Platform/Log.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSslSocket>
#include <QtNumeric>

namespace platform {

namespace {
// Function-local static owning the singleton: `shared()` fills it on demand and `reset()` empties
// it, which deletes the manager with it.
std::unique_ptr<HttpClient> &clientInstance() {
    static std::unique_ptr<HttpClient> s;
    return s;
}
} // namespace

// Accepts only plain ASCII digits after trimming, so signs, inner spaces and empty text give
// nullopt ("  42 " is 42, "4 2" and "-1" are nullopt).
std::optional<qint64> parseHeaderNumber(const QByteArray &value) {
    const QByteArray t = value.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    for (char c : t)
        if (c < '0' || c > '9')
            return std::nullopt;
    bool ok = false;
    // Digits alone can still overflow qint64; toLongLong then reports failure through `ok`, and
    // the result is nullopt.
    const qint64 n = t.toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

ContentRange parseContentRange(const QByteArray &value) {
    ContentRange r;
    static const QRegularExpression range(QStringLiteral(R"(^\s*bytes\s+(\d+)-(\d+)/(\d+|\*)\s*$)"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression star(QStringLiteral(R"(^\s*bytes\s+\*/(\d+)\s*$)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QString text = QString::fromLatin1(value);
    auto m = range.match(text);
    if (m.hasMatch()) {
        const auto first = parseHeaderNumber(m.captured(1).toLatin1());
        const auto last = parseHeaderNumber(m.captured(2).toLatin1());
        // An open total ("*") is stored as -1 so callers can tell it from a known size.
        const bool open = m.captured(3) == QLatin1String("*");
        const auto total =
            open ? std::optional<qint64>(-1) : parseHeaderNumber(m.captured(3).toLatin1());
        // A range must not run backwards and, with a known total, must end inside it: "bytes
        // 100-199/200" passes, "bytes 100-200/200" fails.
        if (!first || !last || !total || *last < *first || (!open && *last >= *total))
            return r;
        r.valid = true;
        r.first = *first;
        r.last = *last;
        r.total = *total;
        return r;
    }
    // The star form answers a range that cannot be served; only the total is known, and it is
    // marked unsatisfied.
    m = star.match(text);
    if (m.hasMatch()) {
        const auto total = parseHeaderNumber(m.captured(1).toLatin1());
        if (!total)
            return r;
        r.valid = true;
        r.unsatisfied = true;
        r.total = *total;
    }
    return r;
}

// Size of the whole file an answer announces: nullopt when the headers contradict themselves or
// are unreadable, -1 when it is unknown.
std::optional<qint64> announcedFileSize(const HttpResponse &answer) {
    const QByteArray lengthText = answer.header("Content-Length");
    const std::optional<qint64> length = parseHeaderNumber(lengthText);
    // A Content-Length that is present but unreadable makes the answer unusable, unlike a missing
    // one, which just leaves the size unknown.
    if (!lengthText.trimmed().isEmpty() && !length)
        return std::nullopt;
    // Outside 206 the body is the whole file, so its length is the file size.
    if (answer.status != 206)
        return length.value_or(-1);
    const ContentRange range = parseContentRange(answer.header("Content-Range"));
    if (!range.valid || range.unsatisfied)
        return std::nullopt;
    if (range.total >= 0)
        return range.total;
    if (!length)
        return -1;
    qint64 total = 0;
    // A first byte plus a length beyond qint64 is treated as unreadable rather than wrapped.
    if (qAddOverflow(range.first, *length, &total))
        return std::nullopt;
    return total;
}

QString httpErrorName(HttpError error) {
    switch (error) {
    case HttpError::None:
        return QStringLiteral("none");
    case HttpError::Timeout:
        return QStringLiteral("timeout");
    case HttpError::Aborted:
        return QStringLiteral("aborted");
    case HttpError::Refused:
        return QStringLiteral("refused");
    case HttpError::Ssl:
        return QStringLiteral("ssl");
    case HttpError::Connection:
        return QStringLiteral("connection");
    case HttpError::File:
        return QStringLiteral("file");
    }
    // Reached only for values outside the enumerators listed, giving an empty name.
    return QString();
}

HttpClient &HttpClient::shared() {
    auto &s = clientInstance();
    // Plain `new` because the constructor is private and std::make_unique cannot reach it.
    if (!s)
        s.reset(new HttpClient());
    return *s;
}

void HttpClient::reset() {
    clientInstance().reset();
}

HttpClient::HttpClient() : m_manager(std::make_unique<QNetworkAccessManager>()) {
    // Registration lets HttpResponse travel through queued signal connections.
    qRegisterMetaType<platform::HttpResponse>();
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // Replies stay alive until their owner deletes them; HttpDownload::dropReply does so with
    // deleteLater.
    m_manager->setAutoDeleteReplies(false);
}

HttpClient::~HttpClient() = default;

QNetworkAccessManager &HttpClient::manager() {
    return *m_manager;
}

// Only the literal name "localhost" and IP literals are recognised; no name is resolved, so
// "localhost.example" is not loopback.
bool HttpClient::isLoopbackHost(const QString &host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QHostAddress address;
    if (!address.setAddress(host))
        return false;
    return address.isLoopback();
}

bool HttpClient::isAllowedUrl(const QUrl &url) {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme == QLatin1String("http"))
        return isLoopbackHost(url.host());
    return false;
}

void HttpClient::setTrustedCertificates(const QList<QSslCertificate> &certificates) {
    m_trusted = certificates;
    // Pooled connections negotiated under the old trust would otherwise be reused without checking
    // against the new certificates.
    m_manager->clearConnectionCache();
}

QSslConfiguration HttpClient::sslConfiguration() const {
    // Built afresh on each call from the default configuration, so the added authorities sit on
    // top of the system ones; an empty list leaves the defaults alone.
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    if (!m_trusted.isEmpty())
        config.addCaCertificates(m_trusted);
    return config;
}

void HttpClient::setTimeoutOverride(int milliseconds) {
    m_timeoutOverride = milliseconds;
}

int HttpClient::effectiveTimeout(int requestedMs) const {
    // Zero or a negative override leaves each request's own time-out in force.
    return m_timeoutOverride > 0 ? m_timeoutOverride : requestedMs;
}

void HttpClient::setOutcomeObserver(OutcomeObserver observer) {
    m_observer = std::move(observer);
}

void HttpClient::reportOutcome(const QUrl &url, HttpError error) {
    // Aborts, refused URLs and local file errors say nothing about whether the host can be
    // reached, so the observer does not hear of them; a timeout or connection failure reports
    // false.
    if (!m_observer || error == HttpError::Aborted || error == HttpError::Refused ||
        error == HttpError::File)
        return;
    // A TLS failure still means the host was reached.
    m_observer(url, error == HttpError::None || error == HttpError::Ssl);
}

void HttpClient::prepare(QNetworkRequest &request) const {
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // Every request goes to the network and nothing is stored, so a resumed download never gets
    // cached bytes.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Only https requests get the TLS configuration with its pinned authorities.
    if (request.url().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        request.setSslConfiguration(sslConfiguration());
}

} // namespace platform

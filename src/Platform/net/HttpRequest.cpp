/*
 * Holds what HttpCall and HttpDownload share: the one-time start, the URL check whose refusal
 * arrives later like any other failure, and the building and sending of each QNetworkRequest
 * through the shared client. Sending starts the idle timer, and any movement of the reply restarts
 * it; when it runs out, the subclass's `onTimeout` decides how to end. Subclasses call `begin`,
 * then `allowedOrRefuse`, then `post` or `send`.
 */
#include "Platform/net/HttpRequest.h"

#include "Platform/Log.h"
#include "Platform/net/HttpClient.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>

namespace platform {

HttpRequest::HttpRequest(const QUrl &url, const QByteArray &body, int timeoutMs, QObject *parent)
    : QObject(parent), m_url(url), m_body(body), m_timeoutMs(timeoutMs) {
    m_timer.setSingleShot(true);
    // Dispatches to the subclass's onTimeout; the timer only fires after construction, so the
    // override is reached.
    connect(&m_timer, &QTimer::timeout, this, [this] { onTimeout(); });
}

void HttpRequest::setHeader(const QByteArray &name, const QByteArray &value) {
    replaceHeader(m_headers, name, value);
}

QByteArray HttpRequest::header(const QByteArray &name) const {
    return findHeader(m_headers, name);
}

void HttpRequest::setCookie(const QByteArray &value) {
    setHeader("Cookie", value);
}

void HttpRequest::setTimeout(int milliseconds) {
    m_timeoutMs = milliseconds;
}

bool HttpRequest::begin() {
    if (m_started)
        return false;
    m_started = true;
    // Running is set even when the URL is refused afterwards, so the deferred refusal still sees
    // the request as running.
    m_running = true;
    return true;
}

bool HttpRequest::allowedOrRefuse(const QString &what, std::function<void()> refused) {
    if (HttpClient::isAllowedUrl(m_url))
        return true;
    // Without query or fragment: they may carry codes or tokens.
    ZVRLOG(QStringLiteral("refused to %1 %2: only https, or http to loopback")
               .arg(what,
                    m_url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
                        .toString()));
    // With this request as context, the callback is dropped if the request is destroyed, and an
    // abort before the next turn suppresses it through `m_running`.
    QTimer::singleShot(0, this, [this, refused = std::move(refused)] {
        if (m_running)
            refused();
    });
    return false;
}

QNetworkReply *HttpRequest::post(const HttpHeaders &extra) {
    return send("POST", QByteArrayLiteral("application/json; charset=utf-8"), extra);
}

QNetworkReply *HttpRequest::send(const QByteArray &method, const QByteArray &contentType,
                                 const HttpHeaders &extra) {
    HttpClient &client = HttpClient::shared();
    QNetworkRequest request(m_url);
    client.prepare(request);
    const bool get = method == "GET";
    // A GET never gets a Content-Type; an empty content type sends none either.
    if (!get && !contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    for (const auto &h : m_headers)
        request.setRawHeader(h.first, h.second);
    // Extra headers come last; setRawHeader replaces a header of the same name, so `extra` wins.
    for (const auto &h : extra)
        request.setRawHeader(h.first, h.second);
    QNetworkReply *reply =
        get ? client.manager().get(request) : client.manager().post(request, m_body);
    // A restart reuses the interval set below, so each movement of data gives the full idle time
    // again.
    auto restart = [this] {
        if (m_running)
            m_timer.start();
    };
    connect(reply, &QNetworkReply::uploadProgress, this, restart);
    connect(reply, &QNetworkReply::downloadProgress, this, restart);
    connect(reply, &QNetworkReply::metaDataChanged, this, restart);
    // Looked up at every send, so a test override applies to requests already built: 15000 with an
    // override of 200 waits 200 ms.
    m_timer.start(effectiveTimeout());
    return reply;
}

int HttpRequest::effectiveTimeout() const {
    return HttpClient::shared().effectiveTimeout(m_timeoutMs);
}

HttpError HttpRequest::classify(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::SslHandshakeFailedError:
        return HttpError::Ssl;
    case QNetworkReply::OperationCanceledError:
        return HttpError::Aborted;
    case QNetworkReply::TimeoutError:
        return HttpError::Timeout;
    default:
        // Everything else, such as a refused connection or an unknown host, counts as a connection
        // failure.
        return HttpError::Connection;
    }
}

bool HttpRequest::isHttpStatusError(QNetworkReply::NetworkError error) {
    const int code = int(error);
    // Relies on QNetworkReply::NetworkError grouping content errors and server errors in these
    // numeric ranges.
    return (code >= 201 && code <= 299) || (code >= 401 && code <= 499) ||
           error == QNetworkReply::ProtocolInvalidOperationError;
}

} // namespace platform

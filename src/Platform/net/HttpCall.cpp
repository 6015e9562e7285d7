#include "Platform/net/HttpCall.h"

#include "Platform/Log.h"
#include "Platform/net/HttpClient.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace platform {

namespace {
// Transport errors, as far as a caller needs to tell them apart.
HttpError classify(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::SslHandshakeFailedError:
        return HttpError::Ssl;
    case QNetworkReply::OperationCanceledError:
        return HttpError::Aborted;
    case QNetworkReply::TimeoutError:
        return HttpError::Timeout;
    default:
        return HttpError::Connection;
    }
}

bool isHttpStatusError(QNetworkReply::NetworkError error) {
    // Errors that only restate an HTTP status (4xx content errors, 5xx server errors, and 400,
    // which Qt reports as an invalid operation): the answer itself is there.
    const int code = int(error);
    return (code >= 201 && code <= 299) || (code >= 401 && code <= 499) ||
           error == QNetworkReply::ProtocolInvalidOperationError;
}
} // namespace

HttpCall::HttpCall(const QUrl &url, const QByteArray &body, QObject *parent)
    : QObject(parent), m_url(url), m_body(body), m_timeoutMs(HttpClient::kDefaultTimeoutMs) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &HttpCall::onTimeout);
}

HttpCall::~HttpCall() {
    abort();
}

void HttpCall::setHeader(const QByteArray &name, const QByteArray &value) {
    replaceHeader(m_headers, name, value);
}

QByteArray HttpCall::header(const QByteArray &name) const {
    return findHeader(m_headers, name);
}

void HttpCall::setCookie(const QByteArray &value) {
    setHeader("Cookie", value);
}

void HttpCall::setTimeout(int milliseconds) {
    m_timeoutMs = milliseconds;
}

void HttpCall::setMethod(const QByteArray &method) {
    m_method = method.toUpper();
}

void HttpCall::setContentType(const QByteArray &contentType) {
    m_contentType = contentType;
}

void HttpCall::start() {
    if (m_started)
        return;
    m_started = true;
    m_running = true;
    if (!HttpClient::isAllowedUrl(m_url)) {
        // Without query or fragment: they may carry codes or tokens.
        ZVRLOG(
            QStringLiteral("refused to request %1: only https, or http to loopback")
                .arg(m_url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
                         .toString()));
        HttpResponse response;
        response.url = m_url;
        response.error = HttpError::Refused;
        response.errorString = QStringLiteral("URL not allowed");
        // Answer on the next turn of the event loop, like any other failure.
        QTimer::singleShot(0, this, [this, response] {
            if (m_running)
                finishWith(response);
        });
        return;
    }
    HttpClient &client = HttpClient::shared();
    QNetworkRequest request(m_url);
    client.prepare(request);
    const bool get = m_method == "GET";
    if (!get)
        request.setHeader(QNetworkRequest::ContentTypeHeader, m_contentType);
    for (const auto &h : m_headers)
        request.setRawHeader(h.first, h.second);
    m_reply = get ? client.manager().get(request) : client.manager().post(request, m_body);
    QNetworkReply *reply = m_reply;
    connect(reply, &QNetworkReply::finished, this, &HttpCall::onFinished);
    auto restart = [this] {
        if (m_running)
            m_timer.start();
    };
    connect(reply, &QNetworkReply::uploadProgress, this, restart);
    connect(reply, &QNetworkReply::downloadProgress, this, restart);
    connect(reply, &QNetworkReply::metaDataChanged, this, restart);
    m_timer.start(client.effectiveTimeout(m_timeoutMs));
}

void HttpCall::abort() {
    m_timer.stop();
    const bool wasRunning = m_running;
    m_running = false;
    if (QNetworkReply *reply = m_reply) {
        m_reply.clear();
        reply->disconnect(this);
        if (wasRunning)
            reply->abort();
        reply->deleteLater();
    }
}

void HttpCall::onTimeout() {
    if (!m_running || !m_reply)
        return;
    m_timedOut = true;
    m_reply->abort(); // arrives in onFinished as a cancel; the flag tells it apart
}

void HttpCall::onFinished() {
    QNetworkReply *reply = m_reply;
    if (!reply || !m_running)
        return;
    HttpResponse response;
    response.url = m_url;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    if (m_timedOut) {
        response.error = HttpError::Timeout;
        response.errorString = QStringLiteral("no data within %1 ms")
                                   .arg(HttpClient::shared().effectiveTimeout(m_timeoutMs));
    } else if (error == QNetworkReply::NoError || (status.isValid() && isHttpStatusError(error))) {
        response.error = HttpError::None;
    } else {
        response.error = classify(error);
        response.errorString = reply->errorString();
    }
    if (response.error == HttpError::None) {
        response.status = status.toInt();
        response.headers = reply->rawHeaderPairs();
        if (reply->isOpen())
            response.body = reply->readAll();
    }
    finishWith(response);
}

void HttpCall::finishWith(const HttpResponse &response) {
    m_timer.stop();
    m_running = false;
    if (QNetworkReply *reply = m_reply) {
        m_reply.clear();
        reply->disconnect(this);
        reply->deleteLater();
    }
    HttpClient::shared().reportOutcome(m_url, response.error);
    // Last statement: the receiver may destroy this call.
    emit finished(response);
}

} // namespace platform

/*
 * Runs one HTTP request and turns its reply, a refusal, a timeout or a cut-short body into an
 * HttpResponse emitted by finished(). start checks the URL through allowedOrRefuse, sends and
 * connects the reply; onTimeout aborts the reply and sets a flag so onFinished reports Timeout
 * rather than a cancel. finishWith and abort both stop the timer, clear the running flag and
 * detach the reply before scheduling its deletion, and finishWith also reports the outcome to the
 * shared HttpClient.
 */
#include "Platform/net/HttpCall.h"

#include "Platform/net/HttpClient.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace platform {

HttpCall::HttpCall(const QUrl &url, const QByteArray &body, QObject *parent)
    : HttpRequest(url, body, HttpClient::kDefaultTimeoutMs, parent) {}

HttpCall::~HttpCall() {
    // Aborting here detaches and deletes any reply still attached, so it cannot call back into a
    // destroyed call.
    abort();
}

void HttpCall::setMethod(const QByteArray &method) {
    // Stored upper-case, so "get" matches GET in start.
    m_method = method.toUpper();
}

void HttpCall::setContentType(const QByteArray &contentType) {
    m_contentType = contentType;
}

void HttpCall::start() {
    // When begin() declines, nothing is sent and nothing is emitted here.
    if (!begin())
        return;
    const bool allowed = allowedOrRefuse(QStringLiteral("request"), [this] {
        HttpResponse response;
        response.url = url();
        response.error = HttpError::Refused;
        response.errorString = QStringLiteral("URL not allowed");
        finishWith(response);
    });
    if (!allowed)
        return;
    // Any method other than GET is sent as POST with the content type.
    m_reply = m_method == "GET" ? send("GET", QByteArray()) : send("POST", m_contentType);
    connect(m_reply, &QNetworkReply::finished, this, &HttpCall::onFinished);
}

void HttpCall::abort() {
    m_timer.stop();
    const bool wasRunning = m_running;
    m_running = false;
    if (QNetworkReply *reply = m_reply) {
        m_reply.clear();
        // Disconnecting before abort keeps the finished signal that abort raises from reaching
        // onFinished.
        reply->disconnect(this);
        // A reply that already finished is only deleted, not aborted.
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
    response.url = url();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    if (m_timedOut) {
        response.error = HttpError::Timeout;
        response.errorString = QStringLiteral("no data within %1 ms").arg(effectiveTimeout());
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
        // A connection closed mid-body can end the reply without an error: an answer shorter
        // than the length it announced is a dropped connection, not an answer. (A compressed
        // answer announces the length of what was sent, not of what it unpacks to.)
        bool known = false;
        const qint64 announced = reply->rawHeader("Content-Length").trimmed().toLongLong(&known);
        // E.g. Content-Length 1000 with 600 bytes read and no Content-Encoding becomes a
        // Connection error "answer cut short: 600 of 1000 bytes", dropping the status and body
        // read so far.
        if (known && reply->rawHeader("Content-Encoding").isEmpty() &&
            response.body.size() < announced) {
            const qint64 got = response.body.size();
            response = HttpResponse();
            response.url = url();
            response.error = HttpError::Connection;
            response.errorString =
                QStringLiteral("answer cut short: %1 of %2 bytes").arg(got).arg(announced);
        }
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
    // Every outcome is reported to the shared client with its error kind, refusals and timeouts
    // included.
    HttpClient::shared().reportOutcome(url(), response.error);
    // Last statement: the receiver may destroy this call.
    emit finished(response);
}

} // namespace platform

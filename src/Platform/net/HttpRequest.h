#pragma once

#include "Platform/net/HttpResponse.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <functional>

namespace platform {

// What a JSON POST (HttpCall) and a resumable download (HttpDownload) share: the URL and body,
// the headers (the session cookie among them), the idle time-out, and the request as the HTTP
// client's rules make it (HttpClient::prepare, "Content-Type: application/json; charset=utf-8",
// https anywhere and plain http only to loopback). A request is started once.
class HttpRequest : public QObject {
    Q_OBJECT
public:
    QUrl url() const { return m_url; }
    QByteArray body() const { return m_body; }

    void setHeader(const QByteArray &name, const QByteArray &value);
    QByteArray header(const QByteArray &name) const;
    // The whole value of the Cookie header ("JSESSIONID=..."); a null value sends none.
    void setCookie(const QByteArray &value);
    // Time without any data moving after which the request fails with HttpError::Timeout.
    void setTimeout(int milliseconds);
    int timeout() const { return m_timeoutMs; }

    bool isRunning() const { return m_running; }

protected:
    HttpRequest(const QUrl &url, const QByteArray &body, int timeoutMs, QObject *parent);

    // Marks the request started and running; false when it was started before.
    bool begin();
    // Whether the URL may be requested. When not, says so in the log and calls `refused` on the
    // next turn of the event loop (if the request still runs then), like any other failure.
    bool allowedOrRefuse(const QString &what, std::function<void()> refused);
    // Posts the body under the client's rules with the headers and then `extra`; the idle timer
    // starts and restarts whenever data moves.
    QNetworkReply *post(const HttpHeaders &extra = {});
    // The same with another method ("GET" sends no body) and body type (none when empty).
    QNetworkReply *send(const QByteArray &method, const QByteArray &contentType,
                        const HttpHeaders &extra = {});
    // The time-out in force (a test may shorten every time-out).
    int effectiveTimeout() const;
    // Transport errors, as far as a caller needs to tell them apart.
    static HttpError classify(QNetworkReply::NetworkError error);
    // Errors that only restate an HTTP status (4xx content errors, 5xx server errors, and 400,
    // which Qt reports as an invalid operation): the answer itself is there.
    static bool isHttpStatusError(QNetworkReply::NetworkError error);
    // The idle timer ran out.
    virtual void onTimeout() = 0;

    QTimer m_timer;
    bool m_running = false;

private:
    QUrl m_url;
    QByteArray m_body;
    HttpHeaders m_headers;
    int m_timeoutMs;
    bool m_started = false;
};

} // namespace platform

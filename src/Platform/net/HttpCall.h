#pragma once

#include "Platform/net/HttpResponse.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTimer>
#include <QUrl>

class QNetworkReply;

namespace platform {

// One POST of a JSON body (or, when asked, another body type or a GET), answered once through
// `finished` on the main thread.
//  - "Content-Type: application/json; charset=utf-8" unless set; the body is sent exactly as
//    given. A GET sends no body and no Content-Type.
//  - The time-out (15 s unless set) counts time without any data moving; when it runs out the
//    call finishes with HttpError::Timeout.
//  - `abort()` (or destroying the call) cancels it silently: `finished` is not emitted.
//  - The Cookie header is the one given with `setCookie`, or none at all.
// A call is started once.
class HttpCall : public QObject {
    Q_OBJECT
public:
    HttpCall(const QUrl &url, const QByteArray &body, QObject *parent = nullptr);
    ~HttpCall() override;

    QUrl url() const { return m_url; }
    QByteArray body() const { return m_body; }

    void setHeader(const QByteArray &name, const QByteArray &value);
    QByteArray header(const QByteArray &name) const;
    // The whole value of the Cookie header ("JSESSIONID=..."); a null value sends none.
    void setCookie(const QByteArray &value);
    void setTimeout(int milliseconds);
    int timeout() const { return m_timeoutMs; }
    // "POST" (the default) or "GET".
    void setMethod(const QByteArray &method);
    QByteArray method() const { return m_method; }
    void setContentType(const QByteArray &contentType);

    void start();
    void abort();
    bool isRunning() const { return m_running; }

signals:
    void finished(const platform::HttpResponse &response);

private:
    void onFinished();
    void onTimeout();
    void finishWith(const HttpResponse &response);

    QUrl m_url;
    QByteArray m_body;
    HttpHeaders m_headers;
    QByteArray m_method = QByteArrayLiteral("POST");
    QByteArray m_contentType = QByteArrayLiteral("application/json; charset=utf-8");
    int m_timeoutMs;
    bool m_running = false;
    bool m_started = false;
    bool m_timedOut = false;
    QPointer<QNetworkReply> m_reply;
    QTimer m_timer;
};

} // namespace platform

#pragma once

#include "Platform/net/HttpRequest.h"

#include <QPointer>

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
class HttpCall : public HttpRequest {
    Q_OBJECT
public:
    HttpCall(const QUrl &url, const QByteArray &body, QObject *parent = nullptr);
    ~HttpCall() override;

    // "POST" (the default) or "GET".
    void setMethod(const QByteArray &method);
    QByteArray method() const { return m_method; }
    void setContentType(const QByteArray &contentType);

    void start();
    void abort();

signals:
    void finished(const platform::HttpResponse &response);

private:
    void onFinished();
    void onTimeout() override;
    void finishWith(const HttpResponse &response);

    QByteArray m_method = QByteArrayLiteral("POST");
    QByteArray m_contentType = QByteArrayLiteral("application/json; charset=utf-8");
    bool m_timedOut = false;
    QPointer<QNetworkReply> m_reply;
};

} // namespace platform

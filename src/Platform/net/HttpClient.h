#pragma once

#include "Platform/net/HttpResponse.h"

#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkRequest;

namespace platform {

// The program's one HTTP stack: a QNetworkAccessManager on the main thread and the rules every
// request follows.
//  - Only https, or plain http to a loopback host (localhost, 127.0.0.0/8, ::1), may be asked.
//  - Certificates are always checked; SSL errors are never ignored. Tests that play the web
//    service over TLS pin its self-signed certificate with `setTrustedCertificates`, which adds
//    it to the trusted authorities of every later connection (and drops live connections).
//  - Cookies are never loaded from or saved to a jar: a request carries exactly the Cookie
//    header its caller gives (see HttpCall::setCookie).
//  - Redirects are not followed: a 3xx answer is handed to the caller as it is.
// Requests themselves are HttpCall (JSON POST) and HttpDownload (resumable file download).
class HttpClient : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultTimeoutMs = 15000;  // service calls
    static constexpr int kDownloadTimeoutMs = 30000; // book downloads

    static HttpClient &shared();
    // Test hook: drop the instance (its manager and every live reply) and its settings.
    static void reset();

    QNetworkAccessManager &manager();

    // Whether a URL may be requested at all (https anywhere, http only to loopback hosts).
    static bool isAllowedUrl(const QUrl &url);
    static bool isLoopbackHost(const QString &host);

    // Test-only trust: these certificates become trusted authorities of this client (on top
    // of the system's). Clears the connection cache so no connection keeps the old trust.
    void setTrustedCertificates(const QList<QSslCertificate> &certificates);
    QSslConfiguration sslConfiguration() const;

    // Test hook: when above 0, replaces every request's time-out (so a test need not wait
    // 15 s to see one).
    void setTimeoutOverride(int milliseconds);
    int effectiveTimeout(int requestedMs) const;

    // Outcome reports for the reachability watch: called after each request that reached a
    // conclusion (true: the host answered, false: it could not be reached). Aborts report
    // nothing.
    using OutcomeObserver = std::function<void(const QUrl &url, bool reached)>;
    void setOutcomeObserver(OutcomeObserver observer);
    void reportOutcome(const QUrl &url, HttpError error);

    // Applies the common settings to a request: no cookie jar, no redirects, the TLS
    // configuration, HTTP/1.1.
    void prepare(QNetworkRequest &request) const;

    ~HttpClient() override;

private:
    HttpClient();
    std::unique_ptr<QNetworkAccessManager> m_manager;
    QList<QSslCertificate> m_trusted;
    int m_timeoutOverride = 0;
    OutcomeObserver m_observer;
};

} // namespace platform

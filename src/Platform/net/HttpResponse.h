#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QUrl>

namespace platform {

// How an HTTP exchange ended, seen from the transport. An answer with any status is `None`:
// judging the status is the caller's business.
enum class HttpError {
    None,       // an answer arrived (any status)
    Timeout,    // no data for the request's time-out
    Aborted,    // cancelled by its owner (never reported through `finished`)
    Refused,    // refused before sending: a URL that is neither https nor http to loopback
    Ssl,        // the TLS handshake failed (untrusted, expired or mismatched certificate)
    Connection, // connection refused or dropped, host not found, protocol error, ...
    File,       // a download could not write its file
};

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// The first header of that name (case-insensitive), or a null array.
inline QByteArray findHeader(const HttpHeaders &headers, const QByteArray &name) {
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return QByteArray();
}

// Replaces every header of that name (case-insensitive) by one with `value`; a null value
// removes them.
inline void replaceHeader(HttpHeaders &headers, const QByteArray &name, const QByteArray &value) {
    headers.removeIf(
        [&](const auto &h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
    if (!value.isNull())
        headers.append({name, value});
}

// The outcome of one request: the transport error, or the status, headers and body of the
// answer. Downloads leave `body` empty when the answer went to a file.
struct HttpResponse {
    QUrl url;
    HttpError error = HttpError::None;
    QString errorString;
    int status = 0; // 0 when nothing was answered
    HttpHeaders headers;
    QByteArray body;

    bool answered() const { return error == HttpError::None; }
    bool isSuccessStatus() const { return status >= 200 && status < 300; }
    // The first header of that name (case-insensitive), or a null array.
    QByteArray header(const QByteArray &name) const { return findHeader(headers, name); }
};

QString httpErrorName(HttpError error);

} // namespace platform

Q_DECLARE_METATYPE(platform::HttpResponse)

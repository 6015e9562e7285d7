#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <QUrl>

#include <optional>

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

// A decimal header number ("Content-Length"): no value when absent, not plain decimal digits,
// or beyond 64 bits.
std::optional<qint64> parseHeaderNumber(const QByteArray &value);

// "Content-Range" of a 206 or 416 answer: "bytes first-last/total", "bytes first-last/*" or
// "bytes */total". A number beyond 64 bits, or a last byte before the first, makes it invalid.
struct ContentRange {
    bool valid = false;
    bool unsatisfied = false; // "bytes */total"
    qint64 first = -1;
    qint64 last = -1;
    qint64 total = -1; // -1 when "*"
};
ContentRange parseContentRange(const QByteArray &value);

// The size of the whole file that a download answer belongs to: a 200's "Content-Length"; a
// 206's total, or, for "bytes first-last/*", its first byte plus its "Content-Length". -1 when
// the answer does not tell; no value when its numbers are out of range or do not add up (an
// answer not to trust).
std::optional<qint64> announcedFileSize(const HttpResponse &answer);

} // namespace platform

Q_DECLARE_METATYPE(platform::HttpResponse)

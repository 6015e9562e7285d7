/*
 * Builds unstarted HTTP calls for a social network's API and reads their answers. makeCall turns
 * one parameter map into a query string, a URL-encoded form or a multipart body with a file, and
 * attaches the bearer token. readAnswer sorts a finished response into either a JSON object or a
 * SocialError. The two helpers in the unnamed namespace feed makeCall.
 */
#include "Platform/social/SocialApi.h"

#include "Platform/net/HttpCall.h"
#include "Platform/social/OAuthSignIn.h"

#include <QJsonDocument>
#include <QRandomGenerator>

namespace platform {

namespace {
// QVariantMap iterates in key order, so fields go out sorted by name; each value is sent as its
// toString().
QList<QPair<QString, QString>> fieldsOf(const QVariantMap &params) {
    QList<QPair<QString, QString>> fields;
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        fields.append({it.key(), it.value().toString()});
    return fields;
}

// Doubles backslashes, escapes double quotes and turns CR and LF into spaces, so a field or file
// name stays inside its quoted header value and cannot start a new header line.
QByteArray quoted(const QString &text) {
    QByteArray out = text.toUtf8();
    out.replace('\\', "\\\\").replace('"', "\\\"").replace('\r', ' ').replace('\n', ' ');
    return '"' + out + '"';
}
} // namespace

std::unique_ptr<HttpCall> SocialApi::makeCall(const QUrl &url, const QByteArray &method,
                                              const QVariantMap &params, const QString &accessToken,
                                              const std::optional<Upload> &upload) {
    // The check ignores case, and any other method, such as "DELETE", is sent as POST.
    const bool get = method.toUpper() == "GET";
    QUrl target = url;
    QByteArray body;
    QByteArray contentType = "application/x-www-form-urlencoded";
    if (get) {
        if (!params.isEmpty()) {
            const QString q = QString::fromLatin1(OAuthSignIn::formEncode(fieldsOf(params)));
            const QString old = url.query(QUrl::FullyEncoded);
            // Keeps a query already in the address and appends the parameters after '&', for
            // example "a=1" plus {b: 2} gives "a=1&b=2".
            target.setQuery(old.isEmpty() ? q : old + u'&' + q, QUrl::StrictMode);
        }
    } else if (upload) {
        // A random boundary per call, made from two 64-bit values in hex, so it is unlikely to
        // occur inside the uploaded data.
        const QByteArray boundary =
            "zvr" + QByteArray::number(QRandomGenerator::system()->generate64(), 16) +
            QByteArray::number(QRandomGenerator::system()->generate64(), 16);
        // Every plain parameter becomes a text part before the file part; the closing boundary
        // carries the trailing "--".
        for (auto it = params.cbegin(); it != params.cend(); ++it) {
            body += "--" + boundary + "\r\n";
            body += "Content-Disposition: form-data; name=" + quoted(it.key()) + "\r\n\r\n";
            body += it.value().toString().toUtf8() + "\r\n";
        }
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=" + quoted(upload->field) +
                "; filename=" + quoted(upload->fileName) + "\r\n";
        body += "Content-Type: " + upload->contentType + "\r\n\r\n";
        body += upload->data + "\r\n";
        body += "--" + boundary + "--\r\n";
        contentType = "multipart/form-data; boundary=" + boundary;
    } else {
        body = OAuthSignIn::formEncode(fieldsOf(params));
    }
    auto call = std::make_unique<HttpCall>(target, body);
    call->setMethod(get ? QByteArrayLiteral("GET") : QByteArrayLiteral("POST"));
    call->setContentType(contentType);
    call->setHeader("Accept", "application/json");
    // With an empty token the call goes out with no Authorization header at all.
    if (!accessToken.isEmpty())
        call->setHeader("Authorization", "Bearer " + accessToken.toUtf8());
    return call;
}

// The status is tested before the body's shape, so a non-2xx answer is Refused even when its body
// is valid JSON. When the response was answered, json receives the body's object, which is empty
// if the body is not an object. error is written only on failure.
std::optional<QJsonObject> SocialApi::readAnswer(const HttpResponse &response, SocialError *error,
                                                 QJsonObject *json) {
    SocialError e;
    if (!response.answered()) {
        e = {SocialError::Kind::Transport, 0,
             QStringLiteral("无法连接到网络（%1）。").arg(httpErrorName(response.error))};
    } else {
        const QJsonDocument doc = QJsonDocument::fromJson(response.body);
        if (json)
            *json = doc.object();
        if (!response.isSuccessStatus()) {
            e = {SocialError::Kind::Refused, response.status,
                 QStringLiteral("服务器拒绝了请求（HTTP %1）。").arg(response.status)};
        } else if (!doc.isObject()) {
            e = {SocialError::Kind::BadAnswer, response.status,
                 QStringLiteral("服务器的回答无法识别。")};
        } else {
            return doc.object();
        }
    }
    if (error)
        *error = e;
    return std::nullopt;
}

} // namespace platform

#pragma once

#include "Platform/net/HttpResponse.h"
#include "Platform/social/SocialError.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace platform {

class HttpCall;

// Calls of a social network's API through the platform HTTP client (its rules: https, plain
// http only to loopback, certificates checked, time-outs). The token travels in the
// "Authorization: Bearer" header, never in an address.
class SocialApi {
public:
    // A file sent with a POST (the body then is multipart/form-data).
    struct Upload {
        QString field;    // the form field ("pic", "file")
        QString fileName; // "share.jpg"
        QByteArray contentType;
        QByteArray data;
    };

    // A GET with the parameters in the query, or a POST with them as a form (multipart when
    // there is an upload). Not started.
    static std::unique_ptr<HttpCall> makeCall(const QUrl &url, const QByteArray &method,
                                              const QVariantMap &params, const QString &accessToken,
                                              const std::optional<Upload> &upload = std::nullopt);
    // The answer's JSON object, or why there is none: no answer, a body that is not a JSON
    // object, or a status other than 2xx (then `json` still holds the body's object, if any).
    static std::optional<QJsonObject> readAnswer(const HttpResponse &response, SocialError *error,
                                                 QJsonObject *json = nullptr);
};

} // namespace platform

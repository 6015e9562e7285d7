/*
 * Sorts a web service answer into yes, refusal or absence. The status first rules out no answer
 * and server errors, the body must then parse as a JSON object, and its integer error code decides
 * the rest.
 */
#include "Services/ZVRAnswerReading.h"

#include "Platform/net/HttpResponse.h"

#include <QJsonDocument>

#include <cmath>
#include <limits>

std::optional<int> ZVRAnswerReading::codeOf(const QJsonObject &json) {
    const QJsonValue value = json.value(QStringLiteral("errorCode"));
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    // The range test is done in doubles so that the int conversion below stays defined; 2.5, 1e10
    // and infinity all give none.
    if (!std::isfinite(d) || std::trunc(d) != d || d < double(std::numeric_limits<int>::min()) ||
        d > double(std::numeric_limits<int>::max()))
        return std::nullopt;
    return int(d);
}

ZVRAnswerReading ZVRAnswerReading::of(int status, const QByteArray &body) {
    ZVRAnswerReading reading;
    // Status 0 (nothing answered) and 500 upward keep the default absence with code 10, and json
    // stays empty.
    if (status <= 0 || status >= 500)
        return reading;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return reading;
    reading.json = document.object();
    reading.isObject = true;
    const std::optional<int> code = codeOf(reading.json);
    if (!code)
        return reading;
    // A code 0 under a status outside 2xx, such as 404, stays an absence, though json and isObject
    // are already set.
    if (*code == 0) {
        if (status >= 200 && status < 300) {
            reading.kind = Kind::Yes;
            reading.code = 0;
        }
        return reading;
    }
    reading.kind = Kind::Refusal;
    reading.code = *code;
    return reading;
}

ZVRAnswerReading ZVRAnswerReading::of(const platform::HttpResponse &response) {
    return of(response.answered() ? response.status : 0, response.body);
}

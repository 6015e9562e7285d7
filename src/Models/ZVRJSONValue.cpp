#include "Models/ZVRJSONValue.h"

namespace zvrjson {

namespace {
// The leading number of a text, as a decimal parser that stops at the first stray character
// would read it ("12abc" -> 12, "abc" -> 0).
double leadingNumber(const QString &text) {
    const QString t = text.trimmed();
    int end = 0;
    if (end < t.size() && (t[end] == QLatin1Char('-') || t[end] == QLatin1Char('+')))
        ++end;
    bool seenDot = false;
    while (end < t.size() && (t[end].isDigit() || (!seenDot && t[end] == QLatin1Char('.')))) {
        if (t[end] == QLatin1Char('.'))
            seenDot = true;
        ++end;
    }
    bool ok = false;
    const double v = t.left(end).toDouble(&ok);
    return ok ? v : 0.0;
}
} // namespace

qint64 integerValue(const QJsonObject &object, const QString &key) {
    const QJsonValue v = object.value(key);
    if (v.isDouble())
        return v.toInteger(static_cast<qint64>(v.toDouble()));
    if (v.isBool())
        return v.toBool() ? 1 : 0;
    if (v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        return ok ? n : static_cast<qint64>(leadingNumber(v.toString()));
    }
    return 0;
}

double doubleValue(const QJsonObject &object, const QString &key) {
    const QJsonValue v = object.value(key);
    if (v.isDouble())
        return v.toDouble();
    if (v.isBool())
        return v.toBool() ? 1.0 : 0.0;
    if (v.isString())
        return leadingNumber(v.toString());
    return 0.0;
}

bool boolValue(const QJsonObject &object, const QString &key) {
    const QJsonValue v = object.value(key);
    if (v.isBool())
        return v.toBool();
    if (v.isDouble())
        return v.toDouble() != 0.0;
    if (v.isString()) {
        const QString s = v.toString().trimmed().toLower();
        return s == QLatin1String("true") || s == QLatin1String("yes") || leadingNumber(s) != 0.0;
    }
    return false;
}

QString stringValue(const QJsonObject &object, const QString &key) {
    const QJsonValue v = object.value(key);
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 17);
    if (v.isBool())
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return QString();
}

} // namespace zvrjson

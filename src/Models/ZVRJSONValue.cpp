/*
 * Converts values from the web service's JSON into checked integers, doubles, booleans and text.
 * Numeric text is first parsed as a whole integer and otherwise by its leading number. Every
 * double is range-checked before it becomes a qint64. The checked functions give std::nullopt for
 * unusable input. Reader turns that into 0 and notes the key, while integerValue and doubleValue
 * turn it into 0 and set *ok to false.
 */
#include "Models/ZVRJSONValue.h"

#include <cmath>

namespace zvrjson {

namespace {

// 2^63: the first double beyond the qint64 range (and -2^63, the last one inside it).
constexpr double kTwoTo63 = 9223372036854775808.0;

// The leading number of a text, as a decimal parser that stops at the first stray character
// would read it ("12abc" -> 12, "abc" -> 0). A text whose digits overflow a double gives no
// value.
std::optional<double> leadingNumber(const QString &text) {
    const QString t = text.trimmed();
    int end = 0;
    // Only one sign and one dot are taken, with no exponent. So "1e5" reads as 1 and "-.5" reads
    // as -0.5.
    if (end < t.size() && (t[end] == QLatin1Char('-') || t[end] == QLatin1Char('+')))
        ++end;
    bool seenDot = false, seenDigit = false;
    while (end < t.size() && (t[end].isDigit() || (!seenDot && t[end] == QLatin1Char('.')))) {
        if (t[end] == QLatin1Char('.'))
            seenDot = true;
        else
            seenDigit = true;
        ++end;
    }
    // A text with no digit, such as "" or ".", reads as 0 rather than as no value.
    if (!seenDigit)
        return 0.0;
    const double v = t.left(end).toDouble();
    if (!std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<qint64> integerOfDouble(double d) {
    // Casting a double outside [-2^63, 2^63) is undefined, so such values are refused before the
    // cast. For example, 1e19 gives no value.
    if (!std::isfinite(d) || d < -kTwoTo63 || d >= kTwoTo63)
        return std::nullopt;
    return static_cast<qint64>(d);
}

} // namespace

std::optional<qint64> checkedInteger(const QJsonValue &value) {
    if (value.isDouble()) {
        const auto cut = integerOfDouble(value.toDouble());
        if (!cut)
            return std::nullopt;
        // Integers beyond 2^53 are kept exactly by the JSON reader; prefer that form.
        return value.toInteger(*cut);
    }
    if (value.isBool())
        return value.toBool() ? 1 : 0;
    if (value.isString()) {
        bool ok = false;
        // A whole integer text is parsed exactly first, so "9007199254740993" is not rounded
        // through a double. "12.7" fails here and reads as 12 through its leading number.
        const qint64 n = value.toString().trimmed().toLongLong(&ok);
        if (ok)
            return n;
        const auto leading = leadingNumber(value.toString());
        return leading ? integerOfDouble(*leading) : std::nullopt;
    }
    // Null, missing, arrays and objects all read as 0.
    return 0;
}

std::optional<qint64> exactInteger(const QJsonValue &value) {
    if (value.isUndefined() || value.isNull())
        return 0;
    if (value.isDouble()) {
        const double d = value.toDouble();
        // 1.5 fails the trunc test. 3.0 passes and goes on to the range check.
        if (!std::isfinite(d) || std::trunc(d) != d)
            return std::nullopt;
        return checkedInteger(value);
    }
    if (value.isString()) {
        bool ok = false;
        const qint64 n = value.toString().trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    }
    // Booleans, arrays and objects are refused here, unlike in checkedInteger.
    return std::nullopt;
}

std::optional<qint64> checkedInteger(const QJsonValue &value, qint64 minimum, qint64 maximum) {
    const auto v = checkedInteger(value);
    if (!v || *v < minimum || *v > maximum)
        return std::nullopt;
    return v;
}

std::optional<double> checkedDouble(const QJsonValue &value) {
    if (value.isDouble()) {
        const double d = value.toDouble();
        return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
    }
    if (value.isBool())
        return value.toBool() ? 1.0 : 0.0;
    if (value.isString())
        return leadingNumber(value.toString());
    return 0.0;
}

double Reader::number(const QString &key) {
    const auto v = checkedDouble(m_object.value(key));
    if (!v) {
        // The key is noted and 0 returned, so the caller sees ok() false instead of a silent zero.
        m_outOfRange << key;
        return 0.0;
    }
    return *v;
}

bool Reader::boolean(const QString &key) const {
    return boolValue(m_object, key);
}

QString Reader::text(const QString &key) const {
    return stringValue(m_object, key);
}

qint64 integerValue(const QJsonObject &object, const QString &key, bool *ok) {
    const auto v = checkedInteger(object.value(key));
    if (ok)
        *ok = v.has_value();
    return v.value_or(0);
}

double doubleValue(const QJsonObject &object, const QString &key, bool *ok) {
    const auto v = checkedDouble(object.value(key));
    if (ok)
        *ok = v.has_value();
    return v.value_or(0.0);
}

bool boolValue(const QJsonObject &object, const QString &key) {
    const QJsonValue v = object.value(key);
    if (v.isBool())
        return v.toBool();
    if (v.isDouble())
        return v.toDouble() != 0.0;
    if (v.isString()) {
        const QString s = v.toString().trimmed().toLower();
        // A numeric text is true when its leading number is not 0. So "0" and "no" are false and
        // "2" is true, and a text whose number overflows counts as true.
        return s == QLatin1String("true") || s == QLatin1String("yes") ||
               leadingNumber(s).value_or(1.0) != 0.0;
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

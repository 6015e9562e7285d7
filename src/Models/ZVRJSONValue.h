#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <limits>
#include <optional>

// Readers for values of the web service's JSON records: a number may arrive as a number or as
// decimal text, and a missing or unusable value reads as 0 or the empty text.
//
// Numbers are range-checked: a number that does not fit the field it is read into (an error
// code of 1e300, a count beyond 32 bits, a text of forty digits) is not read as anything else.
// The checked readers give no value for it, and a `Reader` notes the key, so the record can
// refuse the reply instead of taking 0 (which would read as success) or a wrapped value.
namespace zvrjson {

// An integer that fits `qint64`; std::nullopt when the value is a number (or numeric text)
// outside that range or not finite. Fractions are cut toward zero. Missing, null and text
// without a leading number read as 0.
std::optional<qint64> checkedInteger(const QJsonValue &value);
// The same within [minimum, maximum].
std::optional<qint64> checkedInteger(const QJsonValue &value, qint64 minimum, qint64 maximum);
// A finite double; std::nullopt for a number out of the double range.
std::optional<double> checkedDouble(const QJsonValue &value);

template <typename T> std::optional<T> checkedIntegerOf(const QJsonValue &value) {
    const auto v = checkedInteger(value, qint64(std::numeric_limits<T>::min()),
                                  qint64(std::numeric_limits<T>::max()));
    return v ? std::optional<T>(T(*v)) : std::nullopt;
}

// A value that must be exactly an integer, as an error code must: a JSON number without a
// fraction, or a text that is a whole decimal integer. Missing and null read as 0. Anything else
// (0.5, 1e300, "0.5", "0abc", true, an array) gives no value: a reply with such a code cannot say
// whether it succeeded.
std::optional<qint64> exactInteger(const QJsonValue &value);

template <typename T> std::optional<T> exactIntegerOf(const QJsonValue &value) {
    const auto v = exactInteger(value);
    if (!v || *v < qint64(std::numeric_limits<T>::min()) ||
        *v > qint64(std::numeric_limits<T>::max()))
        return std::nullopt;
    return T(*v);
}

// Reads one record and remembers the keys whose numbers were out of range.
class Reader {
public:
    explicit Reader(const QJsonObject &object) : m_object(object) {}

    template <typename T> T integer(const QString &key) {
        const auto v = checkedIntegerOf<T>(m_object.value(key));
        if (!v) {
            m_outOfRange << key;
            return T(0);
        }
        return *v;
    }
    // The same for a value that must be exactly an integer (see exactInteger).
    template <typename T> T exactInteger(const QString &key) {
        const auto v = exactIntegerOf<T>(m_object.value(key));
        if (!v) {
            m_outOfRange << key;
            return T(0);
        }
        return *v;
    }
    double number(const QString &key);
    bool boolean(const QString &key) const;
    QString text(const QString &key) const;

    bool ok() const { return m_outOfRange.isEmpty(); }
    const QStringList &outOfRange() const { return m_outOfRange; }
    // Adds keys found out of range while reading a nested record.
    void noteOutOfRange(const QStringList &keys) { m_outOfRange << keys; }

private:
    QJsonObject m_object;
    QStringList m_outOfRange;
};

// Lenient readers without the report: an out-of-range number gives 0 and sets `*ok` to false.
qint64 integerValue(const QJsonObject &object, const QString &key, bool *ok = nullptr);
double doubleValue(const QJsonObject &object, const QString &key, bool *ok = nullptr);
bool boolValue(const QJsonObject &object, const QString &key);
// Text as is; a number is written as its shortest decimal text. Missing: the null text.
QString stringValue(const QJsonObject &object, const QString &key);

} // namespace zvrjson

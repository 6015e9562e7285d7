#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// Lenient readers for values of the web service's JSON records: a number may arrive as a number
// or as decimal text, and a missing or unusable value reads as 0 or the empty text.
namespace zvrjson {

qint64 integerValue(const QJsonObject &object, const QString &key);
double doubleValue(const QJsonObject &object, const QString &key);
bool boolValue(const QJsonObject &object, const QString &key);
// Text as is; a number is written as its shortest decimal text. Missing: the null text.
QString stringValue(const QJsonObject &object, const QString &key);

} // namespace zvrjson

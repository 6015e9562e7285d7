#pragma once

// Small JSON helpers the loopback web service's answers share.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace zvrtest {

// An answer carrying only its error code.
inline QJsonObject code(int c) {
    return QJsonObject{{"errorCode", c}};
}

// Ids arrive as numbers or as decimal texts.
inline qint64 toId(const QJsonValue &v, qint64 fallback = 0) {
    if (v.isDouble())
        return static_cast<qint64>(v.toDouble());
    if (v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        return ok ? n : fallback;
    }
    return fallback;
}

// Amounts arrive as numbers or as texts.
inline double toNumber(const QJsonValue &v) {
    return v.isString() ? v.toString().toDouble() : v.toDouble();
}

inline QByteArray jsonBytes(const QJsonObject &o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

} // namespace zvrtest

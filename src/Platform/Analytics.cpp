/*
 * Keeps one lazily created reporter that appends each session start and each event to the
 * analytics file as a compact JSON line, and also keeps events in memory. start stores the version
 * and the log switch that later events use. An event recorded before start has no version field
 * and is not logged.
 */
#include "Platform/Analytics.h"

#include "Platform/Folders.h"
#include "Platform/Log.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace platform {

namespace {
std::unique_ptr<Analytics> g_analytics;
}

Analytics &Analytics::shared() {
    if (!g_analytics)
        g_analytics = std::make_unique<Analytics>();
    return *g_analytics;
}

void Analytics::reset() {
    g_analytics.reset();
}

QString Analytics::filePath() {
    return Folders::documents() + QStringLiteral("/analytics.jsonl");
}

void Analytics::start(const QString &appKey, const QString &appVersion, int reportPolicy,
                      const QString &channel, bool logEnabled) {
    Q_UNUSED(appKey);
    m_started = true;
    m_version = appVersion;
    m_log = logEnabled;
    QJsonObject o{{QStringLiteral("time"), QDateTime::currentDateTime().toString(Qt::ISODate)},
                  {QStringLiteral("session"), appVersion},
                  {QStringLiteral("policy"), reportPolicy},
                  {QStringLiteral("channel"), channel}};
    append(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

void Analytics::event(const QString &name, const QString &label) {
    const Event e{QDateTime::currentDateTime(), name, label};
    m_events << e;
    QJsonObject o{{QStringLiteral("time"), e.time.toString(Qt::ISODate)},
                  {QStringLiteral("event"), name}};
    // A null label leaves the key out, while an empty but non-null label is written as "".
    if (!label.isNull())
        o.insert(QStringLiteral("label"), label);
    if (!m_version.isEmpty())
        o.insert(QStringLiteral("version"), m_version);
    append(QJsonDocument(o).toJson(QJsonDocument::Compact));
    if (m_log)
        ZVRLOG(QStringLiteral("analytics event %1 %2").arg(name, label));
}

void Analytics::append(const QByteArray &line) {
    QFile file(filePath());
    const bool existed = file.exists();
    // If the file cannot be opened, the line is dropped silently. The event still stays in the
    // in-memory list.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    // Owner-only permissions are set only on a file this call creates; an existing file keeps its
    // own.
    if (!existed)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(line + '\n');
}

} // namespace platform

#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

namespace platform {

// The analytics reporter: events are recorded locally, one JSON object a line in
// "analytics.jsonl" in the documents folder (0600), and kept in memory for the session.
// Nothing is sent anywhere. Main thread only.
class Analytics {
public:
    struct Event {
        QDateTime time;
        QString name;
        QString label;
    };

    static Analytics &shared();
    // Test hook: drop the instance (the file stays).
    static void reset();

    // Starts the session. The application key is accepted for the reporter's shape but never
    // written down; `reportPolicy` and `channel` are recorded with the session.
    void start(const QString &appKey, const QString &appVersion, int reportPolicy,
               const QString &channel, bool logEnabled);
    bool isStarted() const { return m_started; }
    QString appVersion() const { return m_version; }

    // Records an event with an optional label. Events before `start` are recorded too.
    void event(const QString &name, const QString &label = QString());

    QList<Event> events() const { return m_events; }
    static QString filePath();

private:
    void append(const QByteArray &line);
    bool m_started = false;
    bool m_log = false;
    QString m_version;
    QList<Event> m_events;
};

} // namespace platform

#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

namespace platform {

struct Notification {
    QString name;
    QVariant object;      // the sender's object (often a QVariantMap or a text)
    QVariantMap userInfo; // the payload
};

// The default notification centre: a main-thread registry of named notifications.
// Posting is synchronous and calls observers in registration order. Observers are QObjects;
// one that is destroyed is dropped. A post from another thread is delivered on the main thread.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification &)>;

    static NotificationCenter &defaultCenter();

    void addObserver(QObject *observer, const QString &name, Handler handler);
    // Removes the observer from every name at once.
    void removeObserver(QObject *observer);
    void removeObserver(QObject *observer, const QString &name);

    void post(const QString &name, const QVariant &object = QVariant(),
              const QVariantMap &userInfo = QVariantMap());

    // Number of live observers of a name (for tests and diagnostics).
    int observerCount(const QString &name) const;
    // Test hook: drop every observer.
    void reset();

private:
    struct Entry {
        quint64 id;
        QPointer<QObject> observer;
        QString name;
        Handler handler;
        bool removed = false;
    };
    void deliver(const Notification &note);
    std::vector<std::shared_ptr<Entry>> m_entries;
    quint64 m_nextId = 1;
};

} // namespace platform

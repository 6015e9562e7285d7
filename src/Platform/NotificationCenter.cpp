/*
 * Keeps a process-wide list of named observers and calls each matching handler when a name is
 * posted. Entries are shared pointers, so a delivery's snapshot keeps them alive while handlers
 * add or remove observers. Removal marks an entry before erasing it, and a snapshot still holding
 * a marked entry skips it. Observers are held by QPointer: a destroyed one reads as null, is
 * skipped and is pruned after the next delivery. A post from a thread other than the application's
 * is queued onto the application's thread.
 */
#include "Platform/NotificationCenter.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

namespace platform {

NotificationCenter &NotificationCenter::defaultCenter() {
    // Created on first use and lives until the program exits.
    static NotificationCenter center;
    return center;
}

void NotificationCenter::addObserver(QObject *observer, const QString &name, Handler handler) {
    // A null observer or empty handler is ignored; the same observer and name may be added twice,
    // and then both handlers run.
    if (!observer || !handler)
        return;
    auto entry = std::make_shared<Entry>();
    entry->id = m_nextId++;
    entry->observer = observer;
    entry->name = name;
    entry->handler = std::move(handler);
    m_entries.push_back(entry);
}

void NotificationCenter::removeObserver(QObject *observer) {
    for (auto &e : m_entries) {
        // Marked before erasing, so a delivery already in progress that still holds this entry in
        // its snapshot skips it.
        if (e->observer == observer)
            e->removed = true;
    }
    std::erase_if(m_entries, [](const auto &e) { return e->removed; });
}

void NotificationCenter::removeObserver(QObject *observer, const QString &name) {
    for (auto &e : m_entries) {
        if (e->observer == observer && e->name == name)
            e->removed = true;
    }
    std::erase_if(m_entries, [](const auto &e) { return e->removed; });
}

void NotificationCenter::post(const QString &name, const QVariant &object,
                              const QVariantMap &userInfo) {
    Notification note{name, object, userInfo};
    QCoreApplication *app = QCoreApplication::instance();
    // With no QCoreApplication, or when already on its thread, delivery runs synchronously inside
    // post.
    if (app && QThread::currentThread() != app->thread()) {
        QMetaObject::invokeMethod(
            app, [this, note] { deliver(note); }, Qt::QueuedConnection);
        return;
    }
    deliver(note);
}

void NotificationCenter::deliver(const Notification &note) {
    // A snapshot, so observers may add or remove observers while being called.
    std::vector<std::shared_ptr<Entry>> snapshot;
    for (const auto &e : m_entries) {
        if (e->name == note.name)
            snapshot.push_back(e);
    }
    for (const auto &e : snapshot) {
        if (e->removed || !e->observer)
            continue;
        e->handler(note);
    }
    // Prunes entries removed during delivery and those whose observer has been destroyed.
    std::erase_if(m_entries, [](const auto &e) { return e->removed || !e->observer; });
}

int NotificationCenter::observerCount(const QString &name) const {
    return static_cast<int>(std::count_if(m_entries.begin(), m_entries.end(), [&](const auto &e) {
        return e->name == name && !e->removed && e->observer;
    }));
}

void NotificationCenter::reset() {
    // Marked so that a delivery running at this moment skips them.
    for (auto &e : m_entries)
        e->removed = true;
    m_entries.clear();
}

} // namespace platform

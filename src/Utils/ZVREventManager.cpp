/*
 * Forwards each registration, removal and post to the default notification centre. A sender
 * travels as the notification's object and any extra data as its user info, and `sender` reads
 * that object back as a QObject pointer.
 */
#include "Utils/ZVREventManager.h"

namespace {
// A null sender becomes an invalid QVariant rather than a wrapped null pointer, and an invalid
// QVariant reads back as null in `sender`.
QVariant senderObject(QObject *sender) {
    return sender ? QVariant::fromValue(sender) : QVariant();
}
} // namespace

void ZVREventManager::Register(QObject *observer, Callback callback, const QString &event) {
    platform::NotificationCenter::defaultCenter().addObserver(observer, event, std::move(callback));
}

void ZVREventManager::Unregister(QObject *observer) {
    platform::NotificationCenter::defaultCenter().removeObserver(observer);
}

void ZVREventManager::Unregister(QObject *observer, const QString &event) {
    platform::NotificationCenter::defaultCenter().removeObserver(observer, event);
}

void ZVREventManager::FireEvent(const QString &event) {
    platform::NotificationCenter::defaultCenter().post(event);
}

void ZVREventManager::FireEvent(QObject *sender, const QString &event) {
    platform::NotificationCenter::defaultCenter().post(event, senderObject(sender));
}

void ZVREventManager::FireEvent(QObject *sender, const QString &event,
                                const QVariantMap &moreData) {
    platform::NotificationCenter::defaultCenter().post(event, senderObject(sender), moreData);
}

void ZVREventManager::FireErrorEvent(QObject *sender, const QString &event, const QVariant &error) {
    platform::NotificationCenter::defaultCenter().post(event, senderObject(sender),
                                                       QVariantMap{{ErrorKey, error}});
}

QVariantMap ZVREventManager::downloadStatusInfo(qint64 bookId, int status) {
    return QVariantMap{{DownloadingIDKey, bookId}, {DownloadStatusKey, status}};
}

QVariantMap ZVREventManager::downloadStatusInfo(qint64 bookId, int status, int errorCode) {
    // Builds on the two-key map, so this form only adds errorCode; for example (7, 2, 404) gives
    // {downloadingID: 7, downloadStatus: 2, errorCode: 404}.
    QVariantMap info = downloadStatusInfo(bookId, status);
    info.insert(ErrorCodeKey, errorCode);
    return info;
}

QObject *ZVREventManager::sender(const platform::Notification &notification) {
    return notification.object.value<QObject *>();
}

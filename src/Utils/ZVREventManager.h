#pragma once

#include "Platform/NotificationCenter.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>

// The event bus: class operations over the default notification centre that carry the
// program's own named events between parts that do not know each other. It keeps no state;
// observers are held by the centre without ownership and remove themselves with `Unregister`
// (an observer that is destroyed is dropped as well). Posting is synchronous: every observer
// has run when a fire operation returns. Main thread only.
class ZVREventManager {
public:
    using Callback = std::function<void(const platform::Notification &)>;

    // Event names.
    static inline const QString BookDownloadStatusDidChangedNotification =
        QStringLiteral("BookDownloadStatusDidChangedNotification");
    static inline const QString BookShelfEnteryEditeStateEvent =
        QStringLiteral("BookShelfEnteryEditeStateEvent");
    static inline const QString BookShelfExitEditeStateEvent =
        QStringLiteral("BookShelfExitEditeStateEvent");
    static inline const QString NetworkReachabilityChangedNotification =
        QStringLiteral("NetworkReachabilityChangedNotification");

    // User-info keys.
    static inline const QString DownloadingIDKey = QStringLiteral("downloadingID");
    static inline const QString DownloadStatusKey = QStringLiteral("downloadStatus");
    static inline const QString ErrorCodeKey = QStringLiteral("errorCode");
    static inline const QString ErrorKey = QStringLiteral("error");

    // The observer's callback runs, with the notification, for every event of that name from
    // any sender.
    static void Register(QObject *observer, Callback callback, const QString &event);
    template <class T>
    static void Register(T *observer, void (T::*callback)(const platform::Notification &),
                         const QString &event) {
        Register(
            observer,
            [observer, callback](const platform::Notification &n) { (observer->*callback)(n); },
            event);
    }
    // Removes the observer from every event.
    static void Unregister(QObject *observer);
    // Removes the observer from one event name.
    static void Unregister(QObject *observer, const QString &event);

    // No sender, no user info.
    static void FireEvent(const QString &event);
    // The sender (may be null) as the notification's object, no user info.
    static void FireEvent(QObject *sender, const QString &event);
    static void FireEvent(QObject *sender, const QString &event, const QVariantMap &moreData);
    // User info {"error": error}.
    static void FireErrorEvent(QObject *sender, const QString &event, const QVariant &error);

    // The user info of "BookDownloadStatusDidChangedNotification": "downloadingID" (64-bit
    // local book id), "downloadStatus" and, when given, "errorCode".
    static QVariantMap downloadStatusInfo(qint64 bookId, int status);
    static QVariantMap downloadStatusInfo(qint64 bookId, int status, int errorCode);

    // The notification's object as the sender that fired it (null when there was none).
    static QObject *sender(const platform::Notification &notification);
};

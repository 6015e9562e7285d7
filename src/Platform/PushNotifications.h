#pragma once

#include <QByteArray>
#include <QObject>
#include <QVariantMap>

#include <memory>

namespace platform {

// Stand-in for the push notification service. Registering hands out this installation's
// token: 32 random bytes made once and kept in the documents folder (0600), delivered
// asynchronously through `didRegisterForRemoteNotifications`. Remote notifications arrive
// through one entry point, `receiveRemoteNotification`, which passes the payload on to
// `didReceiveRemoteNotification` on the main thread. Main thread only.
class PushNotifications : public QObject {
    Q_OBJECT
public:
    enum Type { Badge = 1, Sound = 2, Alert = 4 };

    static PushNotifications &shared();
    // Test hook: drops the instance (the token file stays).
    static void reset();
    ~PushNotifications() override;

    // Asks for the token; the answer follows on the event loop.
    void registerForRemoteNotifications(int types);
    int registeredTypes() const { return m_types; }
    // The installation's token (made and kept on first use); empty when it cannot be kept.
    QByteArray deviceToken();
    // A token as lower-case hexadecimal text, as the web service takes it.
    static QString tokenText(const QByteArray &token);

    // The one entry point of remote notifications (payload: {"aps": {"alert": ..., ...}, ...}).
    void receiveRemoteNotification(const QVariantMap &payload);

    // The file that keeps the token.
    static QString tokenPath();

signals:
    void didRegisterForRemoteNotifications(const QByteArray &deviceToken);
    void didFailToRegisterForRemoteNotifications(const QString &error);
    void didReceiveRemoteNotification(const QVariantMap &payload);

private:
    PushNotifications();
    int m_types = 0;
    QByteArray m_token;
};

} // namespace platform

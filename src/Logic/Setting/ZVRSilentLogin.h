#pragma once

#include "Services/ZVRService.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

// The one road of a lapsed sign-in, for every call to the web service (the service layer hands
// it each call whose session was refused with code 3, see ZVRSessionRenewal):
//  - it signs in again silently with the stored e-mail (user default "email") and the password
//    kept for that account in the platform keychain, and stores the new session id under
//    "sessionID"; the refused calls then go again with it. Calls refused together with the same
//    session wait for one re-login.
//  - when that cannot be made (no e-mail or no keychain password, or the web service refuses
//    them), the program is signed out (ZVRAccountKeeper::signOut: "sessionID" and the password
//    removed, "accountID" "0"), says "登录已过期，请重新登录" once and offers the login screen
//    ("登录" posts "ShowLoginViewEvent"); the refused calls' owners then hear code 3 and keep
//    what the person was writing. A re-login that does not reach the web service signs nobody
//    out: the owners hear code 3 and a later call tries again.
// A call refused with a session that is no longer the stored one goes again at once with the
// stored one; with none stored (signed out) its owner hears code 3. Main thread only.
class ZVRSilentLogin : public QObject, public ZVRSessionRenewal {
    Q_OBJECT
public:
    static inline const QString LapsedMessage = QStringLiteral("登录已过期，请重新登录");

    // The road of this run.
    static ZVRSilentLogin &shared();
    // Makes a fresh road the service layer's (at launch; the test environment at every reset).
    static void install();

    void sessionRefused(const QString &refused, QObject *context,
                        std::function<void(bool renewed)> done) override;
    bool isRunning() const { return m_running; }

signals:
    // A re-login ended: `renewed` when a new session id was stored.
    void finished(bool renewed);
    // The sign-in lapsed: signed out, the message said, the login screen offered.
    void lapsed();

private:
    explicit ZVRSilentLogin(QObject *parent = nullptr);
    void send(const QString &email, const QString &password);
    void lapse();
    void end(bool renewed);

    struct Waiter {
        QString refused;
        QPointer<QObject> context;
        std::function<void(bool)> done;
    };
    bool m_running = false;
    QString m_refused; // the session the re-login in hand renews
    QList<Waiter> m_waiting;
};

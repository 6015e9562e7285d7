#pragma once

#include <QObject>
#include <QString>

// The silent re-login of the reader: when a sync call of the open book answers that the session
// has expired (code 3), the reader signs in again with the stored e-mail (user default "email")
// and the password kept for that account in the platform keychain, and stores the new session
// id under "sessionID". Nothing is sent unless both are there. One re-login runs at a time, and
// a failed re-login starts no other for the same refused session; the refused call is not repeated
// (spans and notes go with the next span end or opening). Main thread only.
class ZVRSilentLogin : public QObject {
    Q_OBJECT
public:
    explicit ZVRSilentLogin(QObject *parent = nullptr);
    ~ZVRSilentLogin() override;

    // A call that carried the session `refusedSession` was refused with code 3. Nothing happens
    // when the stored session is no longer that one (a re-login has renewed it meanwhile).
    void loginExpired(const QString &refusedSession);
    bool isRunning() const { return m_running; }

signals:
    // The re-login ended: `renewed` when a new session id was stored.
    void finished(bool renewed);

private:
    void send(const QString &email, const QString &password);
    void end(bool renewed);
    bool m_running = false;
    bool m_tried = false;
    QString m_triedSession; // the refused session a re-login was tried for
};

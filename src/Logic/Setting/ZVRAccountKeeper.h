#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class ZVRUserInfo;

// The signed-in account as the program keeps it: the user defaults "accountID",
// "accountName", "email" and "sessionID", and the re-login password, which lives only in the
// platform keychain (never in the settings, never in a log). Signed in means "accountID" and
// "sessionID" are both set. Main thread only.
//
// Screens that need an account post "ShowLoginViewEvent" (the hub pushes the login screen) or
// push `ZVRLogInViewController` themselves; they read the outcome here when they come back
// into view, or connect to the login screen's `signedIn` signal.
class ZVRAccountKeeper {
public:
    // The keychain entry of the re-login password of the signed-in e-mail account.
    static inline const QString ReloginPasswordKey = QStringLiteral("ReloginPassword");
    // The user default of the signed-in account's session.
    static inline const QString SessionIDKey = QStringLiteral("sessionID");
    // The label of the analytics events "login" and "register": a fixed text, never the
    // account's e-mail.
    static inline const QString EmailLoginLabel = QStringLiteral("email");

    static bool isAccountLogin();

    // After a successful e-mail login: the reply's account goes to the defaults (written out
    // at once), the typed password to the keychain, and the event "login" to analytics.
    static void storeSignedInAccount(const ZVRUserInfo &reply, const QString &typedPassword);

    // Signing out: "sessionID" removed, "accountID" "0", the re-login password removed.
    // "email" and "accountName" stay (the login screen offers the e-mail again).
    static void signOut();

    // The stored e-mail and re-login password for a silent login; `done` gets nullopt when
    // either is missing. Runs later on the main thread, not at all when `context` is gone.
    static void
    readReloginCredentials(QObject *context,
                           std::function<void(std::optional<QPair<QString, QString>>)> done);
};

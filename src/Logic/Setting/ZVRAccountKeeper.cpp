/*
 * Keeps the signed-in account in two stores: the account fields and the session go to the user
 * defaults, and the re-login password goes to the keychain. storeSignedInAccount and signOut write
 * to both stores. readReloginCredentials reads the keychain and the e-mail default back for a
 * silent login.
 */
#include "Logic/Setting/ZVRAccountKeeper.h"

#include "Models/Requests/ZVRUserInfo.h"
#include "Platform/Analytics.h"
#include "Platform/Keychain.h"
#include "Platform/Log.h"
#include "Platform/UserDefaults.h"
#include "Utils/ZVRCommon.h"

#include <QPair>

namespace {
const QString kAccountID = QStringLiteral("accountID");
const QString kAccountName = QStringLiteral("accountName");
const QString kEmail = QStringLiteral("email");
} // namespace

bool ZVRAccountKeeper::isAccountLogin() {
    return ZVRCommon::isAccountLogin();
}

void ZVRAccountKeeper::storeSignedInAccount(const ZVRUserInfo &reply,
                                            const QString &typedPassword) {
    auto &d = platform::UserDefaults::standard();
    d.setObject(kAccountID, reply.accountId);
    d.setObject(kAccountName, reply.accountName);
    d.setObject(kEmail, reply.email);
    // The session is written together with the account fields, and synchronize flushes all four
    // before the keychain write starts.
    d.setObject(SessionIDKey, reply.sessionId);
    d.synchronize();
    // The keychain write reports later and is tied to no context object. A failure is only logged
    // and the defaults above stay written, so the account counts as signed in without a stored
    // re-login password.
    platform::Keychain::shared().writeText(
        ReloginPasswordKey, typedPassword, nullptr, [](bool kept) {
            if (!kept)
                ZVRLOG(QStringLiteral("the re-login password was not kept"));
        });
    platform::Analytics::shared().event(QStringLiteral("login"), EmailLoginLabel);
}

void ZVRAccountKeeper::signOut() {
    auto &d = platform::UserDefaults::standard();
    d.removeObjectForKey(SessionIDKey);
    d.setObject(kAccountID, QStringLiteral("0"));
    d.synchronize();
    platform::Keychain::shared().remove(ReloginPasswordKey);
}

void ZVRAccountKeeper::readReloginCredentials(
    QObject *context, std::function<void(std::optional<QPair<QString, QString>>)> done) {
    platform::Keychain::shared().readText(
        ReloginPasswordKey, context, [done = std::move(done)](std::optional<QString> password) {
            // The e-mail is read when the keychain answers, not when the call was made. An empty
            // password or e-mail counts as missing, and so does a failed read.
            const QString email = platform::UserDefaults::standard().stringForKey(kEmail);
            if (!password || password->isEmpty() || email.isEmpty()) {
                done(std::nullopt);
                return;
            }
            done(QPair<QString, QString>(email, *password));
        });
}

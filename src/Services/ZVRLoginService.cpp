/*
 * Signs in by e-mail: sends the e-mail and, when a password is typed, its MD5 hex to the login
 * URL.
 */
#include "Services/ZVRLoginService.h"

#include "Platform/UserDefaults.h"
#include "Utils/ZVRURLUtil.h"

void ZVRLoginService::getLoginByEmail(const QString &email, const QString &password) {
    ZVRUserInfo record;
    record.email = email;
    if (!password.isEmpty())
        record.password = md5Hex(password);
    const QString stored = platform::UserDefaults::standard().stringForKey(QStringLiteral("email"));
    // An unset "email" is null and never matches, so only a stored e-mail equal to the typed one
    // carries the session cookie.
    const bool storedEmail = !stored.isNull() && stored == email;
    post(ZVRURLUtil::getLoginUrl(), record, storedEmail ? Cookie::Session : Cookie::None);
}

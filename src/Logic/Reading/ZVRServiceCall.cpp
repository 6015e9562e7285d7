/*
 * Reads the session id stored under the user default "sessionID".
 */
#include "Logic/Reading/ZVRServiceCall.h"

#include "Platform/UserDefaults.h"

QString zvrCurrentSession() {
    return platform::UserDefaults::standard().stringForKey(QStringLiteral("sessionID"));
}

#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// Facts about this machine and its user.
class Device {
public:
    // The application's bundle identifier.
    static QString bundleIdentifier() { return QStringLiteral("org.zevrin.reader"); }
    // A stable identifier of this machine for this program: 32 lower-case hexadecimal
    // characters, the MD5 digest of the machine's unique id (QSysInfo::machineUniqueId)
    // followed by the bundle identifier. The machine id itself never leaves the machine.
    // Machines without one get a random id made once and kept in the documents folder.
    static QString identifier();
    // The machine's hardware name, as the system reports it (for example "x86_64").
    static QString hardwareModel();
    // The user's preferred languages in the platform's form, from the desktop's UI languages
    // (QLocale::uiLanguages): Chinese becomes "zh-Hans" (Simplified) or "zh-Hant"
    // (Traditional), other languages keep their BCP 47 name ("en-US"). Never empty.
    static QStringList preferredLanguages();
    // One desktop language name in that form.
    static QString languageTag(const QString &uiLanguage);
    // The first preferred language: the user default "AppleLanguages" (a list or a text), else
    // the desktop's first UI language.
    static QString preferredLanguage();
};

} // namespace platform

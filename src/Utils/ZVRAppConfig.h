#pragma once

#include <QString>

// The recorded and the current application version, for the schema upgrade.
class ZVRAppConfig {
public:
    // The user default "APPVERSION"; null when unset.
    static QString getLastAppVersion();
    // The configuration's "CFBundleVersion"; null when absent.
    static QString getCurrentAppVersion();
    // Records the current version under "APPVERSION".
    static void resetAppVersion();
};

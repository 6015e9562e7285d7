#pragma once

#include <QString>
#include <QVariantMap>

// Reads the program's property lists (XML form). The configuration "Info" is built into the
// program (":/config/Info.plist"); a file "Info.plist" in the program's root folder overrides
// any of its keys. Files are read afresh at every call; nothing is cached.
class ZVRPlistUtil {
public:
    // The dictionary of the built-in property list `name` (with the user's overrides for
    // "Info"); empty when there is no such list or it does not parse.
    static QVariantMap getPlistDataByName(const QString &name);
    // The configuration file as a dictionary.
    static QVariantMap getInfoPlistData();
    // The "ServerHost" value: the base address of the web service; null when absent.
    static QString getWebServiceHost();
    // The base address used as "ServerHost" while the configuration names none (empty there):
    // the loopback demo service the program was started with. Empty clears it.
    static void setUnconfiguredServerHost(const QString &host);
    // The same for any key of the configuration file (the demo service's store keys).
    static void setUnconfiguredValue(const QString &key, const QString &value);
    // Whether the configuration itself names a web service.
    static bool isServerHostConfigured();

    // Parses XML property-list text into the value of its top-level element; an invalid
    // QVariant when the text is not a property list. Dictionaries become QVariantMap,
    // arrays QVariantList, "integer" qint64, "real" double, "true"/"false" bool, "data"
    // QByteArray, "date" QDateTime, "string" QString.
    static QVariant parse(const QByteArray &xml, QString *error = nullptr);
    // Reads and parses a file; an invalid QVariant when it is missing or does not parse.
    static QVariant readFile(const QString &path);

    // The user's override file for the property list `name` in the program's root folder.
    static QString userPlistPath(const QString &name);
};

#pragma once

#include <QHash>
#include <QString>

namespace platform {

// The application's string table, ":/strings/Localizable.strings": lines of the form
// "key" = "text"; with backslash escapes (\" \\ \n \t) and /* comments */. Read once.
class Strings {
public:
    // The text of `key`, or the key itself when the table has none.
    static QString localizedString(const QString &key);
    // Parses the text of a string table; malformed lines are skipped.
    static QHash<QString, QString> parse(const QString &text);
};

} // namespace platform

#pragma once

#include <QString>

// Readers of single configuration keys (see ZVRPlistUtil). Each call reads the configuration
// afresh and gives the key's value as text; a key that is missing gives "(null)", the text
// a missing value has always printed as, never an empty string.
class ZVRFileUtils {
public:
    static QString getSinaOAuthConsumerKey();
    static QString getSinaOAuthConsumerSecret();
    static QString getTecentOAuthConsumerKey();
    static QString getTecentOAuthConsumerSecret();
    static QString getAppUrl();

    // The value of any configuration key formatted as text, "(null)" when missing.
    static QString configValueText(const QString &key);
};

#pragma once

#include <QString>
#include <QVariant>

#include <memory>

class QSettings;

namespace platform {

// The user-defaults store: one QSettings INI file in the documents folder, created 0600 in a
// 0700 folder. The INI format keeps every value as text, so reads are typed and convert.
class UserDefaults {
public:
    static UserDefaults &standard();
    // Test hook: drop the instance so the next `standard()` opens the file under the current root.
    static void reset();

    QVariant objectForKey(const QString &key) const;
    QString stringForKey(const QString &key) const; // null QString when unset
    qint64 integerForKey(const QString &key) const; // 0 when unset or not a number
    bool boolForKey(const QString &key) const;      // false when unset; "true"/"1" are true
    double doubleForKey(const QString &key) const;  // 0 when unset or not a number
    QVariantList arrayForKey(const QString &key) const;
    QVariantMap dictionaryForKey(const QString &key) const;
    bool hasKey(const QString &key) const;

    void setObject(const QString &key, const QVariant &value);
    void removeObjectForKey(const QString &key);
    // Writes pending changes to disk (also done after every set).
    bool synchronize();

    QString filePath() const;

    // Values answered for keys the file does not hold (never written to the file). Registered
    // from the start: "AppleLanguages", the desktop's preferred languages (see Device).
    void registerDefaults(const QVariantMap &defaults);

    ~UserDefaults();

private:
    UserDefaults();
    QVariant value(const QString &key) const;
    std::unique_ptr<QSettings> m_settings;
    QVariantMap m_registered;
};

} // namespace platform

/*
 * Holds one process-wide UserDefaults, created lazily under its own mutex, over an INI QSettings
 * file in the documents folder plus an in-memory map of registered fallbacks. Reads go through
 * value(), which prefers the file and falls back to the registered map; the typed getters then
 * convert the text the INI format stores. Every write syncs the file at once and sets its mode
 * back to owner read and write.
 */
#include "Platform/UserDefaults.h"

#include "Platform/Device.h"
#include "Platform/Folders.h"

#include <QFile>
#include <QMutex>
#include <QRecursiveMutex>
#include <QSettings>

namespace platform {

namespace {
QMutex g_defaultsMutex;
// Created by standard() and dropped by reset(); destroying it syncs the file.
std::unique_ptr<UserDefaults> g_defaults;
// One QSettings object is not safe to use from two threads at once, and the store's worker
// threads read "accountID" while the main thread may write: every access to the settings and
// the registered defaults goes through this lock (recursive: setting an invalid value removes
// the key, and both write the file).
QRecursiveMutex g_access;

bool textToBool(const QVariant &v) {
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString s = v.toString().trimmed().toLower();
    // "true" or "yes" in any case and with padding is true; otherwise any number other than zero,
    // so "0.0" is false, "2" true and other text false.
    if (s == QLatin1String("true") || s == QLatin1String("yes"))
        return true;
    bool ok = false;
    const double d = s.toDouble(&ok);
    return ok && d != 0.0;
}
} // namespace

UserDefaults &UserDefaults::standard() {
    QMutexLocker lock(&g_defaultsMutex);
    if (!g_defaults)
        g_defaults.reset(new UserDefaults());
    return *g_defaults;
}

void UserDefaults::reset() {
    QMutexLocker lock(&g_defaultsMutex);
    g_defaults.reset();
}

UserDefaults::UserDefaults() {
    const QString path = Folders::documents() + QStringLiteral("/defaults.ini");
    // The file is created empty first so it exists, with owner-only access, before QSettings opens
    // it.
    if (!QFile::exists(path))
        Folders::writeFileAtomically(path, QByteArray(), true);
    m_settings = std::make_unique<QSettings>(path, QSettings::IniFormat);
    // Like the platform's global domain: the desktop's preferred languages.
    m_registered.insert(QStringLiteral("AppleLanguages"), Device::preferredLanguages());
}

QVariant UserDefaults::value(const QString &key) const {
    QMutexLocker lock(&g_access);
    const QVariant v = m_settings->value(key);
    // A key in the file wins over a registered default, even when its stored text is empty.
    if (v.isValid())
        return v;
    return m_registered.value(key);
}

void UserDefaults::registerDefaults(const QVariantMap &defaults) {
    QMutexLocker lock(&g_access);
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        m_registered.insert(it.key(), it.value());
}

UserDefaults::~UserDefaults() {
    // Pending writes reach disk when the instance goes, including through reset().
    synchronize();
}

QString UserDefaults::filePath() const {
    QMutexLocker lock(&g_access);
    return m_settings->fileName();
}

QVariant UserDefaults::objectForKey(const QString &key) const {
    return value(key);
}

QString UserDefaults::stringForKey(const QString &key) const {
    const QVariant v = value(key);
    if (!v.isValid())
        return QString();
    return v.toString();
}

qint64 UserDefaults::integerForKey(const QString &key) const {
    const QVariant v = value(key);
    // A real bool gives 1 or 0; text such as "42" passes toLongLong below.
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    bool ok = false;
    qint64 n = v.toLongLong(&ok);
    if (ok)
        return n;
    // Text like "3.7" fails toLongLong but reads as the double 3.7 and truncates to 3.
    const double d = v.toString().trimmed().toDouble(&ok);
    if (ok)
        return static_cast<qint64>(d);
    // Anything else takes the boolean reading: "yes" gives 1, an unset key 0.
    return textToBool(v) ? 1 : 0;
}

bool UserDefaults::boolForKey(const QString &key) const {
    const QVariant v = value(key);
    return v.isValid() && textToBool(v);
}

double UserDefaults::doubleForKey(const QString &key) const {
    bool ok = false;
    // Only the text form is parsed, so a stored list or an unset key gives 0.
    const double d = value(key).toString().trimmed().toDouble(&ok);
    return ok ? d : 0.0;
}

QVariantList UserDefaults::arrayForKey(const QString &key) const {
    return value(key).toList();
}

QVariantMap UserDefaults::dictionaryForKey(const QString &key) const {
    return value(key).toMap();
}

bool UserDefaults::hasKey(const QString &key) const {
    QMutexLocker lock(&g_access);
    // Registered keys count too, so a key never written can still be reported present.
    return m_settings->contains(key) || m_registered.contains(key);
}

void UserDefaults::setObject(const QString &key, const QVariant &value) {
    QMutexLocker lock(&g_access);
    // An invalid QVariant means delete: setObject(key, QVariant()) removes the key.
    if (!value.isValid()) {
        removeObjectForKey(key);
        return;
    }
    m_settings->setValue(key, value);
    synchronize();
}

void UserDefaults::removeObjectForKey(const QString &key) {
    QMutexLocker lock(&g_access);
    m_settings->remove(key);
    synchronize();
}

bool UserDefaults::synchronize() {
    QMutexLocker lock(&g_access);
    m_settings->sync();
    // QSettings replaces the file through a temporary one created under the umask.
    QFile::setPermissions(m_settings->fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return m_settings->status() == QSettings::NoError;
}

} // namespace platform

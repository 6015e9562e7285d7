/*
 * Answers questions about the machine and its user. `identifier` hashes the machine id together
 * with the bundle identifier, and caches the result under a mutex after the first call.
 * `hardwareModel` asks uname and falls back to the CPU architecture. Language names go through
 * `languageTag`: `preferredLanguages` maps each desktop UI language and drops repeats, while
 * `preferredLanguage` reads the stored user default first and the desktop's list only after that.
 */
#include "Platform/Device.h"

#include "Platform/Folders.h"
#include "Platform/UserDefaults.h"

#include <QCryptographicHash>
#include <QFile>
#include <QLocale>
#include <QMutex>
#include <QSysInfo>
#include <QUuid>

#include <sys/utsname.h>

namespace platform {

namespace {
QMutex g_deviceMutex;

QByteArray machineId() {
    const QByteArray id = QSysInfo::machineUniqueId();
    // The documents folder's stored or newly made random id is used only when the system reports
    // no machine id.
    if (!id.isEmpty())
        return id;
    // No machine id: one random id for this installation, kept beside the user's files.
    const QString path = Folders::documents() + QStringLiteral("/device-id");
    QFile in(path);
    if (in.open(QIODevice::ReadOnly)) {
        const QByteArray stored = in.readAll().trimmed();
        // An empty or whitespace-only file counts as missing, so a fresh id is made and written
        // over it.
        if (!stored.isEmpty())
            return stored;
    }
    const QByteArray made = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    Folders::writeFileAtomically(path, made, true);
    return made;
}
} // namespace

QString Device::identifier() {
    QMutexLocker lock(&g_deviceMutex);
    static QString cached;
    // Empty means not computed yet. A hex digest is never empty, so the hash runs once per
    // process.
    if (cached.isEmpty()) {
        const QByteArray digest = QCryptographicHash::hash(
            machineId() + bundleIdentifier().toUtf8(), QCryptographicHash::Md5);
        cached = QString::fromLatin1(digest.toHex());
    }
    return cached;
}

QString Device::hardwareModel() {
    struct utsname info {};
    // A zero return with an empty machine field is treated like a failed uname.
    if (uname(&info) == 0 && info.machine[0])
        return QString::fromLocal8Bit(info.machine);
    return QSysInfo::currentCpuArchitecture();
}

QString Device::languageTag(const QString &uiLanguage) {
    const QLocale locale(uiLanguage);
    // Every Chinese locale whose script is not Traditional gives "zh-Hans", whatever its region.
    if (locale.language() == QLocale::Chinese) {
        return locale.script() == QLocale::TraditionalChineseScript ? QStringLiteral("zh-Hant")
                                                                    : QStringLiteral("zh-Hans");
    }
    QString tag = uiLanguage;
    // Other names only swap underscores for hyphens, so "en_US" becomes "en-US".
    tag.replace(QLatin1Char('_'), QLatin1Char('-'));
    return tag;
}

QStringList Device::preferredLanguages() {
    QStringList out;
    for (const QString &lang : QLocale::system().uiLanguages()) {
        const QString tag = languageTag(lang);
        // Two UI languages can map to one tag, for example two Simplified Chinese variants. The
        // first position is kept and later repeats are skipped.
        if (!tag.isEmpty() && !out.contains(tag))
            out << tag;
    }
    if (out.isEmpty())
        out << QStringLiteral("en");
    return out;
}

QString Device::preferredLanguage() {
    const QVariant v = UserDefaults::standard().objectForKey(QStringLiteral("AppleLanguages"));
    QString first;
    // A list setting yields its first element. A text setting yields its first comma-separated
    // part, so "de,en" gives "de".
    if (v.typeId() == QMetaType::QStringList || v.typeId() == QMetaType::QVariantList) {
        const QVariantList list = v.toList();
        if (!list.isEmpty())
            first = list.first().toString();
    } else if (v.isValid()) {
        first = v.toString().split(QLatin1Char(',')).value(0);
    }
    first = first.trimmed();
    // When the setting is blank or missing, the desktop's first UI language is used; that can
    // itself be empty.
    if (first.isEmpty())
        first = QLocale::system().uiLanguages().value(0);
    return first;
}

} // namespace platform

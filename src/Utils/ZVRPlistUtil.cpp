/*
 * Turns XML property lists into QVariant trees and builds the "Info" configuration from three
 * sources: the built-in list, the user's override file and fallback values kept for this run.
 * readValue recurses on the reader's current start element, parse demands a top-level <plist>
 * holding one value, and readFile adds file reading and a log line. getPlistDataByName first lets
 * the user's file replace keys, then fills keys that are still blank from the fallbacks.
 * isServerHostConfigured looks only at the two files, so a fallback never counts as configured.
 */
#include "Utils/ZVRPlistUtil.h"

#include "Platform/Folders.h"
#include "Platform/Log.h"
#include "Utils/ZVRFileManager.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

namespace {

// Reads the element the reader stands on and leaves the reader past its end tag. Any error raises
// a reader error and returns an invalid QVariant, which callers detect through hasError. Example:
// <dict><key>a</key><integer> 5 </integer></dict> gives {"a": 5} with a qint64 value.
QVariant readValue(QXmlStreamReader &r) {
    const QString tag = r.name().toString();
    if (tag == QLatin1String("dict")) {
        QVariantMap map;
        // Each pass must begin at a <key>: its text is the key, and the next start element is its
        // value. When a key is repeated, insert replaces the earlier value, so the last one wins.
        while (r.readNextStartElement()) {
            if (r.name() != QLatin1String("key")) {
                r.raiseError(QStringLiteral("expected <key> in <dict>"));
                return QVariant();
            }
            const QString key = r.readElementText();
            if (!r.readNextStartElement()) {
                r.raiseError(QStringLiteral("key \"%1\" has no value").arg(key));
                return QVariant();
            }
            map.insert(key, readValue(r));
            // Stops at the first nested error, so no later sibling is read from a reader that is
            // already in an error state.
            if (r.hasError())
                return QVariant();
        }
        return map;
    }
    if (tag == QLatin1String("array")) {
        QVariantList list;
        while (r.readNextStartElement()) {
            list << readValue(r);
            if (r.hasError())
                return QVariant();
        }
        return list;
    }
    if (tag == QLatin1String("true") || tag == QLatin1String("false")) {
        // Booleans are empty elements; skipping consumes their end tag, so the enclosing loop
        // resumes at the next sibling.
        r.skipCurrentElement();
        return tag == QLatin1String("true");
    }
    const QString text = r.readElementText();
    if (tag == QLatin1String("string"))
        return text;
    // Text that is not a number gives 0 here, not an error.
    if (tag == QLatin1String("integer"))
        return text.trimmed().toLongLong();
    if (tag == QLatin1String("real"))
        return text.trimmed().toDouble();
    if (tag == QLatin1String("data"))
        return QByteArray::fromBase64(text.simplified().remove(QLatin1Char(' ')).toLatin1());
    if (tag == QLatin1String("date"))
        return QDateTime::fromString(text.trimmed(), Qt::ISODate);
    r.raiseError(QStringLiteral("unknown element <%1>").arg(tag));
    return QVariant();
}

} // namespace

QVariant ZVRPlistUtil::parse(const QByteArray &xml, QString *error) {
    QXmlStreamReader r(xml);
    QVariant value;
    // Only the first start element is examined. An empty <plist/> leaves value invalid and is
    // reported as "empty property list".
    if (r.readNextStartElement()) {
        if (r.name() == QLatin1String("plist")) {
            if (r.readNextStartElement())
                value = readValue(r);
        } else {
            r.raiseError(QStringLiteral("not a property list"));
        }
    }
    // A reader error and a missing value both give an invalid result; the error text is written
    // only when the caller passed a pointer.
    if (r.hasError() || !value.isValid()) {
        if (error)
            *error = r.hasError() ? r.errorString() : QStringLiteral("empty property list");
        return QVariant();
    }
    return value;
}

QVariant ZVRPlistUtil::readFile(const QString &path) {
    QFile file(path);
    // A file that cannot be opened returns an invalid value without logging; only parse failures
    // reach the log.
    if (!file.open(QIODevice::ReadOnly))
        return QVariant();
    QString error;
    const QVariant value = parse(file.readAll(), &error);
    if (!value.isValid())
        ZVRLOG(QStringLiteral("property list %1 does not parse: %2").arg(path, error));
    return value;
}

QString ZVRPlistUtil::userPlistPath(const QString &name) {
    // Example: name "Info" with root folder R gives "R/Info.plist".
    return platform::Folders::root() + QLatin1Char('/') + name + QStringLiteral(".plist");
}

namespace {
// Values used for keys the configuration leaves empty, for this run only.
QVariantMap &unconfiguredValues() {
    // Lives for the whole process; only setUnconfiguredValue changes it.
    static QVariantMap m;
    return m;
}
const QString kServerHostKey = QStringLiteral("ServerHost");

QVariantMap configuredData(const QString &name) {
    QVariantMap data =
        ZVRPlistUtil::readFile(ZVRFileManager::getBundlePlistPathByName(name)).toMap();
    // Only "Info" takes user overrides. Each key of the user file replaces the built-in value
    // whole, even with an empty value. A user file that does not parse gives an empty map and
    // changes nothing.
    if (name == QLatin1String("Info")) {
        const QString user = ZVRPlistUtil::userPlistPath(name);
        if (QFileInfo::exists(user)) {
            const QVariantMap overrides = ZVRPlistUtil::readFile(user).toMap();
            for (auto it = overrides.cbegin(); it != overrides.cend(); ++it)
                data.insert(it.key(), it.value());
        }
    }
    return data;
}
} // namespace

QVariantMap ZVRPlistUtil::getPlistDataByName(const QString &name) {
    QVariantMap data = configuredData(name);
    if (name != QLatin1String("Info"))
        return data;
    // A fallback fills a key only when the merged value, read as text, is empty or whitespace; an
    // absent key counts as empty. Example: ServerHost " " in the file together with a fallback
    // host gives the fallback.
    const QVariantMap &fallback = unconfiguredValues();
    for (auto it = fallback.cbegin(); it != fallback.cend(); ++it)
        if (data.value(it.key()).toString().trimmed().isEmpty())
            data.insert(it.key(), it.value());
    return data;
}

void ZVRPlistUtil::setUnconfiguredServerHost(const QString &host) {
    setUnconfiguredValue(kServerHostKey, host);
}

void ZVRPlistUtil::setUnconfiguredValue(const QString &key, const QString &value) {
    // An empty value removes the fallback, so the configuration's own value, even an empty one, is
    // returned again.
    if (value.isEmpty())
        unconfiguredValues().remove(key);
    else
        unconfiguredValues().insert(key, value);
}

// Reads the files directly and skips the fallbacks, so a host set through
// setUnconfiguredServerHost never makes this true.
bool ZVRPlistUtil::isServerHostConfigured() {
    return !configuredData(QStringLiteral("Info"))
                .value(kServerHostKey)
                .toString()
                .trimmed()
                .isEmpty();
}

QVariantMap ZVRPlistUtil::getInfoPlistData() {
    return getPlistDataByName(QStringLiteral("Info"));
}

QString ZVRPlistUtil::getWebServiceHost() {
    // An absent key gives a null QString; a present one gives its text, which may come from the
    // user's file or a fallback.
    const QVariant v = getInfoPlistData().value(QStringLiteral("ServerHost"));
    return v.isValid() ? v.toString() : QString();
}
